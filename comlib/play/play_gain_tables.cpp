// The gain and power tables of the recording selected for play: one entry per recorded second
// (entry k is second k + 1), read from the gain lines of its project file or files, plus the
// loudest second, which sets the play gain of a recording made without AGC.

#include <algorithm>

#include "comlib/files/file_manage.hpp"
#include "comlib/files/gain_lines.hpp"
#include "comlib/files/play_list.hpp"
#include "comlib/play/player.hpp"

namespace {
// Room for more than three years of seconds; a header claiming more is not a recording.
constexpr unsigned kMaxGainEntries = 100'000'000;
constexpr std::size_t kSpareEntries = 10;
}  // namespace

namespace comlib {

unsigned Player::alloc_gain_tables(unsigned entries) {
    if (entries > kMaxGainEntries) return status::kRefused;
    put_gain_tables(std::vector<float>(entries + kSpareEntries, 0.0F), std::vector<float>(entries + kSpareEntries, 0.0F));
    return 0;
}

void Player::free_gain_tables() { put_gain_tables({}, {}); }

// The tables are built aside and swapped in under the lock: the play data path holds a reference
// to the vectors themselves, and the API thread reads them under the lock.
void Player::put_gain_tables(std::vector<float> gain, std::vector<float> power) {
    std::lock_guard lock(tables_mutex_);
    gain_table_.swap(gain);
    power_table_.swap(power);
}

Player::GainEntry Player::recorded_gain(std::size_t index) const {
    std::lock_guard lock(tables_mutex_);
    GainEntry entry;
    entry.table = !gain_table_.empty();
    if (index < gain_table_.size()) {
        entry.present = true;
        entry.gain_db = gain_table_[index];
    }
    return entry;
}

unsigned Player::fill_gain_tables(const std::vector<std::u16string>& projects, bool position_by_count,
                                         double& max_power, unsigned& max_position) {
    const std::uint32_t duration = state_.settings.get(&_TmSettingBlock_t::PlayFileLength);
    max_power = static_cast<double>(kNoPower);
    max_position = 0;
    if (duration > kMaxGainEntries) {
        free_gain_tables();
        return status::kRefused;
    }
    std::vector<float> gain_table(std::size_t{duration} + kSpareEntries, 0.0F);
    std::vector<float> power_table(std::size_t{duration} + kSpareEntries, 0.0F);
    const std::size_t limit = std::size_t{duration} + 1;
    std::size_t filled = 0;
    float loudest = kNoPower;
    for (const std::u16string& project : projects) {
        if (filled >= limit) break;
        auto tables = read_gain_lines(*env_.drives, project, limit - filled - 1);
        if (!tables) continue;  // a member that cannot be read adds no seconds
        const std::size_t count = std::min(tables->gain.size(), limit - filled);
        std::copy_n(tables->gain.begin(), count, gain_table.begin() + static_cast<std::ptrdiff_t>(filled));
        std::copy_n(tables->power.begin(), count, power_table.begin() + static_cast<std::ptrdiff_t>(filled));
        if (tables->lines_to_max > 0 && tables->max_power > loudest) {
            loudest = tables->max_power;
            max_position = position_by_count ? static_cast<unsigned>(filled + tables->lines_to_max)
                                             : static_cast<unsigned>(tables->max_power_time);
        }
        filled += count;
    }
    // Seconds without a line of their own (a recording cut short) keep the last gain recorded.
    const float last = filled > 0 ? gain_table[filled - 1] : 0.0F;
    std::fill(gain_table.begin() + static_cast<std::ptrdiff_t>(filled),
              gain_table.begin() + static_cast<std::ptrdiff_t>(std::min(limit + 1, gain_table.size())), last);
    put_gain_tables(std::move(gain_table), std::move(power_table));
    max_power = static_cast<double>(loudest);
    return 0;
}

unsigned Player::gains_from_project(const std::u16string& project_path, bool send_log, double& max_power,
                                    unsigned& max_position) {
    const unsigned status = fill_gain_tables({project_path}, false, max_power, max_position);
    if (send_log) send_recorded_lines(project_path, std::size_t{state_.settings.get(&_TmSettingBlock_t::PlayFileLength)} + 1);
    return status;
}

namespace {
std::vector<std::u16string> project_paths(const std::vector<TmPlayListEntry>& files) {
    std::vector<std::u16string> paths;
    paths.reserve(files.size());
    for (const TmPlayListEntry& file : files) paths.push_back(file.project_path);
    return paths;
}
}  // namespace

unsigned Player::gains_from_set(int kind, double& max_power, unsigned& max_position) {
    // The set was read by its opener: its files are the catalogue's list of that kind.
    return fill_gain_tables(project_paths(set_list(kind)), true, max_power, max_position);
}

const std::vector<TmPlayListEntry>& Player::set_list(int kind) const {
    return kind == TM_FILE_KIND_EVENT ? env_.catalogue->event_play_list() : env_.catalogue->black_box_file_list();
}

}  // namespace comlib

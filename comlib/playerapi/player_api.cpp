// The processors' frame: splitting the request, dispatching on its main word, the words that
// need no table of their own (connect, disconnect, openfile, rescandisk) and the reply.
//
// Compared with the protocol's first design: a connect port outside 1..65535 (or not a number)
// is refused with "Invalid Param" instead of wrapping; the name of "openfile" is the text after
// the main word and one blank, so a request shorter than "openfile " is refused instead of being
// read before its start; every path is resolved through the drive table, so nothing outside the
// drive roots is opened or listed.

#include "comlib/playerapi/player_api.hpp"

#include "comlib/core/command_table.hpp"
#include "comlib/core/status_codes.hpp"
#include "comlib/playerapi/api_results.hpp"
#include "comlib/playerapi/api_tables.hpp"
#include "platform/fs/file_ops.hpp"
#include "platform/text/format.hpp"

namespace comlib {

PlayerApi::PlayerApi(const SessionEnv& env, SessionState& state, CommandQueue& queue, Link& link,
                     const Player& player, DeviceFacts device)
    : env_(env), state_(state), queue_(queue), link_(link), player_(player), device_(std::move(device)) {}

void PlayerApi::process_first(const std::u16string& text, std::uint32_t address_be, _TmPlayerRemoteCMD_e) {
    process(text, address_be, false);
}

void PlayerApi::process_second(const std::u16string& text, std::uint32_t address_be, _TmPlayerRemoteCMD_e) {
    process(text, address_be, true);
}

void PlayerApi::call(const std::u16string& text, std::uint32_t address_be, _TmPlayerRemoteCMD_e command) {
    if (second_generation_.load()) {
        process_second(text, address_be, command);
    } else {
        process_first(text, address_be, command);
    }
}

std::u16string PlayerApi::current_directory() const {
    std::lock_guard lock(directory_mutex_);
    return current_directory_;
}

void PlayerApi::process(const std::u16string& text, std::uint32_t address_be, bool second) {
    const ApiWords words = split_request(text);
    const Outcome outcome = words.count == 0 ? Outcome{kInvalidCmd, {}} : dispatch(text, words, second);
    // The reply goes to the host port as the request left it (a connect sets it), except for a
    // refused connect, which is answered at the port it named.
    const std::uint16_t port = outcome.reply_port.value_or(link_.host_port());
    std::u16string reply = text;
    reply += u' ';
    reply += outcome.result;
    (void)link_.reply_api(reply, address_be, port, TM_PLAYER_REMOTE_CMD_TEXT);
}

PlayerApi::Outcome PlayerApi::dispatch(std::u16string_view text, const ApiWords& words, bool second) {
    const std::optional<ApiMain> main = find_api_main(words.main());
    if (!main) return {kInvalidCmd, {}};
    switch (*main) {
        case ApiMain::connect:
            return connect(words, second);
        case ApiMain::disconnect:
            queue_line(TM_CMD_DISCONNECT);
            state_.api_in_control.store(0);
            return {kReceived, {}};
        case ApiMain::openfile:
            return {open_file(text, words, second), {}};
        case ApiMain::rescandisk:
            queue_line(TM_CMD_RESCANDISK);
            return {kReceived, {}};
        case ApiMain::play:
            return {play(words, second), {}};
        case ApiMain::set:
            return {set(text, words, second), {}};
        case ApiMain::get:
            return {get(words, second), {}};
    }
    return {kInvalidCmd, {}};
}

PlayerApi::Outcome PlayerApi::connect(const ApiWords& words, bool second) {
    if (words.count != 2) return {kInvalidParam, {}};
    const std::optional<std::int64_t> port = whole_number(words.sub());
    if (!port || *port < 1 || *port > 65'535) return {kInvalidParam, {}};
    const auto host_port = static_cast<std::uint16_t>(*port);
    if (state_.settings.get(&_TmSettingBlock_t::Connected) == 1 || device_.boards_found() == 0) {
        return {kInvalidStatus, host_port};
    }
    // From here on the packet protocol is silent; the host's address stays as it is.
    state_.api_in_control.store(1);
    link_.set_host_port(host_port);
    queue_line(TM_CMD_CONNECT, platform::format(u"%d", static_cast<int>(host_port)));
    if (second) {
        queue_line(TM_CMD_T2SYSMODE, u"6");
    } else {
        queue_line(TM_CMD_MODECHANGE, u"0");
    }
    return {kReceived, {}};
}

std::u16string PlayerApi::open_file(std::u16string_view text, const ApiWords& words, bool second) {
    if (playing_or_paused()) return kInvalidStatus;
    const std::u16string_view name = words.rest_after(text, 0);
    if (name.empty()) return kInvalidParam;
    std::u16string path = current_directory();
    if (path.empty() || path.back() != u'\\') path += u'\\';
    path += name;
    const platform::Result<bool> folder = platform::is_directory(*env_.drives, path);
    if (!platform::path_present(*env_.drives, path) || !folder.ok() || *folder) return kInvalidParam;
    if (!second) {
        queue_line(TM_CMD_PLAYFILEEX, path);
        return kReceived;
    }
    const std::size_t dot = name.rfind(u'.');
    const bool hd_radio_vector = dot != std::u16string_view::npos && same_word(name.substr(dot + 1), u"bin");
    const unsigned mode = hd_radio_vector ? TM2_SYSMODE_HDRADIO : TM2_SYSMODE_PLAY;
    if (state_.settings.get(&_TmSettingBlock_t::SystemMode) != mode) {
        queue_line(TM_CMD_T2SYSMODE, platform::format(u"%u", mode));
    }
    queue_line(hd_radio_vector ? TM_CMD_HDR_OPENFILE : TM_CMD_T2PLAYFILE, path);
    return kReceived;
}

void PlayerApi::queue_line(TM_CMD_ID_e row, std::u16string_view arguments) {
    std::u16string line(gt_TmCACC[row].name);
    if (!arguments.empty()) {
        line += u' ';
        line += arguments;
    }
    // A full queue drops the line; the reply stays what it was (the request was taken).
    (void)queue_.push(line);
}

bool PlayerApi::playing_or_paused() const {
    const unsigned run = state_.run_status();
    return run == status::kRunPlaying || run == status::kRunPaused;
}

bool PlayerApi::hd_radio_mode(bool second) const {
    return second && state_.settings.get(&_TmSettingBlock_t::SystemMode) == TM2_SYSMODE_HDRADIO;
}

std::uint32_t PlayerApi::play_seconds() const { return state_.settings.get(&_TmSettingBlock_t::PlayFileLength); }

}  // namespace comlib

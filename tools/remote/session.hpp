#pragma once
// Session: one run of the client against one instrument - the link, the printer of what comes
// back and the exchanges every command is built from (connect, acknowledged requests, waits that
// print what arrives, failures and usage errors). Each command is a member; they are defined by
// subject: commands.cpp (search, connection, console lines, record, play, list),
// copy_command.cpp (copy, cancel), storage_commands.cpp (delete, drives), bbr_command.cpp (the
// black-box recorder), evt_command.cpp (the event recorder), sweep_command.cpp (the full-band
// sweep).
//
// Thread-safety: run from the main thread only (a command may start the link's keep-alive
// thread, which it stops before returning).

#include <charconv>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "comlib/core/settings_block.hpp"
#include "platform/status.hpp"
#include "tools/remote/bbr_records.hpp"
#include "tools/remote/commands.hpp"
#include "tools/remote/link.hpp"
#include "tools/remote/options.hpp"
#include "tools/remote/printer.hpp"
#include "tools/remote/sweep_steps.hpp"

namespace tamrel::remote {

// The identifiers of one action in the first and the second generation's command set.
struct CommandPair {
    std::uint32_t first;
    std::uint32_t second;
};

class Session {
public:
    // `terminal`: `out` is a terminal (the copy's progress bar is redrawn in place).
    Session(const RemoteOptions& options, std::ostream& out, std::ostream& err, bool terminal)
        : options_(options), printer_(out, terminal), err_(err) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    platform::Status open() { return link_.open(options_); }

    // The commands; each returns the client's exit status.
    int search();
    int connect();
    int disconnect();
    int watch(bool then_disconnect);
    int send(const std::string& id_text, const std::optional<std::string>& value_text);
    int console_line(const std::string& text);
    int record(const std::string& seconds_text);
    int play(const std::string& file, const std::optional<std::string>& seconds_text);
    int list(const std::string& folder);
    int copy(const std::string& source, const std::optional<std::string>& drive_text);
    int cancel();
    int delete_file(const std::string& path);
    int drives();
    // `args`: the action (start, stop, event, watch) and its arguments.
    int bbr(const std::vector<std::string>& args);
    // `args`: the action (start, stop, config, ready, gen, watch) and its arguments.
    int evt(const std::vector<std::string>& args);
    int sweep(const std::optional<std::string>& steps_text);

private:
    std::uint32_t pick(CommandPair pair) const { return second_generation_ ? pair.second : pair.first; }

    // Sends the start (or stop) of an action and waits for its acknowledgement.
    int start(CommandPair pair, const std::string& what);
    // Waits for the acknowledgement of `id`; a refusal or no answer is a failure named `what`.
    int answered(std::uint32_t id, const std::string& what);
    // Prints packets until one of `ids` arrives as an acknowledgement or a refusal; that one is
    // printed and returned.
    platform::Result<Packet> wait_answer(std::initializer_list<std::uint32_t> ids, Clock::time_point deadline);
    // Prints packets until `wanted` reports `cmd`/`kind` arrived (one per second of recording or
    // of play), the deadline passed or an interrupt.
    void wait_reports(std::uint32_t cmd, std::uint32_t kind, std::size_t wanted, Clock::time_point deadline);
    // Prints packets until the deadline or an interrupt; how many arrived.
    std::size_t print_until(Clock::time_point deadline);
    // Sends a listing request of `size` bytes and hands every packet to `each` until the list's
    // end (`id`, kind 136) arrived.
    int follow_listing(const PacketBuffer& request, std::size_t size, std::uint32_t id, const std::string& what,
                       const std::function<void(const Packet&)>& each);

    // Asks for the settings block (syncdata) and takes the generation from it unless --gen named
    // one. The answer goes to the host the instrument is connected to, so it also shows that
    // this client is that host. Packets before the answer are passed over.
    platform::Result<_TmSettingBlock_t> ask_settings();
    // A failure of `what` to hear from the instrument, with what to check.
    int unheard(const std::string& what, const platform::Status& status);

    // The black-box recorder's exchanges (bbr_command.cpp).
    int bbr_run(CommandPair pair, const std::string& what, const std::string& done);
    int bbr_event(const std::vector<std::string>& args);
    int bbr_watch();
    platform::Result<BbrSpectrumInfo> next_spectrum_position();
    int wait_event_saved(std::int32_t file_index);
    void mark_trigger(const std::optional<BbrSpectrumInfo>& newest);
    platform::Status send_event(const BbrEventRequest& request);

    // The event recorder's exchanges (evt_command.cpp).
    // Checks that the instrument answers this client and is of the second generation, then
    // starts the keep-alives; kExitOk, or the failure's exit status.
    int evt_attached(const std::string& what);
    // Prints packets until `id` is acknowledged (then `on_ack` decides), refused, or an error
    // report or the timeout ends the wait.
    int evt_acknowledged(std::uint32_t id, const std::string& what, const std::function<int(const Packet&)>& on_ack);
    int evt_record(std::uint32_t id, const std::string& what, const std::string& done);
    int evt_config(const std::vector<std::string>& args);
    int evt_ready();
    int evt_gen(const std::vector<std::string>& args);
    int evt_watch();

    // The full-band sweep's exchanges (sweep_command.cpp).
    int restart_sweep(std::uint32_t row, const SweepPlan& plan);
    int sweep_step(std::uint32_t row, const SweepPlan& plan);

    // The copy's exchanges (copy_command.cpp).
    int choose_destination(std::int32_t drive);
    int follow_copy();
    int cancel_copy();

    void print(const Packet& packet) { printer_.print(packet); }
    void line(const std::string& text) { printer_.line(text); }

    int fail(const std::string& message);
    int usage(const std::string& message);

    Clock::time_point timeout_deadline() const { return Clock::now() + std::chrono::seconds(options_.timeout_s); }

    template <typename T>
    static bool to_number(const std::string& text, T& out) {
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, out);
        return !text.empty() && ec == std::errc() && ptr == end;
    }

    const RemoteOptions& options_;
    PacketPrinter printer_;
    std::ostream& err_;
    RemoteLink link_;
    bool second_generation_ = false;
};

}  // namespace tamrel::remote

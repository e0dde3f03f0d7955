#pragma once
// PlayerApi: the player remote API's processors. A request is one line of words ("play start",
// "set freq 474 mhz", "get play_status"); the processor of the instrument's generation turns it
// into console lines on the command queue, exactly as typed commands, or answers it from the
// session's fields ("get"), and replies with the request text, a blank and the outcome. It owns
// the API's current directory; the API control flag is the session's (SessionState), the host
// port the link's.
//
// The HD Radio rows (system mode 7, the "hdr_*" lines, the HD Radio file list) read HD Radio play
// through hd_radio(); HD Radio play is not built yet, so no HD Radio file is ever open and its
// list is empty (api_hd_radio.cpp).
//
// Thread-safety: the processors run on the API receive thread (and on a caller of the exported
// members). They read the settings block, the player's fields and the catalogue's lists, each
// safe from any thread, and queue lines under the queue's lock. select_processor() is for the
// host's thread before the threads start. The current directory is guarded by directory_mutex_.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "comlib/core/command_queue.hpp"
#include "comlib/core/packet.hpp"
#include "comlib/core/player_api_wire.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/core/types.hpp"
#include "comlib/play/player.hpp"
#include "comlib/playerapi/api_tables.hpp"
#include "comlib/playerapi/api_words.hpp"
#include "comlib/remote/link.hpp"

namespace comlib {

class PlayerApi {
public:
    // What the API reads of the opened device: whether a board was found, and the second
    // generation's limit set of the system mode.
    struct DeviceFacts {
        std::function<unsigned()> boards_found;
        std::function<Tm2LimitSet()> limits;
    };

    PlayerApi(const SessionEnv& env, SessionState& state, CommandQueue& queue, Link& link, const Player& player,
              DeviceFacts device);

    // The two processors (TmAPICmd_Process, Tm2APICmd_Process): answer one request.
    void process_first(const std::u16string& text, std::uint32_t address_be, _TmPlayerRemoteCMD_e command);
    void process_second(const std::u16string& text, std::uint32_t address_be, _TmPlayerRemoteCMD_e command);
    // The processor the API thread calls: the one of the instrument's generation.
    void select_processor(bool second_generation) { second_generation_.store(second_generation); }
    void call(const std::u16string& text, std::uint32_t address_be, _TmPlayerRemoteCMD_e command);

    std::u16string current_directory() const;

private:
    // The outcome of a request: the reply's result, and the port of a refused connect.
    struct Outcome {
        std::u16string result;
        std::optional<std::uint16_t> reply_port;
    };
    // What the API reads of HD Radio play (api_hd_radio.cpp).
    struct HdRadioFacts {
        bool file_open = false;
        std::u16string file_name;
        std::uint32_t file_seconds = 0;
        std::int32_t power_offset = 0;  // 0.1 dB
    };

    void process(const std::u16string& text, std::uint32_t address_be, bool second);
    Outcome dispatch(std::u16string_view text, const ApiWords& words, bool second);
    Outcome connect(const ApiWords& words, bool second);
    std::u16string open_file(std::u16string_view text, const ApiWords& words, bool second);
    std::u16string play(const ApiWords& words, bool second);
    std::u16string set(std::u16string_view text, const ApiWords& words, bool second);
    std::u16string set_value(ApiSub sub, const ApiWords& words, bool second);
    std::u16string set_directory(std::u16string_view text, const ApiWords& words, bool second);
    std::u16string get(const ApiWords& words, bool second) const;
    std::u16string get_value(const ApiWords& words, bool second) const;
    std::u16string get_entry(const ApiWords& words, bool second) const;

    // Queues the console line of table row `row`, with `arguments` after a blank when given.
    void queue_line(TM_CMD_ID_e row, std::u16string_view arguments = {});
    bool playing_or_paused() const;
    bool hd_radio_mode(bool second) const;
    std::uint32_t play_seconds() const;
    HdRadioFacts hd_radio() const;
    std::optional<std::u16string> hd_radio_list_name(std::size_t index) const;
    std::size_t hd_radio_list_count() const;

    const SessionEnv& env_;
    SessionState& state_;
    CommandQueue& queue_;
    Link& link_;
    const Player& player_;
    DeviceFacts device_;
    std::atomic<bool> second_generation_{false};
    mutable std::mutex directory_mutex_;
    std::u16string current_directory_;  // empty until a "set current_directory" succeeds
};

}  // namespace comlib

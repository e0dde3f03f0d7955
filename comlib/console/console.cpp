// The console thread: takes command lines from the command queue one at a time, echoes each,
// runs its command (the handler of the row its word selects, else the string commands) and
// closes every command with the line ">". On its way out it closes the device.

#include "comlib/console/console.hpp"

#include <chrono>

#include "comlib/console/command_line.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {
// An idle console wakes at least this often to test the stop signal; a queued line wakes it at
// once.
constexpr std::chrono::milliseconds kIdlePoll{10};
}  // namespace

bool Console::start() {
    thread_ = platform::Thread::start_or_empty("tm-console", [this] { run(); });
    return thread_.joinable();
}

void Console::run() {
    while (!stop_.requested()) {
        auto line = services_.queue.take(kIdlePoll);
        if (!line || stop_.requested()) continue;
        services_.lines.echo(*line);
        execute(*line);
        services_.lines.status(u">");
    }
    services_.dev().Close();
    services_.dev().Tm2Close();
}

void Console::execute(const std::u16string& line) {
    const CommandWord command = split_command_word(line);
    const std::size_t row = find_command_row(command.word);
    const Command c{line, command.word, command.end, static_cast<TM_CMD_ID_e>(row), services_};
    if (const CommandHandler handler = command_handler(row)) {
        handler(c);
    } else {
        run_string_command(c);
    }
}

}  // namespace comlib

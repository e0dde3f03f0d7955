/*
 * Answers the host's help command and supplies the words for Tab completion. run_help_command()
 * reads the command word. With nothing after it, list_commands() prints the table's grouped words,
 * marking with '*' those console_answers() rejects, then the host lines. With a word,
 * describe_word() prints that word's host lines, or the console's read and write forms for a table
 * word. all_command_words() merges table and host words, sorted and each once.
 */
#include "host/help_command.hpp"

#include <algorithm>
#include <string_view>

#include "comlib/core/command_table.hpp"
#include "comlib/session/command_words.hpp"
#include "host/command_words.hpp"
#include "host/sim_command.hpp"
#include "platform/text/utf.hpp"

namespace {

// The commands the host answers itself; "help WORD" prints every line of WORD.
struct HostCommand {
    std::string_view word;
    const char* text;
};
// A word may have several entries; describe_word() prints each of them, and all_command_words()
// keeps the word once.
constexpr HostCommand kHostCommands[] = {
    {"quit", "quit — end the program"},
    {"help", "help — this list; help WORD — the read and write forms of the command WORD"},
    {"sink", "sink — what the simulated board's play output received: rate, bytes, their hash, underruns"},
    {"sink", "sink clear — forget what the play output received so far"},
    {"sink", "sink check — compare what it received with the recording selected for play"},
    {"stats", "stats — loss counts of the current and last run"},
    {"sim", kSimTriggerHelp},
    {"sim", kSimStatusHelp},
};

constexpr std::size_t kLineWidth = 96;
constexpr std::string_view kIndent = "    ";

// The names of the command table's rows, in row order.
std::vector<std::string> table_names() {
    std::vector<std::string> names;
    names.reserve(TM_CONSOLE_CMD_COUNT);
    for (const _TmCMdConsoleCmd_t& row : gt_TmCACC) names.push_back(platform::to_utf8(row.name));
    return names;
}

bool is_table_word(const std::string& word) {
    const std::vector<std::string> names = table_names();
    // "None" is excluded even though rows carry that name, as group_command_words() also does.
    return word != "None" && std::find(names.begin(), names.end(), word) != names.end();
}

// `words` filled into lines of at most kLineWidth columns.
void push_words(const std::vector<std::string>& words, OutputQueue& out) {
    std::string line(kIndent);
    for (const std::string& word : words) {
        // A line is pushed before a word that would take it past 96 columns, unless it holds no
        // word yet; so a word longer than the width sits alone on its line.
        if (line.size() > kIndent.size() && line.size() + 1 + word.size() > kLineWidth) {
            out.push(line);
            line = kIndent;
        }
        if (line.size() > kIndent.size()) line += ' ';
        line += word;
    }
    if (line.size() > kIndent.size()) out.push(line);
}

void list_commands(OutputQueue& out) {
    out.push("Console commands (* not built yet: the console answers \"No Command\"):");
    for (WordGroup& group : group_command_words(table_names())) {
        out.push("  " + group.title + ":");
        for (std::string& word : group.words) {
            // The marker goes onto this call's copy of the groups, so the words returned by
            // all_command_words() stay unmarked.
            if (!comlib::console_answers(platform::from_utf8(word))) word += '*';
        }
        push_words(group.words, out);
    }
    out.push("Host commands:");
    for (const HostCommand& command : kHostCommands) out.push(std::string("  ") + command.text);
    out.push("Type 'help WORD' for the read and write forms of a command; Tab completes command words.");
}

void describe_word(const std::string& word, CTamrelComMFC& session, OutputQueue& out) {
    bool host_word = false;
    for (const HostCommand& command : kHostCommands) {
        if (command.word != word) continue;
        out.push(command.text);
        host_word = true;
    }
    // Host words are checked first, so a host word that is also in the table shows only its host
    // lines.
    if (host_word) return;
    if (!is_table_word(word)) {
        out.push("Unknown command '" + word + "': type 'help' for the list of commands");
        return;
    }
    const std::u16string wide = platform::from_utf8(word);
    if (!comlib::console_answers(wide)) {
        out.push(word + ": not built yet; the console answers No Command(" + word + ")");
        return;
    }
    const std::vector<std::u16string> forms = comlib::console_forms(session, wide);
    if (forms.empty()) {
        out.push(word + ": the console states no read or write forms for this command");
        return;
    }
    for (const std::u16string& form : forms) out.push(platform::to_utf8(form));
}

}  // namespace

namespace {
// The command word as the console finds it: leading blanks skipped, up to the next blank.
std::string_view command_word(const std::string& line, std::size_t& end) {
    // The npos from an all-blank line is clamped to the size, giving an empty word instead of an
    // out-of-range substr.
    const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
    end = std::min(line.find(' ', start), line.size());
    return std::string_view(line).substr(start, end - start);
}
}  // namespace

bool reports_session_state(const std::string& line) {
    std::size_t end = 0;
    const std::string_view word = command_word(line, end);
    return word == "sink" || word == "stats" || word == "sim";
}

bool run_help_command(const std::string& line, CTamrelComMFC& session, OutputQueue& out) {
    std::size_t end = 0;
    // Returning false leaves any other line to the caller.
    if (command_word(line, end) != "help") return false;
    const std::size_t word_start = line.find_first_not_of(' ', end);
    if (word_start == std::string::npos) {
        list_commands(out);
        return true;
    }
    // The argument runs to the last non-blank, so "help  sink " describes "sink"; blanks inside
    // the argument stay part of the word.
    describe_word(line.substr(word_start, line.find_last_not_of(' ') + 1 - word_start), session, out);
    return true;
}

std::vector<std::string> all_command_words() {
    std::vector<std::string> words;
    for (const WordGroup& group : group_command_words(table_names())) {
        words.insert(words.end(), group.words.begin(), group.words.end());
    }
    for (const HostCommand& command : kHostCommands) words.emplace_back(command.word);
    // The empty prefix matches every word, so the call only sorts and removes duplicates such as
    // the repeated host words.
    return words_starting_with(words, "");
}

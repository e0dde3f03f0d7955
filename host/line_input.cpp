/*
 * Reads command lines through readline's callback interface when standard input and output are
 * both terminals, and otherwise by splitting raw reads of standard input at newlines. The host's
 * poll loop calls on_readable() when descriptor 0 is readable. Each complete line goes to the
 * on_line handler, and end of input sets ended_ and calls on_eof. readline's callbacks are plain
 * functions, so the instance's line handler and the completion words live in file-scope globals
 * shared by whatever LineInput exists.
 */
#include "host/line_input.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <readline/history.h>
#include <readline/readline.h>

#include "host/command_words.hpp"

namespace {
// readline's callback interface takes plain functions; there is one input per process.
LineInput* g_input = nullptr;
// Holds the constructor's lambda so the plain readline_callback can reach the instance's handlers.
std::function<void(char*)> g_readline_line;
std::vector<std::string> g_completion_words;
// The matches of the completion in progress, handed out one by one to readline.
std::vector<std::string> g_matches;

void readline_callback(char* line) { g_readline_line(line); }

// readline calls this with state 0, 1, 2 and so on until it returns null; each call hands out a
// heap copy of the next match in g_matches.
char* next_match(const char*, int state) {
    const auto index = static_cast<std::size_t>(state);
    // readline frees what it is given.
    return index < g_matches.size() ? ::strdup(g_matches[index].c_str()) : nullptr;
}

// start is where the word being completed begins, so the text passed on as the line before it is
// what complete_command_word judges the fitting words by.
char** complete(const char* text, int start, int) {
    rl_attempted_completion_over = 1;  // never file names: arguments are numbers and drive paths
    g_matches = complete_command_word(std::string_view(rl_line_buffer, static_cast<std::size_t>(start)), text,
                                      g_completion_words);
    return rl_completion_matches(text, next_match);
}
}  // namespace

LineInput::LineInput(LineHandler on_line, std::function<void()> on_eof)
    : on_line_(std::move(on_line)), on_eof_(std::move(on_eof)),
      interactive_(::isatty(0) == 1 && ::isatty(1) == 1) {
    if (interactive_) {
        g_input = this;
        // readline passes a malloc'd line, or null at end of input; on null the handler is removed
        // before on_eof_ runs, so no further characters are read through it.
        g_readline_line = [this](char* line) {
            if (line == nullptr) {
                rl_callback_handler_remove();
                ended_ = true;
                std::fputs("\n", stdout);
                on_eof_();
                return;
            }
            // Empty lines are still passed on but kept out of the history.
            if (line[0] != '\0') add_history(line);
            std::string text(line);
            std::free(line);
            on_line_(text);
        };
        rl_attempted_completion_function = complete;
        rl_callback_handler_install("", readline_callback);
    }
}

LineInput::~LineInput() {
    // After end of input the line callback has already removed the handler.
    if (interactive_ && !ended_) rl_callback_handler_remove();
    g_input = nullptr;
}

void LineInput::on_readable() {
    if (ended_) return;
    if (interactive_) {
        rl_callback_read_char();
        return;
    }
    char buffer[4096];
    // Pipe mode: bytes accumulate in pending_ until a newline completes a line.
    const ssize_t got = ::read(0, buffer, sizeof buffer);
    // Zero is end of input, and any error other than EINTR ends input too; a last line without a
    // newline, such as "stats" with no line end, is still delivered.
    if (got <= 0) {
        if (got < 0 && errno == EINTR) return;
        ended_ = true;
        if (!pending_.empty()) take_line(std::move(pending_));
        pending_.clear();
        on_eof_();
        return;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
    std::size_t start = 0;
    // Each pass takes the text from start up to the next newline: pending_ "ab\ncd" yields "ab"
    // and keeps "cd" for the next read.
    for (std::size_t nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n', start)) {
        take_line(pending_.substr(start, nl - start));
        start = nl + 1;
    }
    pending_.erase(0, start);
}

void LineInput::take_line(std::string line) {
    // Drops the carriage return of a CRLF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    on_line_(line);
}

void LineInput::print_line(const std::string& text) {
    if (interactive_ && !ended_) {
        // Clears the prompt line being typed, prints the text, then redraws the prompt and the
        // typed text below it.
        rl_clear_visible_line();
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
        rl_on_new_line();
        rl_redisplay();
    } else {
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
    }
}

void LineInput::set_completion_words(std::vector<std::string> words) { g_completion_words = std::move(words); }

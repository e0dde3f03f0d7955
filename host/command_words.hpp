#pragma once
// The command words as the host shows them: the console's words grouped as the session's command
// table lays them out (the words of both generations first, then the second generation's "t2"
// words, HD Radio's "hdr_" words and the event recorder's "evt" words), and the matching behind
// Tab completion. Pure functions of the words they are given; help_command.cpp hands them the
// table.
//
// Thread-safety: none needed; no state.

#include <string>
#include <string_view>
#include <vector>

struct WordGroup {
    std::string title;
    std::vector<std::string> words;  // in table order, each once
};

// The names of the table's rows, in row order, grouped: each name once (a command with a start
// and a stop row has two rows of one name), "None" (rows used only by packets) left out, empty
// groups left out.
std::vector<WordGroup> group_command_words(const std::vector<std::string>& row_names);

// The words of `words` that begin with `prefix`, sorted, each once.
std::vector<std::string> words_starting_with(const std::vector<std::string>& words, std::string_view prefix);

// What Tab offers for `word`, the word being typed, when `before` is the text of the line before
// it: a command word at the start of the line, and again as the word after "help"; nothing
// elsewhere (arguments are numbers and paths).
std::vector<std::string> complete_command_word(std::string_view before, std::string_view word,
                                               const std::vector<std::string>& words);

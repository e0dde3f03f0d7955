/*
 * Groups table row names by prefix and matches typed prefixes for completion;
 * group_command_words() creates every group first, so the blocks keep table order, then drops the
 * empty ones.
 */
#include "host/command_words.hpp"

#include <algorithm>
#include <array>

namespace {

struct GroupOf {
    std::string_view prefix;  // empty: every word no other group takes
    const char* title;
};

// The table's blocks, by the prefix their names share.
constexpr std::array kGroups = {
    GroupOf{"", "both generations and the first"},
    GroupOf{"t2", "second generation"},
    GroupOf{"hdr_", "HD Radio playback"},
    GroupOf{"evt", "event recording"},
};

std::size_t group_index(std::string_view word) {
    // The search starts at 1 because group 0's empty prefix matches every word; a word with none
    // of the other prefixes falls to group 0.
    for (std::size_t i = 1; i < kGroups.size(); ++i) {
        if (word.starts_with(kGroups[i].prefix)) return i;
    }
    return 0;
}

std::string_view trim_blanks(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    // Only spaces are trimmed: "  help " gives "help", and an all-blank text gives an empty view.
    return text.substr(start, text.find_last_not_of(' ') + 1 - start);
}

}  // namespace

std::vector<WordGroup> group_command_words(const std::vector<std::string>& row_names) {
    std::vector<WordGroup> groups;
    for (const GroupOf& g : kGroups) groups.push_back({g.title, {}});
    for (const std::string& name : row_names) {
        if (name.empty() || name == "None") continue;
        std::vector<std::string>& words = groups[group_index(name)].words;
        // The linear search keeps a name's first row only, so a command's start and stop rows give
        // one word.
        if (std::find(words.begin(), words.end(), name) == words.end()) words.push_back(name);
    }
    std::erase_if(groups, [](const WordGroup& g) { return g.words.empty(); });
    return groups;
}

std::vector<std::string> words_starting_with(const std::vector<std::string>& words, std::string_view prefix) {
    std::vector<std::string> found;
    for (const std::string& word : words) {
        if (std::string_view(word).starts_with(prefix)) found.push_back(word);
    }
    std::sort(found.begin(), found.end());
    // Sorting first lets unique() remove every duplicate, not only adjacent ones.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::vector<std::string> complete_command_word(std::string_view before, std::string_view word,
                                               const std::vector<std::string>& words) {
    const std::string_view earlier = trim_blanks(before);
    if (earlier.empty() || earlier == "help") return words_starting_with(words, word);
    return {};
}

// The host's command words without a host process: the table's words grouped as the table lays
// them out, and the words Tab offers.

#include "host/command_words.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// The rows go in as the table lists them. Both "None" rows are left out, and each word appears
// once, however many rows repeat it. So the expected first group holds "record" once, and the
// words follow the rows' order.
TEST(CommandWords, GroupsTheTableWordsByTheBlockTheyBelongTo) {
    const Words rows = {"search", "connect", "None",     "record",    "record",   "t2record", "t2record",
                        "info",   "None",    "hdr_play", "hdr_play", "evtrecord", "evtgen"};
    const std::vector<WordGroup> groups = group_command_words(rows);
    ASSERT_EQ(groups.size(), 4U);
    EXPECT_EQ(groups[0].title, "both generations and the first");
    EXPECT_EQ(groups[0].words, (Words{"search", "connect", "record", "info"}));
    EXPECT_EQ(groups[1].title, "second generation");
    EXPECT_EQ(groups[1].words, (Words{"t2record"}));
    EXPECT_EQ(groups[2].title, "HD Radio playback");
    EXPECT_EQ(groups[2].words, (Words{"hdr_play"}));
    EXPECT_EQ(groups[3].title, "event recording");
    EXPECT_EQ(groups[3].words, (Words{"evtrecord", "evtgen"}));
}

TEST(CommandWords, LeavesOutGroupsWithoutWords) {
    // An empty word counts as no word, like "None". The first group and the HD Radio group get no
    // words here, so the result has two groups.
    const std::vector<WordGroup> groups = group_command_words({"None", "t2play", "t2play", "", "evtgen"});
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0].title, "second generation");
    EXPECT_EQ(groups[0].words, (Words{"t2play"}));
    EXPECT_EQ(groups[1].title, "event recording");
    // When no row carries a word, the result has no groups at all, not empty titled ones.
    EXPECT_TRUE(group_command_words({"None", "None"}).empty());
}

TEST(CommandWords, WordsStartingWithAPrefixAreSortedAndUnique) {
    const Words words = {"t2record", "record", "t2play", "t2record", "t2recordiqrate", "quit"};
    // Duplicates collapse, so "t2record" appears once. The output is sorted rather than kept in
    // input order, which puts "quit" first when the prefix is empty.
    EXPECT_EQ(words_starting_with(words, "t2re"), (Words{"t2record", "t2recordiqrate"}));
    EXPECT_EQ(words_starting_with(words, ""), (Words{"quit", "record", "t2play", "t2record", "t2recordiqrate"}));
    EXPECT_TRUE(words_starting_with(words, "T2").empty());  // the console's words are case-sensitive
}

TEST(CommandWords, TabCompletesTheCommandWordAndTheWordAfterHelp) {
    const Words words = {"help", "playfile", "playfileex", "quit", "record", "sink", "t2playfile", "t2record"};
    struct Case {
        const char* before;  // the line before the word being typed
        const char* word;
        Words expected;
    };
    // Words are offered only for the command word itself, or for the single word right after
    // "help". Blanks before either are ignored. Any later position, such as an argument, a path or
    // a second word after help, gets nothing.
    const Case cases[] = {
        {"", "playf", {"playfile", "playfileex"}},
        {"", "q", {"quit"}},
        {"   ", "t2", {"t2playfile", "t2record"}},  // blanks before the command word
        {"", "", words},
        {"help ", "si", {"sink"}},
        {"  help   ", "t2r", {"t2record"}},
        {"", "nosuch", {}},
        {"record ", "1", {}},             // an argument
        {"playfile ", "D", {}},           // a path
        {"help record ", "r", {}},        // help takes one word
        {"helpx ", "r", {}},
    };
    // The failure message joins before and word so that the whole typed line is shown.
    for (const Case& c : cases) {
        EXPECT_EQ(complete_command_word(c.before, c.word, words), c.expected) << "'" << c.before << c.word << "'";
    }
}

}  // namespace

// The event file's lines: line 1 as the recorder writes it, and what the drive check takes from
// an event file's lines (the count, and the members it may delete when the event is dropped).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "comlib/events/event_file.hpp"
#include "comlib/files/project_lines.hpp"
#include "platform/text/utf.hpp"

namespace {

using comlib::event_file_first_line;
using comlib::EventListing;
using comlib::read_event_listing;

// `text` cut into lines at each CR LF, without the line ends, as the text reader hands them over.
std::vector<std::u16string> lines_of(std::u16string_view text) {
    // Checks event_file_first_line, which writes an event file's first line from a member count
    // and free text, and read_event_listing. read_event_listing takes an event file's lines and
    // gives back the count and the member sample names, or nothing when the first line holds no
    // usable count. Round trips feed the writer's output through lines_of, so text the recorder
    // writes must read back as the same count, with no stray members. A parameterised table covers
    // first lines with and without a valid Total field, and member lines the reader must accept or
    // ignore.
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    // The loop ends once start passes the end of the text. A trailing CR LF therefore adds no
    // empty last line, and empty text gives no lines at all. For example, "a\r\n\r\nb" gives "a",
    // "" and "b".
    while (start < text.size()) {
        std::size_t end = text.find(u"\r\n", start);
        if (end == std::u16string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        // Skips the two characters of the CR LF.
        start = end + 2;
    }
    return lines;
}

// ---- Line 1.

TEST(EventRecorderFirstLineTest, StatesTheMemberCountAndTheText) {
    // The fields are $Ver, 1, Total, the count and the text, followed by a closing comma and CR
    // LF; empty text leaves two commas in a row.
    EXPECT_EQ(event_file_first_line(3, u"storm"), u"$Ver,1,Total,3,storm,\r\n");
    EXPECT_EQ(event_file_first_line(1, u""), u"$Ver,1,Total,1,,\r\n");
    EXPECT_EQ(event_file_first_line(1000, u"Gewitter über Ost – 5 km"), u"$Ver,1,Total,1000,Gewitter über Ost – 5 km,\r\n");
    // The largest 32-bit unsigned count is printed in full.
    EXPECT_EQ(event_file_first_line(4'294'967'295U, u"x"), u"$Ver,1,Total,4294967295,x,\r\n");
}

TEST(EventRecorderFirstLineTest, ControlCharactersInTheTextBecomeSpaces) {
    std::u16string text = u"a\r\n$File,20260307_090000.wpj,\tb\x7f";
    text.push_back(u'\0');
    text += u"c\x1f\v\f";
    const std::u16string line = event_file_first_line(2, text);
    // Traced through: CR and LF after a become two spaces, TAB becomes one, DEL and NUL become two
    // between b and c, and the trailing three controls become three. The $File text survives, but
    // only on the first line.
    EXPECT_EQ(line, std::u16string(u"$Ver,1,Total,2,a  $File,20260307_090000.wpj, b  c   ,\r\n"));
    // One line, ending where the recorder ends it.
    EXPECT_EQ(line.find(u'\n'), line.size() - 1);
    EXPECT_EQ(line.find(u'\r'), line.size() - 2);
    // So the text names no member of its own.
    const auto listing = read_event_listing(lines_of(line));
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->count, 2);
    // The $File field sits on the first line, which the reader never takes members from.
    EXPECT_TRUE(listing->members.empty());
}

TEST(EventRecorderFirstLineTest, PrintableTextOutsideAsciiIsKept) {
    const std::u16string text = u"\u00e9t\u00e9 \u2013 \U0001F600";
    // Characters beyond ASCII, including one written as a surrogate pair, pass through unchanged.
    EXPECT_EQ(event_file_first_line(1, text), u"$Ver,1,Total,1," + text + u",\r\n");
}

// ---- Reading a listing.

TEST(ReadEventListingTest, ReadsAnEventFileAsTheRecorderWritesIt) {
    const std::u16string file = event_file_first_line(3, u"storm") + set_member_line(u"20260307_085900.wpj") +
                                set_member_line(u"20260307_090000.wpj") +
                                set_member_line(u"20260307_090000_1.wpj");
    const auto listing = read_event_listing(lines_of(file));
    ASSERT_TRUE(listing);
    // The count comes from Total. The members are the project names in file order, with the
    // extension changed to iqw.
    EXPECT_EQ(listing->count, 3);
    EXPECT_EQ(listing->members, (std::vector<std::u16string>{u"20260307_085900.iqw", u"20260307_090000.iqw",
                                                             u"20260307_090000_1.iqw"}));
}

TEST(ReadEventListingTest, LineEndsLeftOnTheLinesChangeNothing) {
    // CR characters left at a line's end, one or two, and a member line without its closing comma
    // still yield the member.
    const std::vector<std::u16string> lines{event_file_first_line(2, u"storm"),
                                            set_member_line(u"20260307_085900.wpj"),
                                            u"$File,20260307_090000.wpj\r\r", u"$File,20260307_090100.wpj"};
    const auto listing = read_event_listing(lines);
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->count, 2);
    EXPECT_EQ(listing->members, (std::vector<std::u16string>{u"20260307_085900.iqw", u"20260307_090000.iqw",
                                                             u"20260307_090100.iqw"}));
}

// One table row: a label that becomes the test name, the lines given to the reader, the expected
// count (empty when no listing should come back), and the expected member samples.
struct ListingCase {
    const char* what;
    std::vector<std::u16string> lines;
    std::optional<std::int32_t> count;  // none: no listing
    std::vector<std::u16string> members;
};

class ReadEventListingCaseTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ReadEventListingCaseTest, GivesTheCountAndTheRecordersOwnMembers) {
    const ListingCase& c = GetParam();
    const std::optional<EventListing> listing = read_event_listing(c.lines);
    // A listing must come back exactly when the row gives a count.
    ASSERT_EQ(listing.has_value(), c.count.has_value());
    if (!listing) return;
    EXPECT_EQ(listing->count, *c.count);
    EXPECT_EQ(listing->members, c.members);
}

const std::u16string kGood = u"$File,20260307_090000.wpj,";
const std::u16string kGoodSample = u"20260307_090000.iqw";

// Rows without a listing have no lines, or a first line whose Total is missing, empty, zero,
// negative, non-numeric, lower-case or only on a later line. The other rows show how the count is
// read: it is the value after the first Total anywhere on the first line, empty fields are
// skipped, blanks and a plus sign are allowed, and larger values stop at 2'147'483'647. They also
// show that members are taken one per $File line after the first, only for bare own-form names,
// with any extension replaced by iqw.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadEventListingCaseTest,
    ::testing::Values(
        ListingCase{"no lines", {}, std::nullopt, {}},
        ListingCase{"empty first line", {u"", kGood}, std::nullopt, {}},
        ListingCase{"no total", {u"$Ver,1,storm,", kGood}, std::nullopt, {}},
        ListingCase{"total without a value", {u"$Ver,1,Total,", kGood}, std::nullopt, {}},
        ListingCase{"total zero", {u"$Ver,1,Total,0,storm,", kGood}, std::nullopt, {}},
        ListingCase{"total negative", {u"$Ver,1,Total,-3,storm,", kGood}, std::nullopt, {}},
        ListingCase{"total not a number", {u"$Ver,1,Total,three,storm,", kGood}, std::nullopt, {}},
        ListingCase{"total of lower case", {u"$Ver,1,total,3,storm,", kGood}, std::nullopt, {}},
        ListingCase{"total only on line two", {u"$Ver,1,storm,", u"Total,3,", kGood}, std::nullopt, {}},
        ListingCase{"count without members", {u"$Ver,1,Total,2,storm,"}, 2, {}},
        ListingCase{"fewer members than counted", {u"$Ver,1,Total,3,storm,", kGood}, 3, {kGoodSample}},
        ListingCase{"total elsewhere on the line", {u"$Ver,1,storm,Total,2,", kGood}, 2, {kGoodSample}},
        ListingCase{"empty fields skipped", {u"$Ver,,1,,Total,,4,,", kGood}, 4, {kGoodSample}},
        ListingCase{"the first total counts", {u"$Ver,1,Total,2,Total,9,", kGood}, 2, {kGoodSample}},
        ListingCase{"count with blanks and sign", {u"$Ver,1,Total, +5 ,storm,", kGood}, 5, {kGoodSample}},
        ListingCase{"huge count saturates", {u"$Ver,1,Total,99999999999,", kGood}, 2'147'483'647, {kGoodSample}},
        ListingCase{"line one names no member", {u"$Ver,1,Total,1,$File,20260307_080000.wpj,", kGood}, 1,
                    {kGoodSample}},
        ListingCase{"file line without a name", {u"$Ver,1,Total,3,", u"$File,", u"$File", u"$File,,,", kGood}, 3,
                    {kGoodSample}},
        ListingCase{"lines of other keys", {u"$Ver,1,Total,3,", u"$GAIN,1.0,POWER,-3.0", u"File,20260307_080000.wpj,",
                                            u"$file,20260307_080000.wpj,", kGood},
                    3, {kGoodSample}},
        ListingCase{"one member per line", {u"$Ver,1,Total,3,", u"$File,20260307_080000.wpj,$File,20260307_081000.wpj,"},
                    3, {u"20260307_080000.iqw"}},
        ListingCase{"names converted to samples",
                    {u"$Ver,1,Total,3,", u"$File,20260307_080000.WPJ,", u"$File,20260307_081000.iqw,",
                     u"$File,20260307_082000_7.txt,"},
                    3, {u"20260307_080000.iqw", u"20260307_081000.iqw", u"20260307_082000_7.iqw"}},
        ListingCase{"names that reach other folders",
                    {u"$Ver,1,Total,9,", u"$File,..\\20260307_080000.wpj,", u"$File,..\\RecordForever\\20260307_080000.wpj,",
                     u"$File,sub\\20260307_080000.wpj,", u"$File,sub/20260307_080000.wpj,",
                     u"$File,D:\\TamrelData\\RecordEvent\\20260307_080000.wpj,", u"$File,\\20260307_080000.wpj,",
                     u"$File,20260307_080000\\..\\..\\x.wpj,", kGood},
                    9, {kGoodSample}},
        ListingCase{"names of other files",
                    {u"$Ver,1,Total,9,", u"$File,Cap_20260307_080000.wpj,", u"$File,bbr_record_0001.wpj,",
                     u"$File,20260307_0800.wpj,", u"$File,20260307_080000_0.wpj,", u"$File,20260307_080000_10000.wpj,",
                     u"$File, 20260307_080000.wpj,", u"$File,.wpj,", kGood},
                    9, {kGoodSample}},
        ListingCase{"names longer than a list holds",
                    {u"$Ver,1,Total,2,", u"$File," + std::u16string(95, u'1') + u".wpj,",
                     u"$File,20260307_080000_" + std::u16string(80, u'1') + u".wpj,", kGood},
                    2, {kGoodSample}}),
    [](const ::testing::TestParamInfo<ListingCase>& param_info) {
        // Test parameter names may hold only letters, digits and underscores, so the spaces in the
        // labels become underscores.
        std::string name = param_info.param.what;
        for (char& ch : name) {
            if (ch == ' ') ch = '_';
        }
        return name;
    });

}  // namespace

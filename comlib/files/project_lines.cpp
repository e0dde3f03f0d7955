/*
 * Builds the text lines of a project file: the header line with its keyed fields in a fixed order,
 * the gain line for each second with that second's optional GPS sentence, and a set's member line.
 * Each function returns a new UTF-16 string, and every line it builds ends in "\r\n".
 */
#include "comlib/files/project_lines.hpp"

#include "comlib/files/file_keys.hpp"
#include "platform/text/format.hpp"

std::u16string project_header_line(std::u16string_view sample_name, unsigned iq_rate,
                                   bool second_generation, unsigned centre_hz, int agc) {
    std::u16string line = platform::format(u"%s,%d", project_key(TM_PROJECT_KEY_VERSION), 1);
    platform::format_to(line, u",%s,%s", project_key(TM_PROJECT_KEY_IQ_FILE), sample_name);
    platform::format_to(line, second_generation ? u",%s,%u" : u",%s,%d",
                        project_key(TM_PROJECT_KEY_IQ_RATE), iq_rate);
    platform::format_to(line, u",%s,%u", project_key(TM_PROJECT_KEY_CENTER), centre_hz);
    // Tracking is always written as 1 and comes after IQ Rate, so a header parser that derives the
    // bandwidth on reading Tracking uses the rate written above rather than its default.
    platform::format_to(line, u",%s,1", project_key(TM_PROJECT_KEY_TRACKING));
    platform::format_to(line, u",%s,%d", project_key(TM_PROJECT_KEY_AGC), agc);
    line += u"\r\n";
    return line;
}

std::u16string gain_line(float gain_db, double power_db, int second) {
    return platform::format(u"$GAIN,%.1f,POWER,%.1f,,,TIME,%d\r\n", gain_db, power_db, second);
}

std::u16string second_lines(float gain_db, double power_db, int second, std::u16string_view gps_sentence) {
    std::u16string lines = gain_line(gain_db, power_db, second);
    platform::format_to(lines, u"%s", gps_sentence);
    return lines;
}

std::u16string set_member_line(std::u16string_view project_name) {
    return platform::format(u"%s,%s,\r\n", key_text(black_box_list_keys()[TM_BBL_KEY_FILE]), project_name);
}

/*
 * Decodes an RMC sentence into an RmcFix and renders the fix as text. decode_rmc checks the
 * length, printable ASCII, the leading '$' and an optional checksum after '*', splits the body at
 * commas, and passes each field through small validators that share split_fixed_point. Any failure
 * returns a refusal with a short reason, never a partial fix. Coordinates become signed millionths
 * of a degree and speed tenths of a knot, all in integer arithmetic. describe_gps_sentence puts
 * the formatted fix ahead of the raw sentence, or the reason after it.
 */
#include "tools/remote/nmea_decode.hpp"

#include "platform/nmea/nmea_checksum.hpp"

#include <vector>

namespace tamrel::remote {
namespace {

// The fields of the sentence's oldest layout: talker and type, time, status, latitude and its
// hemisphere, longitude and its hemisphere, speed, course, date, variation and its direction.
constexpr std::size_t kRmcFields = 12;
// Digits after the decimal point a number may have (the scaled value must fit 64 bits).
constexpr std::size_t kMaxFractionDigits = 9;

platform::Status refused(const char* reason) { return {platform::Errc::invalid_argument, reason}; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) {
    for (const char c : text) {
        if (!is_digit(c)) return false;
    }
    return true;
}

// The value of a run of at most 18 digits (checked by the caller).
std::uint64_t digits_value(std::string_view digits) {
    std::uint64_t value = 0;
    // No overflow check is made here; callers bound the lengths (at most 6 whole and 9 fraction
    // digits, 15 in all).
    for (const char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

std::uint64_t power_of_ten(std::size_t exponent) {
    std::uint64_t value = 1;
    for (std::size_t i = 0; i < exponent; ++i) value *= 10;
    return value;
}

// "DIGITS" or "DIGITS.DIGITS" with `whole_min`..`whole_max` digits before the point and 1 to
// kMaxFractionDigits after it.
struct FixedPoint {
    std::string_view whole;
    std::string_view fraction;  // empty without a point
};

// "4807.038" with 4 whole digits splits into "4807" and "038"; "4807." and "48070" are refused, as
// are 10 fraction digits.
std::optional<FixedPoint> split_fixed_point(std::string_view text, std::size_t whole_min, std::size_t whole_max) {
    const std::size_t point = text.find('.');
    FixedPoint number{text.substr(0, point), {}};
    if (point != std::string_view::npos) {
        number.fraction = text.substr(point + 1);
        if (number.fraction.empty() || number.fraction.size() > kMaxFractionDigits) return std::nullopt;
    }
    if (number.whole.size() < whole_min || number.whole.size() > whole_max) return std::nullopt;
    if (!all_digits(number.whole) || !all_digits(number.fraction)) return std::nullopt;
    return number;
}

// hhmmss[.s...]
std::optional<RmcTime> parse_time(std::string_view field) {
    // Fractional seconds are validated but dropped, since RmcTime keeps whole seconds.
    const auto number = split_fixed_point(field, 6, 6);
    if (!number) return std::nullopt;
    const RmcTime time{static_cast<int>(digits_value(number->whole.substr(0, 2))),
                       static_cast<int>(digits_value(number->whole.substr(2, 2))),
                       static_cast<int>(digits_value(number->whole.substr(4, 2)))};
    // A second of 60 is accepted, which leaves room for a leap second.
    if (time.hour > 23 || time.minute > 59 || time.second > 60) return std::nullopt;
    return time;
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February of 2000 has 29 days (divisible by 400), while February of 2100 has 28.
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// ddmmyy; the two-digit years 80..99 are 1980..1999 (GPS time starts in 1980), the others 20yy.
std::optional<RmcDate> parse_date(std::string_view field) {
    if (field.size() != 6 || !all_digits(field)) return std::nullopt;
    const int yy = static_cast<int>(digits_value(field.substr(4, 2)));
    // "230394" gives 1994-03-23; "230324" gives 2024-03-23.
    const RmcDate date{yy >= 80 ? 1900 + yy : 2000 + yy, static_cast<int>(digits_value(field.substr(2, 2))),
                       static_cast<int>(digits_value(field.substr(0, 2)))};
    if (date.month < 1 || date.month > 12) return std::nullopt;
    if (date.day < 1 || date.day > days_in_month(date.year, date.month)) return std::nullopt;
    return date;
}

// Degrees and minutes, "ddmm.mmmm" (latitude, 2 degree digits) or "dddmm.mmmm" (longitude, 3),
// with its hemisphere letter: `positive` (N, E) or `negative` (S, W). Minutes of 60 or more and
// positions beyond `max_degrees` are refused.
std::optional<std::int64_t> parse_coordinate(std::string_view value, std::string_view hemisphere,
                                             std::size_t degree_digits, std::uint64_t max_degrees, char positive,
                                             char negative) {
    if (hemisphere.size() != 1 || (hemisphere[0] != positive && hemisphere[0] != negative)) return std::nullopt;
    // The whole part must be exactly the degree digits plus two minute digits, e.g. 4 for
    // "4807.038" and 5 for "01131.000".
    const auto number = split_fixed_point(value, degree_digits + 2, degree_digits + 2);
    if (!number) return std::nullopt;
    const std::uint64_t degrees = digits_value(number->whole.substr(0, degree_digits));
    const std::uint64_t scale = power_of_ten(number->fraction.size());
    // Minutes in units of 1 / scale: below 60 * 10^9, so the products below stay within 64 bits.
    const std::uint64_t minutes = digits_value(number->whole.substr(degree_digits)) * scale +
                                  digits_value(number->fraction);
    if (minutes >= 60 * scale) return std::nullopt;
    // With a maximum of 90, "9000.000" is accepted, but "9000.001" and any degree above 90 are
    // refused.
    if (degrees > max_degrees || (degrees == max_degrees && minutes != 0)) return std::nullopt;
    // minutes / 60 degrees in millionths, rounded half up.
    const std::uint64_t denominator = 60 * scale;
    // "4807.038" N: minutes 7038 at scale 1000, denominator 60000, (14076000000 + 60000) / 120000
    // = 117300, which gives 48117300.
    const std::uint64_t micro = degrees * 1'000'000 + (minutes * 2'000'000 + denominator) / (2 * denominator);
    const auto signed_micro = static_cast<std::int64_t>(micro);
    return hemisphere[0] == negative ? -signed_micro : signed_micro;
}

// Knots with an optional fraction, rounded to tenths.
std::optional<std::uint64_t> parse_speed(std::string_view field) {
    const auto number = split_fixed_point(field, 1, 6);
    if (!number) return std::nullopt;
    const std::uint64_t scale = power_of_ten(number->fraction.size());
    const std::uint64_t value = digits_value(number->whole) * scale + digits_value(number->fraction);
    // This is value * 10 / scale rounded half up: "5.25" is 525 at scale 100, (10500 + 100) / 200
    // = 53, so 5.3 kn.
    return (value * 20 + scale) / (2 * scale);
}

std::optional<std::uint8_t> hex_digit(char c) {
    if (is_digit(c)) return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

// "$ttRMC": a talker of two upper-case letters (GP for GPS, GN for several systems, ...).
bool is_rmc_type(std::string_view field) {
    return field.size() == 5 && field[0] >= 'A' && field[0] <= 'Z' && field[1] >= 'A' && field[1] <= 'Z' &&
           field.substr(2) == "RMC";
}

// The result always has at least one field (the whole body when there is no comma), so decode_rmc
// may read fields[0].
std::vector<std::string_view> split_fields(std::string_view body) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = body.find(',', start);
        // Empty fields are kept, so ",," still counts as a field position.
        fields.push_back(body.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// `value` with leading zeros to `width` digits.
std::string zero_padded(std::uint64_t value, std::size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

std::string two_digits(int value) { return zero_padded(static_cast<std::uint64_t>(value), 2); }

// Millionths of a degree as "-12.345678".
std::string degrees_text(std::int64_t microdeg) {
    // The magnitude is negated in unsigned arithmetic, which also covers the most negative int64
    // value.
    const std::uint64_t magnitude = microdeg < 0 ? 0 - static_cast<std::uint64_t>(microdeg)
                                                 : static_cast<std::uint64_t>(microdeg);
    // -48117300 gives "-48.117300"; the sign is written from microdeg, so -500000 gives
    // "-0.500000".
    return (microdeg < 0 ? "-" : "") + std::to_string(magnitude / 1'000'000) + "." +
           zero_padded(magnitude % 1'000'000, 6);
}

}  // namespace

platform::Result<RmcFix> decode_rmc(std::string_view sentence) {
    if (sentence.size() > kMaxRmcSentence) return refused("too long");
    for (const char c : sentence) {
        if (c < 0x20 || c > 0x7E) return refused("not printable ASCII");
    }
    if (sentence.empty() || sentence[0] != '$') return refused("not an RMC sentence");
    std::string_view body = sentence.substr(1);
    if (const std::size_t star = body.find('*'); star != std::string_view::npos) {
        const std::string_view sum = body.substr(star + 1);
        body = body.substr(0, star);
        // A sentence without '*' skips this check; with one, exactly two hex digits of either case
        // must match the checksum of the body between '$' and '*'.
        if (sum.size() != 2) return refused("bad checksum");
        const auto high = hex_digit(sum[0]);
        const auto low = hex_digit(sum[1]);
        if (!high || !low || ((*high << 4) | *low) != platform::nmea::checksum(body)) return refused("bad checksum");
    }
    const std::vector<std::string_view> fields = split_fields(body);
    if (!is_rmc_type(fields[0])) return refused("not an RMC sentence");
    // Twelve or more fields are accepted, so later layouts with extra trailing fields still
    // decode.
    if (fields.size() < kRmcFields) return refused("missing fields");

    RmcFix fix;
    if (fields[2] == "A") {
        fix.valid = true;
    } else if (fields[2] != "V") {
        return refused("bad status");
    }
    if (!fields[1].empty()) {
        fix.time = parse_time(fields[1]);
        if (!fix.time) return refused("bad time");
    }
    // Only all four position fields empty means no position; a partly filled position goes to
    // parse_coordinate and is refused.
    const bool no_position = fields[3].empty() && fields[4].empty() && fields[5].empty() && fields[6].empty();
    if (!no_position) {
        const auto lat = parse_coordinate(fields[3], fields[4], 2, 90, 'N', 'S');
        if (!lat) return refused("bad latitude");
        const auto lon = parse_coordinate(fields[5], fields[6], 3, 180, 'E', 'W');
        if (!lon) return refused("bad longitude");
        fix.position = RmcPosition{*lat, *lon};
    }
    if (!fields[7].empty()) {
        fix.speed_tenths_kn = parse_speed(fields[7]);
        if (!fix.speed_tenths_kn) return refused("bad speed");
    }
    if (!fields[9].empty()) {
        fix.date = parse_date(fields[9]);
        if (!fix.date) return refused("bad date");
    }
    // A void ("V") fix may lack time and position, but a valid ("A") one must have both.
    if (fix.valid && !fix.time) return refused("missing time");
    if (fix.valid && !fix.position) return refused("missing position");
    return fix;
}

std::string format_rmc(const RmcFix& fix) {
    std::string text;
    // Each optional part is left out or replaced by "no time" or "no position", e.g. "1994-03-23
    // 12:35:19 UTC lat 48.117300 lon 11.516667 speed 22.4 kn (valid)".
    if (fix.date) {
        text += std::to_string(fix.date->year) + "-" + two_digits(fix.date->month) + "-" + two_digits(fix.date->day) +
                " ";
    }
    if (fix.time) {
        text += two_digits(fix.time->hour) + ":" + two_digits(fix.time->minute) + ":" + two_digits(fix.time->second) +
                " UTC";
    } else {
        text += "no time";
    }
    if (fix.position) {
        text += " lat " + degrees_text(fix.position->lat_microdeg) + " lon " + degrees_text(fix.position->lon_microdeg);
    } else {
        text += " no position";
    }
    if (fix.speed_tenths_kn) {
        text += " speed " + std::to_string(*fix.speed_tenths_kn / 10) + "." +
                std::to_string(*fix.speed_tenths_kn % 10) + " kn";
    }
    text += fix.valid ? " (valid)" : " (void)";
    return text;
}

std::string describe_gps_sentence(std::string_view sentence) {
    const auto fix = decode_rmc(sentence);
    // A refused sentence is still shown whole, followed by the reason the decoder gave.
    if (!fix) return std::string(sentence) + " (not decoded: " + fix.status().message() + ")";
    return format_rmc(*fix) + " " + std::string(sentence);
}

}  // namespace tamrel::remote

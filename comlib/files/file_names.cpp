/*
 * Splits Windows-form paths into folder, name, title and extension, swaps extensions between the
 * sample and project files of a pair, and formats the black-box and event-record names. Every
 * splitter uses name_start, so '\' and '/' count alike as separators, and a '.' in a folder name
 * is never taken for an extension.
 */
#include "comlib/files/file_names.hpp"

#include "comlib/files/capture_name.hpp"
#include "platform/text/format.hpp"

namespace {

// Index just past the last separator (0 when there is none).
std::size_t name_start(std::u16string_view path) {
    // For "D:\a/b.iqw" the last separator is the '/' at index 4, so the name starts at 5: "b.iqw".
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? 0 : separator + 1;
}

}  // namespace

std::u16string file_name(std::u16string_view path) {
    return std::u16string(path.substr(name_start(path)));
}

std::u16string file_title(std::u16string_view path) {
    const std::u16string_view name = path.substr(name_start(path));
    // rfind gives npos when there is no '.', and substr(0, npos) then keeps the whole name;
    // "a.b.iqw" gives "a.b".
    return std::u16string(name.substr(0, name.rfind(u'.')));
}

std::u16string file_folder(std::u16string_view path) {
    return std::u16string(path.substr(0, name_start(path)));
}

std::u16string replace_file_name(std::u16string_view path, std::u16string_view name) {
    return file_folder(path) + std::u16string(name);
}

std::u16string project_path_of(const std::u16string& sample_path) {
    return replace_extension(sample_path, std::u16string(kProjectExtension));
}

std::u16string sample_path_of(const std::u16string& project_path) {
    return replace_extension(project_path, std::u16string(kSampleExtension));
}

std::u16string lower_extension(std::u16string_view path) {
    const std::u16string name = file_name(path);
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos) return {};
    std::u16string extension = name.substr(dot + 1);
    for (char16_t& ch : extension) {
        // Only A to Z are folded; any other unit, accented letters included, is kept as it is.
        if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch - u'A' + u'a');
    }
    return extension;
}

std::u16string black_box_file_name(std::u16string_view base, int index, std::u16string_view extension) {
    // The index is padded to four digits, not cut: 7 gives "0007" and 12345 stays "12345".
    return platform::format(u"%s_%04d.%s", base, index, extension);
}

std::u16string event_record_file_name(const platform::LocalTime& t, std::u16string_view extension) {
    // Every field is zero-padded, so names of one day sort by time: 14:25:01 on 15 March 2017
    // gives "20170315_142501".
    return platform::format(u"%04d%02d%02d_%02d%02d%02d.%s", t.year, t.month, t.day, t.hour,
                            t.minute, t.second, extension);
}

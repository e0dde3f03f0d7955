/*
 * Shows the session's text in the host's windows. status() and echo() pass their text to the main
 * window as messages, and usage() sends its two help lines through status(), read help first.
 * set_static_text() writes each static window's label and then the given text as that window's
 * contents. Each call loads the window handles from atomics, so set_main_window() and
 * set_static_window() may swap a handle while other threads are showing text.
 */
#include "comlib/core/host_lines.hpp"

#include "comlib/core/status_codes.hpp"

namespace comlib {
namespace {
// The label each static window shows before its value.
constexpr const char16_t* kStaticLabels[TM_STATIC_COUNT] = {
    u"S/N:",        u"Connect:",   u"Mode:",          u"GPS:",       u"",
    u"FPGA_Ver:",   u"Drive:",     u"Total:",         u"Free:",      u"Ref:",
    u"Trigger:",    u"File Name:", u"Frequency:",     u"Range:",     u"Pre-Amp:",
    u"BW:",         u"Loop Through:", u"AGC:",        u"AGC Speed:", u"File Name:",
    u"Frequency:",  u"Gain:",      u"BW:",            u"Spectral Inv:",
};
}  // namespace

void HostLines::status(const char16_t* text) const {
    platform::send_message(main_window_.load(), platform::kMsgStatusLine, platform::text_wparam(text), 0);
}

void HostLines::echo(const std::u16string& line) const {
    platform::send_message(main_window_.load(), platform::kMsgCommandEcho, platform::text_wparam(line.c_str()), 0);
}

platform::LRESULT HostLines::send_message(unsigned message, platform::WPARAM wparam, platform::LPARAM lparam) const {
    return platform::send_message(main_window_.load(), message, wparam, lparam);
}

bool HostLines::post_message(unsigned message, platform::WPARAM wparam, platform::LPARAM lparam) const {
    return platform::post_message(main_window_.load(), message, wparam, lparam);
}

void HostLines::usage(const char16_t* read_help, const char16_t* write_help) const {
    status(read_help);
    status(write_help);
}

void HostLines::mode_line(TmMode_e mode) const {
    static constexpr const char16_t* kNames[] = {
        u"Mode:INIT",           u"Mode:PLAY",      u"Mode:RECORD",
        u"Mode:PLAY_PREVIEW",   u"Mode:RECORD_PREVIEW", u"Mode:BBR_RECORD",
        u"Mode:FULL_BAND_PREVIEW", u"Mode:HDRADIO", u"Mode:EVENT_RECORD"};
    status(mode <= TM_MODE_EVENT_RECORD ? kNames[mode] : u"Mode:Fail");
}

unsigned HostLines::set_static_window(unsigned index, platform::HWND window) {
    // The same bound as set_static_text(), so the atomic array is never indexed past
    // TM_STATIC_COUNT.
    if (index >= TM_STATIC_COUNT) return status::kStaticWinIndex;
    static_windows_[index].store(window);
    return 0;
}

unsigned HostLines::set_static_text(unsigned index, const std::u16string& text) const {
    // The index must be checked before kStaticLabels is read, because that table has only
    // TM_STATIC_COUNT entries.
    if (index >= TM_STATIC_COUNT) return status::kStaticWinIndex;
    // The label and the text are joined with nothing between them. For example, index 12 with "100
    // Hz" shows "Frequency:100 Hz", and index 4, whose label is empty, shows the text alone.
    std::u16string labelled = kStaticLabels[index];
    labelled += text;
    platform::set_window_text(static_windows_[index].load(), labelled);
    return 0;
}

}  // namespace comlib

#pragma once
// HostLines: what the session shows in the host program's windows — status lines, command
// echoes, messages and the 24 labelled static windows. Every component that tells the operator
// something does it here.
//
// Thread-safety: every member may be called from any thread. The window handles are atomics;
// the host's window implementation is thread-safe and never waits for the session's threads.

#include <atomic>
#include <string>

#include "comlib/core/types.hpp"
#include "platform/host/host_window.hpp"

namespace comlib {

class HostLines {
public:
    void set_main_window(platform::HWND window) { main_window_.store(window); }
    platform::HWND main_window() const { return main_window_.load(); }

    void status(const char16_t* text) const;
    void status(const std::u16string& text) const { status(text.c_str()); }
    void echo(const std::u16string& line) const;
    platform::LRESULT send_message(unsigned message, platform::WPARAM wparam, platform::LPARAM lparam) const;
    bool post_message(unsigned message, platform::WPARAM wparam, platform::LPARAM lparam) const;
    // The read-form help line, then the write-form help line.
    void usage(const char16_t* read_help, const char16_t* write_help) const;
    // "Mode:PLAY" and the like for `mode`; "Mode:Fail" beyond the last mode.
    void mode_line(TmMode_e mode) const;

    // 0, or 6919 when `index` is above 23.
    unsigned set_static_window(unsigned index, platform::HWND window);
    // The window's label followed directly by `text`; 0, or 6919 when `index` is above 23.
    unsigned set_static_text(unsigned index, const std::u16string& text) const;

private:
    std::atomic<platform::HWND> main_window_{nullptr};
    std::atomic<platform::HWND> static_windows_[TM_STATIC_COUNT] = {};
};

}  // namespace comlib

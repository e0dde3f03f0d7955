// The 0/1 switches the console keeps in the settings block, for both generations: the argument
// check every switch shares, and the read and write forms of those that differ only in their
// words, device call, field and window.

#include "comlib/console/handlers.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {

bool switch_argument(const Services& s, const NumberArgument& in, const char16_t* read_help,
                     const char16_t* write_help) {
    if (in.form == ArgumentForm::usage || (in.form == ArgumentForm::write && in.value != 0 && in.value != 1)) {
        s.lines.usage(read_help, write_help);
        return false;
    }
    return true;
}

void switch_setting_command(const Command& c, const SettingSwitch& w) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (!switch_argument(s, in, w.read_help, w.write_help)) return;
    const bool write = in.form == ArgumentForm::write;
    if (write) {
        if (w.holds_follower) s.periodic.stop_follower();
        if (const unsigned status = (s.dev().*w.set)(static_cast<unsigned>(in.value))) {
            s.link.error_report(status);
        } else {
            s.state.settings.set(w.field, static_cast<std::uint32_t>(in.value));
        }
        if (w.window) s.lines.set_static_text(*w.window, s.state.settings.get(w.field) == 1 ? u"On" : u"Off");
    }
    s.lines.status(s.state.settings.get(w.field) == 1 ? w.on_line : w.off_line);
    if (write && w.holds_follower) s.periodic.start_follower();
}

}  // namespace comlib

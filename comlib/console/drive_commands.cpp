// The drive commands: storage (internal or external storage), drive (the working drive, where
// recordings go) and rescandisk.

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "comlib/files/file_manage.hpp"
#include "platform/text/format.hpp"

namespace comlib {
namespace {
constexpr std::int64_t kLastWorkingDrive = 24;    // Y:
constexpr std::uint32_t kLastInternalDrive = TM_DRIVE_D;
}  // namespace

void cmd_storage(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (in.form == ArgumentForm::read) {
        s.lines.status(s.state.settings.get(&_TmSettingBlock_t::Storage) == 1 ? u"Storage is External"
                                                                               : u"Storage is Internal");
        return;
    }
    if (in.form == ArgumentForm::usage || (in.value != 0 && in.value != 1)) {
        s.lines.usage(u"Usage(read) : storage", u"Usage(write) : storage 0/1(Internal/External Storage)");
        return;
    }
    s.state.settings.set(&_TmSettingBlock_t::Storage, static_cast<std::uint32_t>(in.value));
    if (in.value == 0) {
        // A new drive check forgets the operator's name: it named a file on the old drive.
        s.recorder.set_name_override({}, {});
        s.drives.check_drive(TM_DRIVE_D);
        s.lines.status(u"Storage is Internal");
        return;
    }
    CTmFileManage& catalogue = *s.env.catalogue;
    catalogue.refresh_drive_list();
    bool external = false;
    for (const std::uint32_t drive : catalogue.drive_list()) {
        s.link.to_host(TM_CMD_STORAGE, TM_RW_DRIVE, sizeof drive, &drive);
        external = external || drive > kLastInternalDrive;
    }
    s.lines.status(u"Storage is External");
    if (!external) {
        s.link.error_report(status::kNoStorage);
        s.link.to_host(TM_CMD_STORAGE, TM_RW_DRIVE_NONE);
    }
}

void cmd_drive(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (in.form == ArgumentForm::read) {
        const std::uint32_t drive = s.state.settings.get(&_TmSettingBlock_t::DriveIndex);
        s.lines.status(platform::format(u"drive : %c:\\", static_cast<char16_t>(u'A' + drive % 26)));
        return;
    }
    if (in.form == ArgumentForm::usage || in.value < 0 || in.value > kLastWorkingDrive) {
        s.lines.usage(u"Usage(read) : drive", u"Usage(write) : drive 0/1/2/3/4...(A/B/C/D...)");
        return;
    }
    const auto drive = static_cast<std::uint32_t>(in.value);
    s.state.settings.set(&_TmSettingBlock_t::DriveIndex, drive);
    s.recorder.set_name_override({}, {});  // it named a file on the old drive
    s.drives.check_drive(drive);
    s.lines.status(u"drive:Ok");
}

void cmd_rescandisk(const Command& c) {
    Services& s = c.s;
    // At most the command's time limit: the console waits for the rescan to finish.
    s.lines.status(s.monitor.rescan() == DriveMonitor::Rescan::failed ? u"Rescan disk:Fail" : u"Rescan disk:Ok");
}

}  // namespace comlib

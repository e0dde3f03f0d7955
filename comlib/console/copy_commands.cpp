// The copy commands: copydstdrive (where copies go), copysrcfile (a recording to copy; the copy
// worker takes it in turn) and copycancle. Copy failures are the worker's to report.

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "platform/fs/drive_table.hpp"

namespace comlib {
namespace {
constexpr std::int64_t kFirstCopyDrive = TM_DRIVE_D;
constexpr std::int64_t kLastCopyDrive = 24;  // Y:
}  // namespace

void cmd_copydstdrive(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (in.form != ArgumentForm::write || in.value < kFirstCopyDrive || in.value > kLastCopyDrive) {
        s.lines.status(u"Usage(write) : copydstdrive 0/1/2/3/4...(A/B/C/D...)");
        return;
    }
    const auto drive = static_cast<unsigned>(in.value);
    s.copier.set_destination_drive(drive);
    s.lines.status(u"copydstdrive:Ok");
    std::uint32_t free_mib = 0;  // a drive whose space cannot be read shows none
    if (auto space = s.env.drives->space(static_cast<char16_t>(u'A' + drive)); space.ok()) {
        free_mib = static_cast<std::uint32_t>(std::min<std::uint64_t>(space->free_bytes >> 20, UINT32_MAX));
    }
    s.link.to_host(TM_CMD_COPYDSTDRIVE, TM_RW_ACK, sizeof free_mib, &free_mib);
}

void cmd_copysrcfile(const Command& c) {
    Services& s = c.s;
    const std::u16string path = file_argument(c.line, c.word_end);
    if (path.empty()) {
        s.lines.status(u"copysrcfile:None");
        return;
    }
    s.copier.add({path, static_cast<_TmDriveLetterType_e>(s.copier.destination_drive())});
    s.lines.status(u"copysrcfile:Ok");
    s.copier.begin();
}

void cmd_copycancle(const Command& c) {
    c.s.copier.cancel();
    c.s.lines.status(u"copycancle:Ok");
}

}  // namespace comlib

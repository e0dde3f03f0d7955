// delete and drives: removing a file on the instrument's drives, and listing the drives.

#include <string>

#include "platform/text/utf.hpp"
#include "tools/remote/session.hpp"

namespace tamrel::remote {
namespace {

using platform::Status;

// The parent (tag) of a folder request that asks for the drives instead of a folder's
// sub-folders; the request's path must not be empty but is not read.
constexpr std::int32_t kDriveListParent = -65'536;  // 0xFFFF0000
constexpr std::u16string_view kDriveListPath = u"X";

}  // namespace

int Session::delete_file(const std::string& path) {
    PacketBuffer packet;
    const std::size_t size = encode_text(TM_CMD_DELETEFILE, 0, platform::from_utf8(path), packet);
    if (size == 0) return usage("delete: the path is too long for one packet");
    if (int rc = connect(); rc != kExitOk) return rc;
    link_.start_keep_alive();
    int rc = kExitOk;
    if (Status s = link_.send(packet, size); !s) {
        rc = fail("send: " + s.describe());
    } else if (auto answer = wait_answer({TM_CMD_DELETEFILE}, timeout_deadline()); !answer) {
        rc = fail("delete " + path + ": " + answer.status().describe());
    } else if (answer->kind == TM_RW_ACK) {
        line("deleted");
    } else {
        line("not deleted");
        rc = kExitNoAnswer;
    }
    const int closing = disconnect();
    return rc != kExitOk ? rc : closing;
}

// One line per drive, "drive E:\" from the root the drive's folder record holds.
int Session::drives() {
    PacketBuffer packet;
    const std::size_t size = encode_folder_request(TM_CMD_FOLDERLIST, kDriveListParent, kDriveListPath, packet);
    if (int rc = connect(); rc != kExitOk) return rc;
    const int rc = follow_listing(packet, size, TM_CMD_FOLDERLIST, "drives", [this](const Packet& p) {
        if (p.cmd == TM_CMD_FOLDERLIST && p.kind == TM_RW_LIST_ITEM && p.payload.size() >= kFolderRecordSize) {
            line("drive " + platform::to_utf8(read_text(p, 4, kFolderPathUnits)));
        } else {
            print(p);
        }
    });
    const int closing = disconnect();
    return rc != kExitOk ? rc : closing;
}

}  // namespace tamrel::remote

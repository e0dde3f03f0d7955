// Fuzz target: boarddiag's command lines on a simulated board: the keys of the input go into the
// 70-character line as the shell takes them, and every line end runs the line. Commands that
// wait on the board's processor, fill the board's memory, touch files or end the program (dsp,
// clear, f-open, f-create, f-close, txf-close, x) are left out; the register commands, the GPS
// and GPO commands, reset, prompt and help run.

#include <array>
#include <cstdio>
#include <string_view>

#include "boarddiag/board/alt_pcie_qsys_simple_lib.hpp"
#include "boarddiag/board/device_find.hpp"
#include "boarddiag/shell/command_line.hpp"
#include "boarddiag/shell/command_word.hpp"
#include "boarddiag/shell/commands.hpp"
#include "boarddiag/shell/shell_state.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

constexpr std::array<std::string_view, 7> kLeftOut = {"dsp", "clear", "f-open", "f-create", "f-close",
                                                      "txf-close", "x"};

struct Board {
    Board() {
        // What the commands print is of no interest here and would bury libFuzzer's report.
        if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
        if (ALT_PCIE_QSYS_SIMPLE_LibraryInit() != WD_STATUS_SUCCESS) std::abort();
        WD_PCI_SLOT slot{};
        if (DeviceFind(&slot) == 0) std::abort();
        boarddiag::shell_state().board = DeviceOpen(&slot);
        if (boarddiag::shell_state().board == nullptr) std::abort();
    }
};

void run(const boarddiag::CommandLine& line) {
    const std::string_view word = boarddiag::split_command(std::string_view(line.text(), line.length())).word;
    for (const std::string_view name : kLeftOut) {
        if (word == name) return;
    }
    DiagExecuteCommand(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Board board;
    boarddiag::CommandLine line;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' || data[i] == '\r') {
            line.terminate();
            run(line);
            line.clear();
        } else if (data[i] >= 0x20 && data[i] < 0x7F) {  // the keys the shell puts on the line
            line.append(static_cast<char>(data[i]));
        }
    }
    line.terminate();
    run(line);
    return 0;
}

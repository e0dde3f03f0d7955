// The remote client's output: one line per packet, one summary line per raw-data transfer, GPS
// sentences with their decoded fix.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/remote/printer.hpp"

namespace {

using namespace tamrel::remote;

std::vector<std::uint8_t> datagram(std::uint32_t cmd, std::uint32_t kind, std::size_t payload) {
    PacketBuffer buffer{};
    const std::vector<std::uint8_t> bytes(payload, 7);
    const std::size_t size = encode_packet(cmd, kind, bytes, buffer);
    return {buffer.begin(), buffer.begin() + static_cast<long>(size)};
}

// A packet whose payload is `text` as UTF-16LE, as the instrument sends its texts.
std::vector<std::uint8_t> text_datagram(std::uint32_t cmd, std::uint32_t kind, const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (const char c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    PacketBuffer buffer{};
    const std::size_t size = encode_packet(cmd, kind, bytes, buffer);
    return {buffer.begin(), buffer.begin() + static_cast<long>(size)};
}

TEST(RemotePrinter, PrintsEachGpsSentenceWithItsDecodedFix) {
    const std::string seoul = "$GPRMC,214507.00,A,3733.9921,N,12658.67814,E,0.0,0.0,131226,,,A*6D";
    const std::string bad_sum = "$GPRMC,214507.00,A,3733.9921,N,12658.67814,E,0.0,0.0,131226,,,A*6E";
    const std::string rio = "$GPRMC,093000.250,A,2254.41082,S,04310.37382,W,12.35,270.0,290224,,,D*63";
    std::vector<std::uint8_t> cut = text_datagram(14, 142, seoul + "\r\n");
    cut.resize(cut.size() - 20);  // the last 8 characters and the line end did not arrive
    const std::vector<std::vector<std::uint8_t>> received = {
        text_datagram(14, 142, ""),              // no sentence arrived yet
        text_datagram(14, 142, seoul + "\r\n"),  // live, as the receiver sent it
        text_datagram(14, 142, bad_sum + "\r\n"),
        text_datagram(14, 144, rio),             // from a recording's log, without line end
        cut,
    };
    std::ostringstream out;
    PacketPrinter printer(out);
    for (const auto& d : received) {
        const auto packet = decode_packet(d);
        ASSERT_TRUE(packet);
        printer.print(*packet);
    }
    EXPECT_EQ(out.str(),
              "[14/142] gps\n"
              "[14/142] gps 2026-12-13 21:45:07 UTC lat 37.566535 lon 126.977969 speed 0.0 kn (valid) " + seoul + "\n"
              "[14/142] gps " + bad_sum + " (not decoded: bad checksum)\n"
              "[14/144] log gps 2024-02-29 09:30:00 UTC lat -22.906847 lon -43.172897 speed 12.4 kn (valid) " + rio +
                  "\n"
              "[14/142] gps " + seoul.substr(0, seoul.size() - 8) + " (not decoded: cut short) (116 of 136 bytes)\n");
}

TEST(RemotePrinter, SummarisesEachRawTransferInOneLine) {
    const std::vector<std::vector<std::uint8_t>> received = {
        datagram(3, 5, 1000), datagram(3, 6, 1000), datagram(3, 7, 500),  // one transfer
        datagram(3, 5, 1000),                                               // the next one
        datagram(13, 138, 0),                                               // ends it
        datagram(4, 5, 1000), datagram(4, 6, 10),                           // ended by flush
    };
    std::ostringstream out;
    {
        PacketPrinter printer(out);
        for (const auto& d : received) {
            const auto packet = decode_packet(d);
            ASSERT_TRUE(packet);
            printer.print(*packet);
        }
        printer.line("done");
        printer.print(*decode_packet(received[0]));
    }  // the destructor writes what is pending
    EXPECT_EQ(out.str(),
              "[3/raw] raw data, 3 chunks, 2500 bytes\n"
              "[3/raw] raw data, 1 chunks, 1000 bytes\n"
              "[13/138] gain \n"
              "[4/raw] raw data, 2 chunks, 1010 bytes\n"
              "done\n"
              "[3/raw] raw data, 1 chunks, 1000 bytes\n");
}

}  // namespace

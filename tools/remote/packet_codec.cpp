/*
 * Builds outgoing packets in a caller's PacketBuffer and reads incoming ones without copying. Each
 * encoder calls begin_packet, which refuses an oversized payload before writing and then writes
 * the five little-endian header words; the encoder then fills the payload. A return of 0 means
 * nothing usable was written. decode_packet keeps a view into the datagram, so a Packet stays
 * usable only while those bytes live, and every read_ function bounds its field by the bytes that
 * arrived.
 */
#include "tools/remote/packet_codec.hpp"

#include <algorithm>
#include <cstring>

namespace tamrel::remote {
namespace {

// Least significant byte first, byte by byte: 0x11223344 is stored as 44 33 22 11, whatever the
// alignment or host byte order.
void put_u32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Inverse of put_u32: starts at the most significant byte, at[3], and shifts each lower byte in
// beneath it.
std::uint32_t get_u32(const std::uint8_t* at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

// Header and room for `payload_size` bytes; the payload's start, or nullptr when it cannot fit.
std::uint8_t* begin_packet(std::uint32_t cmd, std::uint32_t kind, std::size_t payload_size, PacketBuffer& out) {
    // Checked before any write, so a refused packet leaves out unchanged.
    if (payload_size > TM_PACKET_MAX_CMD_DATA) return nullptr;
    put_u32(out.data(), TM_PACKET_MAGIC);
    put_u32(out.data() + 4, cmd);
    put_u32(out.data() + 8, kind);
    put_u32(out.data() + 12, static_cast<std::uint32_t>(payload_size));
    put_u32(out.data() + 16, 0);  // the device fills in the true source address
    return out.data() + TM_PACKET_HEADER_SIZE;
}

}  // namespace

std::size_t encode_packet(std::uint32_t cmd, std::uint32_t kind, std::span<const std::uint8_t> payload,
                          PacketBuffer& out) {
    std::uint8_t* data = begin_packet(cmd, kind, payload.size(), out);
    if (data == nullptr) return 0;
    // Skipped for an empty payload, whose data() may be null; memcpy needs valid pointers even for
    // zero bytes.
    if (!payload.empty()) std::memcpy(data, payload.data(), payload.size());
    return TM_PACKET_HEADER_SIZE + payload.size();
}

std::size_t encode_bare(std::uint32_t cmd, std::uint32_t kind, PacketBuffer& out) {
    return encode_packet(cmd, kind, {}, out);
}

std::size_t encode_i32(std::uint32_t cmd, std::uint32_t kind, std::int32_t value, PacketBuffer& out) {
    std::uint8_t bytes[4];
    // Stored as its two's-complement bits: -1 becomes FF FF FF FF.
    put_u32(bytes, static_cast<std::uint32_t>(value));
    return encode_packet(cmd, kind, bytes, out);
}

std::size_t encode_u16(std::uint32_t cmd, std::uint32_t kind, std::uint16_t value, PacketBuffer& out) {
    // Low byte first: 50507 (0xC54B) becomes 4B C5.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
    return encode_packet(cmd, kind, bytes, out);
}

std::size_t encode_text(std::uint32_t cmd, std::uint32_t kind, std::u16string_view text, PacketBuffer& out) {
    // The size includes the NUL unit: "AB" takes 6 bytes, 41 00 42 00 00 00, and empty text takes
    // 2.
    const std::size_t size = (text.size() + 1) * 2;
    std::uint8_t* data = begin_packet(cmd, kind, size, out);
    if (data == nullptr) return 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        data[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        data[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    data[size - 2] = 0;
    data[size - 1] = 0;
    return TM_PACKET_HEADER_SIZE + size;
}

std::size_t encode_folder_request(std::uint32_t cmd, std::int32_t parent, std::u16string_view path,
                                  PacketBuffer& out) {
    // Allows at most 259 units, so at least one zero unit follows the path within its 260-unit
    // field.
    if (path.size() >= kFolderPathUnits) return 0;
    std::uint8_t* data = begin_packet(cmd, 0, kFolderRecordSize, out);
    if (data == nullptr) return 0;
    // Zeroing the whole record first supplies both the terminator and the padding after the path;
    // kind is always 0 here.
    std::memset(data, 0, kFolderRecordSize);
    put_u32(data, static_cast<std::uint32_t>(parent));
    for (std::size_t i = 0; i < path.size(); ++i) {
        data[4 + 2 * i] = static_cast<std::uint8_t>(path[i] & 0xFF);
        data[4 + 2 * i + 1] = static_cast<std::uint8_t>(path[i] >> 8);
    }
    return TM_PACKET_HEADER_SIZE + kFolderRecordSize;
}

std::optional<Packet> decode_packet(std::span<const std::uint8_t> datagram) {
    if (datagram.size() < TM_PACKET_HEADER_SIZE) return std::nullopt;
    // Nothing past the magic is validated; cmd, kind and length are taken as they come.
    if (get_u32(datagram.data()) != TM_PACKET_MAGIC) return std::nullopt;
    Packet packet;
    packet.cmd = get_u32(datagram.data() + 4);
    packet.kind = get_u32(datagram.data() + 8);
    packet.length = get_u32(datagram.data() + 12);
    const std::size_t arrived = datagram.size() - TM_PACKET_HEADER_SIZE;
    // Limited by both counts: a header length of 40 with 30 bytes arrived gives 30 payload bytes
    // and truncated() true, while bytes beyond the stated length are dropped.
    packet.payload = datagram.subspan(TM_PACKET_HEADER_SIZE, std::min<std::size_t>(arrived, packet.length));
    return packet;
}

std::optional<std::uint32_t> read_u32(const Packet& packet, std::size_t offset) {
    // Compares before subtracting so offset + 4 cannot wrap: with 6 payload bytes, offset 3 leaves
    // 3 bytes and fails, while offset 2 reads bytes 2..5.
    if (offset > packet.payload.size() || packet.payload.size() - offset < 4) return std::nullopt;
    return get_u32(packet.payload.data() + offset);
}

std::optional<std::uint64_t> read_u64(const Packet& packet, std::size_t offset) {
    const auto low = read_u32(packet, offset);
    // Low word first; the guard keeps offset + 4 from wrapping past SIZE_MAX.
    const auto high = offset <= SIZE_MAX - 4 ? read_u32(packet, offset + 4) : std::nullopt;
    if (!low || !high) return std::nullopt;
    return (std::uint64_t{*high} << 32) | *low;
}

bool is_error_report(const Packet& packet) {
    return packet.cmd == TM_CMD_ERROR_REPORT && packet.kind == TM_RW_VALUE;
}

bool is_run_losses(const Packet& packet) { return packet.cmd == TM_CMD_RUN_LOSSES && packet.kind == TM_RW_NOTIFY; }

std::optional<RunLossesNotice> read_run_losses(const Packet& packet) {
    // The dereferences below depend on this size check; the last field, blocks, spans bytes
    // 32..39.
    if (!is_run_losses(packet) || packet.payload.size() < TM_RUN_LOSSES_SIZE) return std::nullopt;
    RunLossesNotice notice;
    notice.kind = *read_u32(packet, 0);
    notice.run = *read_u32(packet, 4);
    notice.fifo_overflows = *read_u64(packet, 8);
    notice.queue_full_blocks = *read_u64(packet, 16);
    notice.play_underruns = *read_u64(packet, 24);
    notice.blocks = *read_u64(packet, 32);
    return notice;
}

std::optional<std::int32_t> read_i32(const Packet& packet, std::size_t offset) {
    const auto value = read_u32(packet, offset);
    if (!value) return std::nullopt;
    // Reinterprets the bits: 0xFFFFFFFF reads as -1.
    return static_cast<std::int32_t>(*value);
}

std::optional<std::int16_t> read_i16(const Packet& packet, std::size_t offset) {
    if (offset > packet.payload.size() || packet.payload.size() - offset < 2) return std::nullopt;
    const auto* at = packet.payload.data() + offset;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
}

std::u16string read_text(const Packet& packet, std::size_t offset, std::size_t max_units) {
    std::u16string text;
    if (offset >= packet.payload.size()) return text;
    // Integer division drops an odd last byte: 7 bytes after offset give 3 units, which max_units
    // may cap further.
    const std::size_t units = std::min((packet.payload.size() - offset) / 2, max_units);
    for (std::size_t i = 0; i < units; ++i) {
        const auto* at = packet.payload.data() + offset + 2 * i;
        const auto unit = static_cast<char16_t>(at[0] | (at[1] << 8));
        // Stops at the first NUL; units after it are not read.
        if (unit == u'\0') break;
        text.push_back(unit);
    }
    return text;
}

}  // namespace tamrel::remote

#pragma once
// An instrument played by a test on the device port, for tamrel-remote run as a process: it
// acknowledges connect (at the port the connect names) and disconnect, and hands every other
// packet, keep-alives included, to the test's script on its own thread; the script answers with
// send(), which goes to the host port. Every packet but the keep-alives is kept, in order of
// arrival. An instrument made already connected sends to the given host port from the start, as
// one whose connection was made earlier (or at its console) does.
//
// Thread-safety: the script runs on the instrument's thread; received() and the other readers
// may be called from the test's thread at any time.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "comlib/core/ports.hpp"
#include "platform/net/ipv4_address.hpp"
#include "platform/net/udp_socket.hpp"
#include "tools/remote/packet_codec.hpp"

namespace tamrel::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes u32_bytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

struct Received {
    std::uint32_t cmd = 0;
    std::uint32_t kind = 0;
    Bytes payload;
};

class ScriptedInstrument {
public:
    using Script = std::function<void(ScriptedInstrument&, const Received&)>;

    // `connected_port`: the host port of a connection made before the test; none until a
    // connect names one.
    ScriptedInstrument(int offset, Script script, std::optional<std::uint16_t> connected_port = std::nullopt)
        : script_(std::move(script)), host_port_(connected_port.value_or(0)) {
        EXPECT_TRUE(socket_.open().ok());
        const auto port = static_cast<std::uint16_t>(comlib::kDevicePort + offset);
        EXPECT_TRUE(socket_.bind("127.0.0.1", port).ok());
        thread_ = std::thread([this] { run(); });
    }
    ScriptedInstrument(const ScriptedInstrument&) = delete;
    ScriptedInstrument& operator=(const ScriptedInstrument&) = delete;
    ~ScriptedInstrument() {
        stop_ = true;
        socket_.close();
        thread_.join();
    }

    void send(std::uint32_t cmd, std::uint32_t kind, const Bytes& payload = {}) {
        tamrel::remote::PacketBuffer packet{};
        const std::size_t size = tamrel::remote::encode_packet(cmd, kind, payload, packet);
        EXPECT_NE(size, 0U) << "a payload of " << payload.size() << " bytes does not fit a command packet";
        EXPECT_TRUE(socket_.send_to(loopback(), host_port_, packet.data(), size).ok());
    }
    void send_u32(std::uint32_t cmd, std::uint32_t kind, std::uint32_t value) { send(cmd, kind, u32_bytes(value)); }
    // Raw-data chunk `number` (kind 5 + number), up to 1,024 bytes: one more than a command
    // packet may carry, so the header is written here.
    void send_chunk(std::uint32_t cmd, std::uint32_t number, const Bytes& data) {
        Bytes packet;
        const auto length = static_cast<std::uint32_t>(data.size());
        for (const std::uint32_t v : {TM_PACKET_MAGIC, cmd, TM_RW_RAW_FIRST + number, length, 0U}) {
            const Bytes field = u32_bytes(v);
            packet.insert(packet.end(), field.begin(), field.end());
        }
        packet.insert(packet.end(), data.begin(), data.end());
        EXPECT_LE(data.size(), TM_PACKET_MAX_SEND_DATA);
        EXPECT_TRUE(socket_.send_to(loopback(), host_port_, packet.data(), packet.size()).ok());
    }

    std::vector<Received> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::vector<std::uint32_t> commands() const {
        std::vector<std::uint32_t> ids;
        for (const Received& r : received()) ids.push_back(r.cmd);
        return ids;
    }
    std::optional<Bytes> payload_of(std::uint32_t cmd) const {
        for (const Received& r : received()) {
            if (r.cmd == cmd) return r.payload;
        }
        return std::nullopt;
    }

private:
    static std::uint32_t loopback() { return platform::parse_ipv4("127.0.0.1").value(); }

    void run() {
        std::array<std::uint8_t, 2048> buffer{};
        while (!stop_) {
            auto got = socket_.receive(buffer.data(), buffer.size(), 100);
            if (!got) {
                if (got.status().code() == platform::Errc::timeout) continue;
                return;
            }
            const auto packet = tamrel::remote::decode_packet(std::span<const std::uint8_t>(buffer.data(), got->size));
            if (!packet) continue;
            const Received r{packet->cmd, packet->kind, Bytes(packet->payload.begin(), packet->payload.end())};
            if (r.cmd != TM_CMD_KEEP_ALIVE) {
                std::lock_guard lock(mutex_);
                received_.push_back(r);
            }
            if (r.cmd == TM_CMD_CONNECT && r.payload.size() >= 2) {
                host_port_ = static_cast<std::uint16_t>(r.payload[0] | (r.payload[1] << 8));
                send(TM_CMD_CONNECT, TM_RW_ACK);
            } else if (r.cmd == TM_CMD_DISCONNECT) {
                send(TM_CMD_DISCONNECT, TM_RW_ACK);
            } else {
                script_(*this, r);
            }
        }
    }

    Script script_;
    platform::UdpSocket socket_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint16_t> host_port_{0};
    mutable std::mutex mutex_;
    std::vector<Received> received_;  // guarded by mutex_
    std::thread thread_;              // last: started once everything above is built
};

}  // namespace tamrel::test

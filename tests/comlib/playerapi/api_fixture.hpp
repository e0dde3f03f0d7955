#pragma once
// A session whose player-remote API socket is open and whose host port listens, for asking the
// API's processors and reading their replies. The session's threads do not run unless a test
// opens the device, so queued lines stay on the queue for the test to read.

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "comlib/core/ports.hpp"
#include "comlib/files/project_lines.hpp"
#include "platform/fs/text_file_writer.hpp"
#include "tests/comlib/session_fixture.hpp"

struct ApiReply {
    std::uint32_t command = 0;
    std::uint32_t length = 0;
    std::u16string text;
};

// One API datagram: magic, command, length (of the text), the text as UTF-16LE, and a NUL
// unless `terminated` is false.
inline std::vector<std::uint8_t> api_datagram(std::u16string_view text, std::uint32_t command = 0,
                                              bool terminated = true) {
    const std::uint32_t header[3] = {0x057B50B7, command, static_cast<std::uint32_t>(text.size() * 2)};
    std::vector<std::uint8_t> bytes(sizeof header + text.size() * 2 + (terminated ? 2 : 0), 0);
    std::memcpy(bytes.data(), header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, text.data(), text.size() * 2);
    return bytes;
}

// The next API datagram on `socket` within `limit`; datagrams of other protocols are skipped
// (and counted in `skipped` when given).
inline std::optional<ApiReply> receive_api(platform::UdpSocket& socket,
                                           std::chrono::milliseconds limit = std::chrono::seconds(10),
                                           std::size_t* skipped = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::uint8_t buffer[4096];
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto got = socket.receive(buffer, sizeof buffer, static_cast<int>(std::max<long>(1, left.count())));
        if (!got.ok()) continue;
        std::uint32_t header[3] = {};
        if (got->size >= sizeof header) std::memcpy(header, buffer, sizeof header);
        if (header[0] != 0x057B50B7) {
            if (skipped != nullptr) ++*skipped;
            continue;
        }
        ApiReply reply{header[1], header[2], {}};
        const std::size_t bytes = std::min<std::size_t>(header[2], got->size - sizeof header);
        reply.text.resize(bytes / 2);
        std::memcpy(reply.text.data(), buffer + sizeof header, reply.text.size() * 2);
        return reply;
    }
    return std::nullopt;
}

class PlayerApiTest : public SessionTest {
protected:
    static constexpr std::uint32_t kLoopback = 0x0100007FU;  // 127.0.0.1, network byte order

    void SetUp() override {
        SessionTest::SetUp();
        std::filesystem::create_directories(root_ / "D/TamrelData/Record");
        ASSERT_EQ(session_->CreateUDP_Socket_SupportAPI(), 0);
        host_ = listen_on(comlib::kHostPort);
        parts().queue.clear();
    }

    comlib::SessionParts& parts() { return comlib::parts_of(*session_); }

    // The generation the settings block states; the processors are asked directly.
    void use_generation(bool second) {
        second_ = second;
        set(&_TmSettingBlock_t::Generation, second ? 2U : 0U);
    }
    template <typename T, typename V>
    void set(T _TmSettingBlock_t::*field, V value) {
        parts().state.settings.set(field, static_cast<T>(value));
    }

    // The reply's result to `request`: the text after the request and its blank.
    std::string ask(const std::u16string& request) {
        if (second_) {
            session_->Tm2APICmd_Process(request, kLoopback, TM_PLAYER_REMOTE_CMD_TEXT);
        } else {
            session_->TmAPICmd_Process(request, kLoopback, TM_PLAYER_REMOTE_CMD_TEXT);
        }
        const std::optional<ApiReply> reply = receive_api(*host_);
        if (!reply) return "<no reply>";
        EXPECT_EQ(reply->command, 0U);
        EXPECT_EQ(reply->length, reply->text.size() * 2);
        if (!reply->text.starts_with(request + u" ")) return "<reply to another request: " + platform::to_utf8(reply->text) + ">";
        return platform::to_utf8(reply->text.substr(request.size() + 1));
    }

    // The lines queued so far, taken off the queue.
    std::vector<std::string> queued() {
        std::vector<std::string> lines;
        while (auto line = parts().queue.take(std::chrono::milliseconds(0))) lines.push_back(platform::to_utf8(*line));
        return lines;
    }

    // A recording "NAME.wpj" with "NAME.iqw" in D:\TamrelData\Record: `seconds` seconds at
    // 1,000,000 samples/s and one gain line per second (`gains`, dB as written; "0.0" when short).
    std::u16string write_recording(const std::string& name, std::uint32_t seconds,
                                   const std::vector<std::u16string>& gains = {}) {
        const std::filesystem::path folder = root_ / "D/TamrelData/Record";
        std::filesystem::resize_file(create_file(folder / (name + ".iqw")), std::uintmax_t{seconds} * 4'000'000);
        std::u16string text = project_header_line(platform::from_utf8(name + ".iqw"), 1'000'000, second_,
                                                          474'000'000, 0);
        for (std::uint32_t s = 0; s < seconds; ++s) {
            text += u"$GAIN," + (s < gains.size() ? gains[s] : u"0.0") + u",POWER,-30.0,,,TIME," +
                    platform::from_utf8(std::to_string(s + 1)) + u"\r\n";
        }
        auto writer = platform::TextFileWriter::open((folder / (name + ".wpj")).string());
        EXPECT_TRUE(writer.ok());
        if (writer.ok()) {
            EXPECT_TRUE(writer->write(text));
            EXPECT_TRUE(writer->close());
        }
        return u"D:\\TamrelData\\Record\\" + platform::from_utf8(name + ".wpj");
    }

    static std::filesystem::path create_file(const std::filesystem::path& path) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file != nullptr) std::fclose(file);
        return path;
    }

    bool second_ = false;
    std::unique_ptr<platform::UdpSocket> host_;
};

// A request, the reply's result, and the console lines it queued.
struct RequestCase {
    std::u16string request;
    std::string result;
    std::vector<std::string> lines = {};
};

#define EXPECT_REQUESTS(...)                                                          \
    for (const RequestCase& c : std::initializer_list<RequestCase>{__VA_ARGS__}) {   \
        EXPECT_EQ(ask(c.request), c.result) << platform::to_utf8(c.request);        \
        EXPECT_EQ(queued(), c.lines) << platform::to_utf8(c.request);               \
    }

// tamrel-player against a fake instrument on loopback: a thread that receives the API's requests
// on port 50504 + offset and answers as a script says, from either instrument port, to the
// instrument's host port (or to P after "connect P"). The program runs in-process through
// run_player with string streams for its input and output.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/ipv4_address.hpp"
#include "platform/net/udp_socket.hpp"
#include "platform/text/utf.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/port_offset.hpp"
#include "tools/player/client.hpp"
#include "tools/player/run.hpp"

namespace {

using namespace tamrel::player;
using Bytes = std::vector<std::uint8_t>;
using platform::Errc;

// The value parse checks at the start of each request and reply() puts at the start of each reply.
// A request with any other value there keeps only its raw bytes.
constexpr std::uint32_t kMagic = 0x057B50B7;
// Long enough for the sanitizer builds; a wait that is answered ends at the answer.
constexpr int kPatientMs = 20'000;
// For requests that are meant to stay unanswered.
constexpr int kShortMs = 100;

// Lays out magic, command and length as 32-bit little-endian words, then each UTF-16 unit low byte
// first. length is taken as given, not from text, so a test can make it disagree with the payload.
// For example, two units with length 4 give 12 + 4 = 16 bytes.
Bytes api_datagram(std::uint32_t magic, std::uint32_t command, std::uint32_t length, std::u16string_view text) {
    Bytes b;
    for (const std::uint32_t v : {magic, command, length}) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    for (const char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c & 0xFF));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return b;
}

// A well-formed reply: length counts the text's bytes, two per unit, and no NUL follows. u"Invalid
// Cmd" has 11 units and gets length 22.
Bytes reply(std::u16string_view text, std::uint32_t command = 0) {
    return api_datagram(kMagic, command, static_cast<std::uint32_t>(2 * text.size()), text);
}

// A request as the fake instrument received it.
struct Request {
    // The whole datagram as received, kept even when it is too short or has another magic, so
    // tests can check its size.
    Bytes bytes;
    std::uint32_t command = 0;
    std::uint32_t length = 0;
    std::u16string text;  // up to the NUL
    // True only if a zero unit was found inside the datagram.
    bool nul_terminated = false;
};

// Where a datagram of the fake leaves from.
enum class From { api_port, main_port, stranger_port, stranger_address };

// One datagram for the fake to send, and the socket it must leave from.
struct Send {
    From from;
    Bytes bytes;
};

using Script = std::function<std::vector<Send>(const std::u16string& request)>;

// The usual instrument: "REQUEST Received" from the API port for every request.
std::vector<Send> received(const std::u16string& request) { return {{From::api_port, reply(request + u" Received")}}; }

class FakeInstrument {
public:
    // Ports are the tool's constants plus offset, matching what run() passes as --port-offset.
    // reply_port_ starts at the host port the client listens on by default.
    FakeInstrument(int offset, Script script)
        : script_(std::move(script)), reply_port_(static_cast<std::uint16_t>(kHostPort + offset)) {
        // ok_ needs the API and main ports at the offset and an ephemeral stranger port. The
        // thread starts only when all of them are bound, so a failed fake never serves.
        ok_ = bind(api_, "127.0.0.1", static_cast<std::uint16_t>(kApiPort + offset)) &&
              bind(main_, "127.0.0.1", static_cast<std::uint16_t>(kMainPort + offset)) &&
              bind(stranger_port_, "127.0.0.1", 0);
        // The whole of 127/8 is loopback on Linux; where another address cannot be bound, that
        // one datagram is left out.
        has_stranger_address_ = bind(stranger_address_, "127.0.0.2", 0);
        // Started last, after every socket and field serve reads is set.
        if (ok_) thread_ = std::thread([this] { serve(); });
    }
    FakeInstrument(const FakeInstrument&) = delete;
    FakeInstrument& operator=(const FakeInstrument&) = delete;
    // Closing the API socket makes the receive the thread waits in fail, so serve returns and join
    // can finish. Joining first would wait forever.
    ~FakeInstrument() {
        api_.close();  // ends the receive the thread waits in
        if (thread_.joinable()) thread_.join();
    }

    bool ok() const { return ok_; }
    bool has_stranger_address() const { return has_stranger_address_; }
    // Returns a copy taken under the lock, because the serving thread keeps appending.
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Gives what tamrel::test::eventually returns while it polls until at least count requests are
    // recorded.
    bool wait_requests(std::size_t count) const {
        return tamrel::test::eventually([&] { return requests().size() >= count; });
    }
    std::vector<std::u16string> texts() const {
        std::vector<std::u16string> out;
        for (const Request& r : requests()) out.push_back(r.text);
        return out;
    }

private:
    // Opens the socket and binds it; false if either step fails.
    static bool bind(platform::UdpSocket& socket, const char* address, std::uint16_t port) {
        return socket.open().ok() && socket.bind(address, port).ok();
    }

    void serve() {
        Bytes buffer(platform::UdpSocket::kMaxDatagram);
        while (true) {
            auto got = api_.receive(buffer.data(), buffer.size());
            if (!got) return;  // closed
            // Only the got->size bytes received are parsed, not the whole buffer.
            Request request = parse(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(got->size)));
            {
                // The request is recorded before any reply is sent, so once a client has its
                // answer, the request is already in requests().
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            // As the instrument does: a connect moves the replies, its own reply included.
            const std::u16string_view text = request.text;
            // A "connect P" request moves reply_port_ to P before the script's replies are sent,
            // so this request's own reply already goes to P. substr(8) skips the eight characters
            // of "connect ". Only the lower-case form is matched.
            if (text.starts_with(u"connect ")) {
                reply_port_ = static_cast<std::uint16_t>(std::stoi(platform::to_utf8(text.substr(8))));
            }
            for (const Send& send : script_(request.text)) {
                platform::UdpSocket& socket = send.from == From::api_port         ? api_
                                              : send.from == From::main_port      ? main_
                                              : send.from == From::stranger_port  ? stranger_port_
                                                                                  : stranger_address_;
                if (send.from == From::stranger_address && !has_stranger_address_) continue;
                // A failed send shows as a missing reply in the test.
                (void)socket.send_to(got->address_be, reply_port_, send.bytes.data(), send.bytes.size());
            }
        }
    }

    // Decodes a request. When the datagram is under 12 bytes or the magic differs, command, length
    // and text stay empty. Text is read two bytes at a time from byte 12 up to the first NUL unit,
    // and an odd last byte is ignored. The length field does not bound the text.
    static Request parse(const Bytes& bytes) {
        Request r;
        r.bytes = bytes;
        if (bytes.size() < 12) return r;
        auto u32 = [&](std::size_t at) {
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{bytes[at + i]} << (8 * i);
            return v;
        };
        if (u32(0) != kMagic) return r;
        r.command = u32(4);
        r.length = u32(8);
        for (std::size_t at = 12; at + 1 < bytes.size(); at += 2) {
            const auto unit = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
            if (unit == u'\0') {
                r.nul_terminated = true;
                break;
            }
            r.text.push_back(unit);
        }
        return r;
    }

    Script script_;
    platform::UdpSocket api_;
    platform::UdpSocket main_;
    platform::UdpSocket stranger_port_;
    platform::UdpSocket stranger_address_;
    bool ok_ = false;
    bool has_stranger_address_ = false;
    std::uint16_t reply_port_;  // the serving thread's alone
    // mutable so the const accessors can lock it.
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

// Exit status and captured output of one in-process run_player call. status stays -1 until
// run_player returns.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class PlayerClientTest : public ::testing::Test {
protected:
    // pick_port_offset gives 0 when it finds no offset with four free ports, and the test stops
    // there.
    void SetUp() override {
        offset_ = pick_port_offset();
        ASSERT_NE(offset_, 0) << "no four free ports";
    }

    // --port-offset is put first so every run talks to this test's fake. input becomes standard
    // input, and terminal tells run_player to treat it as a terminal, which turns on the prompts.
    Outcome run(std::vector<std::string> args, const std::string& input = "", bool terminal = false) {
        args.insert(args.begin(), {"--port-offset", std::to_string(offset_)});
        std::istringstream in(input);
        std::ostringstream out, err;
        Outcome r;
        r.status = run_player(args, in, out, err, terminal);
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    std::string timeout_arg(int ms) const { return std::to_string(ms); }
    std::uint16_t api_port() const { return static_cast<std::uint16_t>(kApiPort + offset_); }
    std::uint16_t host_port() const { return static_cast<std::uint16_t>(kHostPort + offset_); }
    // Free too (pick_port_offset checked it) and used by no instrument socket.
    std::uint16_t spare_port() const { return static_cast<std::uint16_t>(kSearchPort + offset_); }
    // The exact standard-error line run_player prints when the API port gives no matching reply
    // within ms.
    std::string no_reply(int ms) const {
        return "tamrel-player: no reply from 127.0.0.1:" + std::to_string(api_port()) + " within " +
               std::to_string(ms) + " ms\n";
    }

    int offset_ = 0;
};

// The words are joined with one space, so "get","play_status" and the single argument "get
// play_status" send the same request. "get play_status" has 15 units, so length is 30. A NUL unit
// follows the text outside the length, so the datagram is 12 + 30 + 2 = 44 bytes.
TEST_F(PlayerClientTest, OneShotJoinsTheWordsAndPrintsTheReply) {
    FakeInstrument fake(offset_, [](const std::u16string& request) -> std::vector<Send> {
        return {{From::api_port, reply(request + u" Stop")}};
    });
    ASSERT_TRUE(fake.ok());
    const Outcome split = run({"--timeout", timeout_arg(kPatientMs), "get", "play_status"});
    EXPECT_EQ(split.status, kExitOk) << split.err;
    EXPECT_EQ(split.out, "get play_status Stop\n");
    EXPECT_EQ(split.err, "");
    const Outcome quoted = run({"--timeout", timeout_arg(kPatientMs), "get play_status"});
    EXPECT_EQ(quoted.status, kExitOk) << quoted.err;
    EXPECT_EQ(quoted.out, "get play_status Stop\n");

    ASSERT_TRUE(fake.wait_requests(2));
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2U);
    for (const Request& r : requests) {
        EXPECT_EQ(r.text, u"get play_status");
        EXPECT_EQ(r.command, 0U);
        EXPECT_EQ(r.length, 30U);
        EXPECT_TRUE(r.nul_terminated);
        EXPECT_EQ(r.bytes.size(), 12U + 30U + 2U);
    }
}

// A reply from the main port is taken just like one from the API port.
TEST_F(PlayerClientTest, TakesTheReplyFromTheMainPortToo) {
    FakeInstrument fake(offset_, [](const std::u16string& request) -> std::vector<Send> {
        return {{From::main_port, reply(request + u" 474000000 (hz)")}};
    });
    ASSERT_TRUE(fake.ok());
    const Outcome r = run({"--timeout", timeout_arg(kPatientMs), "get", "freq"});
    EXPECT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(r.out, "get freq 474000000 (hz)\n");
}

TEST_F(PlayerClientTest, PassesOverStaleMalformedAndForeignDatagramsToTheAnswer) {
    // Every one of these but the stale reply would match the request if it were read as a reply
    // from the instrument, so taking any of them shows in the printed text.
    FakeInstrument fake(offset_, [](const std::u16string& request) -> std::vector<Send> {
        // valid is cut below to 8 and 11 bytes, both shorter than the 12-byte header.
        const Bytes valid = reply(request + u" short-datagram");
        const Bytes past_end = reply(request + u" past-end");
        // longer's length is raised by 2, so it claims one unit past the datagram's end.
        Bytes longer = past_end;
        longer[8] = static_cast<std::uint8_t>(longer[8] + 2);
        // odd's length is lowered by 1, an odd byte count that cannot hold whole UTF-16 units.
        Bytes odd = reply(request + u" odd-length");
        odd[8] = static_cast<std::uint8_t>(odd[8] - 1);
        // The main-port reply comes last, so the answer is printed only if every earlier datagram
        // is passed over. In the wrong-magic one, " wrong-magic" adds 12 units, hence a length of
        // 2 * size + 24.
        return {
            {From::api_port, reply(u"get earlier Received")},
            {From::api_port, api_datagram(0x057B51B8, 0, static_cast<std::uint32_t>(2 * request.size() + 24),
                                          request + u" wrong-magic")},
            {From::api_port, Bytes(valid.begin(), valid.begin() + 8)},
            {From::api_port, Bytes(valid.begin(), valid.begin() + 11)},
            {From::api_port, longer},
            {From::api_port, odd},
            {From::api_port, reply(request + u" other-command", 3)},
            {From::stranger_port, reply(request + u" stranger-port")},
            {From::stranger_address, reply(request + u" stranger-address")},
            {From::main_port, reply(request + u" Received")},
        };
    });
    ASSERT_TRUE(fake.ok());
    const Outcome r = run({"--timeout", timeout_arg(kPatientMs), "play", "start"});
    EXPECT_EQ(r.status, kExitOk) << r.err;
    // Only the last datagram's text may show; any other would have printed its own tag.
    EXPECT_EQ(r.out, "play start Received\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fake.has_stranger_address()) << "127.0.0.2 could not be bound; that case was left out";
}

// A stale reply, a foreign-port reply and one with kMagic ^ 1 are all there is, so the short
// timeout runs out. The exit is kExitUnanswered with exactly the no-reply line.
TEST_F(PlayerClientTest, NothingButUnrelatedDatagramsIsNoReply) {
    FakeInstrument fake(offset_, [](const std::u16string& request) -> std::vector<Send> {
        return {
            {From::api_port, reply(u"get earlier Received")},
            {From::stranger_port, reply(request + u" stranger-port")},
            {From::api_port, api_datagram(kMagic ^ 1U, 0, static_cast<std::uint32_t>(2 * request.size() + 2),
                                          request + u" x")},
        };
    });
    ASSERT_TRUE(fake.ok());
    const Outcome r = run({"--timeout", timeout_arg(kShortMs), "get", "freq"});
    EXPECT_EQ(r.status, kExitUnanswered);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, no_reply(kShortMs));
}

// With no fake at all, nothing answers on the API port, and the outcome is the same as with only
// unrelated datagrams.
TEST_F(PlayerClientTest, NoInstrumentIsNoReplyWithinTheTimeOut) {
    const Outcome r = run({"--timeout", timeout_arg(kShortMs), "get", "play_status"});
    EXPECT_EQ(r.status, kExitUnanswered);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, no_reply(kShortMs));
}

// A reply whose length is 0 is printed as "(reply too long to carry)". "Invalid Cmd" with command
// 9 is printed as it stands. Both exit kExitOk.
TEST_F(PlayerClientTest, PrintsRepliesTooLongToCarryAndInvalidCommands) {
    FakeInstrument fake(offset_, [](const std::u16string& request) -> std::vector<Send> {
        if (request == u"get list") return {{From::api_port, api_datagram(kMagic, 0, 0, u"")}};
        return {{From::api_port, reply(u"Invalid Cmd", 9)}};
    });
    ASSERT_TRUE(fake.ok());
    const Outcome too_long = run({"--timeout", timeout_arg(kPatientMs), "get", "list"});
    EXPECT_EQ(too_long.status, kExitOk) << too_long.err;
    EXPECT_EQ(too_long.out, "(reply too long to carry)\n");
    const Outcome invalid = run({"--timeout", timeout_arg(kPatientMs), "bogus"});
    EXPECT_EQ(invalid.status, kExitOk) << invalid.err;
    EXPECT_EQ(invalid.out, "Invalid Cmd\n");
}

// Arguments are UTF-8 and go out as UTF-16. The reply comes back as UTF-8, with é, Å and ö taking
// two bytes and 中 three.
TEST_F(PlayerClientTest, CarriesTextBeyondAsciiBothWays) {
    FakeInstrument fake(offset_, [](const std::u16string& request) -> std::vector<Send> {
        return {{From::api_port, reply(request + u" \u00c5ngstr\u00f6m \u4e2d")}};
    });
    ASSERT_TRUE(fake.ok());
    const Outcome r = run({"--timeout", timeout_arg(kPatientMs), "set", "name", "caf\u00e9"});
    EXPECT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(r.out, "set name caf\u00e9 \u00c5ngstr\u00f6m \u4e2d\n");
    ASSERT_TRUE(fake.wait_requests(1));
    EXPECT_EQ(fake.requests()[0].text, u"set name caf\u00e9");
}

// "x " plus 1016 y's is 1018 characters. That request is refused with a message naming the count
// and exit kExitUnanswered, and it never reaches the fake.
TEST_F(PlayerClientTest, SendsTheLongestRequestAndRefusesALongerOneUnsent) {
    FakeInstrument fake(offset_, [](const std::u16string& request) -> std::vector<Send> {
        // The echo alone exceeds what a reply carries.
        if (request.size() > 500) return {{From::api_port, api_datagram(kMagic, 0, 0, u"")}};
        return received(request);
    });
    ASSERT_TRUE(fake.ok());
    const std::string too_long = "x " + std::string(1016, 'y');  // 1018 characters
    const Outcome refused = run({"--timeout", timeout_arg(kPatientMs), too_long});
    EXPECT_EQ(refused.status, kExitUnanswered);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("1018 characters"), std::string::npos) << refused.err;

    // longest is the first kMaxRequestUnits characters of too_long. Its datagram is 2048 bytes,
    // which, with the layout checked in the first test (a 12-byte header, two bytes per unit and a
    // two-byte NUL), is 1017 units, one fewer than the refused 1018.
    const std::string longest = too_long.substr(0, kMaxRequestUnits);
    const Outcome sent = run({"--timeout", timeout_arg(kPatientMs), longest});
    EXPECT_EQ(sent.status, kExitOk) << sent.err;
    // Above 500 units the fake answers with length 0, so the longest request prints "(reply too
    // long to carry)".
    EXPECT_EQ(sent.out, "(reply too long to carry)\n");

    // The refused request never left: the first the instrument saw is the longest one.
    ASSERT_TRUE(fake.wait_requests(1));
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].bytes.size(), 2048U);
    EXPECT_EQ(requests[0].text, platform::from_utf8(longest));
}

// A bare connect, in either case, gets the listen port appended: "CONNECT" goes out with the
// default host port. With --listen-port spare, "connect" goes out with spare, the fake moves its
// replies there, and a later run listening on spare is still answered.
TEST_F(PlayerClientTest, ABareConnectNamesTheListenPort) {
    FakeInstrument fake(offset_, received);
    ASSERT_TRUE(fake.ok());
    const Outcome by_default = run({"--timeout", timeout_arg(kPatientMs), "CONNECT"});
    EXPECT_EQ(by_default.status, kExitOk) << by_default.err;
    EXPECT_EQ(by_default.out, "CONNECT " + std::to_string(host_port()) + " Received\n");
    EXPECT_EQ(by_default.err, "");

    // The instrument now answers at the other port, the reply to the connect itself included.
    const std::string spare = std::to_string(spare_port());
    const Outcome moved = run({"--timeout", timeout_arg(kPatientMs), "--listen-port", spare, "connect"});
    EXPECT_EQ(moved.status, kExitOk) << moved.err;
    EXPECT_EQ(moved.out, "connect " + spare + " Received\n");
    const Outcome after = run({"--timeout", timeout_arg(kPatientMs), "--listen-port", spare, "get", "freq"});
    EXPECT_EQ(after.status, kExitOk) << after.err;
    EXPECT_EQ(after.out, "get freq Received\n");

    EXPECT_EQ(fake.texts(), (std::vector<std::u16string>{platform::from_utf8("CONNECT " + std::to_string(host_port())),
                                                        platform::from_utf8("connect " + spare), u"get freq"}));
}

// "connect P" names a port the client is not listening on. run_player warns that replies go to P.
// Because the fake sends even this reply to P, the client hears nothing and exits kExitUnanswered.
TEST_F(PlayerClientTest, AConnectToAnotherPortWarnsThatTheRepliesGoThere) {
    FakeInstrument fake(offset_, received);
    ASSERT_TRUE(fake.ok());
    const std::string spare = std::to_string(spare_port());
    const Outcome r = run({"--timeout", timeout_arg(kShortMs), "connect", spare});
    // Its own reply went to the other port too.
    EXPECT_EQ(r.status, kExitUnanswered);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("warning: the instrument will send its replies to port " + spare), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(no_reply(kShortMs)), std::string::npos) << r.err;
    ASSERT_TRUE(fake.wait_requests(1));
    EXPECT_EQ(fake.texts(), std::vector<std::u16string>{platform::from_utf8("connect " + spare)});
}

// In -i mode, lines that are empty, all spaces or start with # are skipped, and a trailing CR and
// surrounding spaces are trimmed, as fake.texts() shows. "get silent" goes unanswered and its
// no-reply line is printed, but the later lines are still sent and the run ends kExitUnanswered.
// The late "get silent Late" is passed over rather than printed as the answer to "get b".
TEST_F(PlayerClientTest, InteractiveAsksLineByLineAndFailsWhenOneGoesUnanswered) {
    // "get b" brings the late reply to the unanswered request before its own.
    FakeInstrument fake(offset_, [](const std::u16string& request) -> std::vector<Send> {
        if (request == u"get silent") return {};
        if (request == u"get b") return {{From::api_port, reply(u"get silent Late")}, {From::main_port, reply(u"get b 2")}};
        return {{From::api_port, reply(request + u" 1")}};
    });
    ASSERT_TRUE(fake.ok());
    // The unanswered line costs this whole wait, so it is kept short.
    const int timeout = 500;
    const Outcome r = run({"--timeout", timeout_arg(timeout), "-i"},
                      "get a\n\n   \n# a comment\nget silent\r\nget b\r\n  get c  \n#get d\n");
    EXPECT_EQ(r.status, kExitUnanswered);
    EXPECT_EQ(r.out, "get a 1\nget b 2\nget c 1\n");
    EXPECT_EQ(r.err, no_reply(timeout));
    EXPECT_EQ(fake.texts(), (std::vector<std::u16string>{u"get a", u"get silent", u"get b", u"get c"}));
}

// A last line with no newline is still sent. With terminal set, a "> " prompt goes to standard
// error before each read: three for two lines, since the third read meets end of input, then a
// newline. Empty input asks nothing and exits kExitOk.
TEST_F(PlayerClientTest, InteractiveSucceedsWhenEveryRequestIsAnswered) {
    FakeInstrument fake(offset_, received);
    ASSERT_TRUE(fake.ok());
    const Outcome piped = run({"--timeout", timeout_arg(kPatientMs), "-i"}, "connect\nplay start\nplay stop");
    EXPECT_EQ(piped.status, kExitOk) << piped.err;
    EXPECT_EQ(piped.out, "connect " + std::to_string(host_port()) + " Received\nplay start Received\nplay stop Received\n");
    EXPECT_EQ(piped.err, "");  // no prompt when the input is not a terminal

    const Outcome typed = run({"--timeout", timeout_arg(kPatientMs), "-i"}, "get a\nget b\n", true);
    EXPECT_EQ(typed.status, kExitOk) << typed.err;
    EXPECT_EQ(typed.out, "get a Received\nget b Received\n");
    EXPECT_EQ(typed.err, "> > > \n");

    const Outcome empty = run({"-i"}, "");
    EXPECT_EQ(empty.status, kExitOk);
    EXPECT_EQ(empty.out, "");
}

// Another socket holds the host port on every address first, so the client cannot bind its listen
// port. It exits kExitUnanswered with a single line naming the port: the only newline is the last
// character.
TEST_F(PlayerClientTest, AListenPortInUseIsNamed) {
    platform::UdpSocket holder;
    ASSERT_TRUE(holder.open().ok());
    ASSERT_TRUE(holder.bind(platform::kAnyAddress, host_port()).ok());
    const Outcome r = run({"get", "freq"});
    EXPECT_EQ(r.status, kExitUnanswered);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("tamrel-player: cannot receive replies on port " + std::to_string(host_port())),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

// The library directly. The first client, with the short timeout, gets Errc::timeout for "get
// silent" and invalid_argument for kMaxRequestUnits + 1 units. The second gets answer, too_long
// (length 0 from the main port) and invalid_command (command 4). The fake saw four requests, none
// of them the oversized one.
TEST_F(PlayerClientTest, TheClientLibraryReportsEachOutcome) {
    FakeInstrument fake(offset_, [](const std::u16string& request) -> std::vector<Send> {
        if (request == u"get silent") return {};
        if (request == u"get list") return {{From::main_port, api_datagram(kMagic, 0, 0, u"")}};
        if (request == u"odd") return {{From::api_port, reply(u"Invalid Cmd", 4)}};
        return {{From::api_port, reply(request + u" Received")}};
    });
    ASSERT_TRUE(fake.ok());
    PlayerOptions options;
    options.port_offset = offset_;
    {
        options.timeout_ms = kShortMs;
        PlayerClient client;
        ASSERT_TRUE(client.open(options).ok());
        EXPECT_EQ(client.listen_port(), host_port());
        EXPECT_EQ(client.instrument(), "127.0.0.1:" + std::to_string(api_port()));
        EXPECT_EQ(client.timeout_ms(), kShortMs);

        const auto silent = client.exchange(u"get silent");
        ASSERT_FALSE(silent.ok());
        EXPECT_EQ(silent.status().code(), Errc::timeout);

        const auto too_long = client.exchange(std::u16string(kMaxRequestUnits + 1, u'x'));
        ASSERT_FALSE(too_long.ok());
        EXPECT_EQ(too_long.status().code(), Errc::invalid_argument);
    }
    options.timeout_ms = kPatientMs;
    PlayerClient client;
    ASSERT_TRUE(client.open(options).ok());
    const auto answered = client.exchange(u"play start");
    ASSERT_TRUE(answered.ok()) << answered.status().describe();
    EXPECT_EQ(answered->kind, ReplyMatch::answer);
    EXPECT_EQ(answered->text, u"play start Received");
    const auto uncarried = client.exchange(u"get list");
    ASSERT_TRUE(uncarried.ok()) << uncarried.status().describe();
    EXPECT_EQ(uncarried->kind, ReplyMatch::too_long);
    const auto invalid = client.exchange(u"odd");
    ASSERT_TRUE(invalid.ok()) << invalid.status().describe();
    EXPECT_EQ(invalid->kind, ReplyMatch::invalid_command);
    EXPECT_EQ(invalid->text, u"Invalid Cmd");
    ASSERT_TRUE(fake.wait_requests(4));
    EXPECT_EQ(fake.texts(), (std::vector<std::u16string>{u"get silent", u"play start", u"get list", u"odd"}));
}

// A host given as a name rather than a dotted IPv4 address is refused by open with
// invalid_argument; no fake is needed.
TEST_F(PlayerClientTest, ABadAddressIsRefusedBeforeAnySocket) {
    PlayerOptions options;
    options.host = "instrument.local";
    PlayerClient client;
    EXPECT_EQ(client.open(options).code(), Errc::invalid_argument);
}

}  // namespace

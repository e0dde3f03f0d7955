// tamrel-player's command line: which argument lists it takes and with what values, and the
// message and exit status of each it refuses.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/player/options.hpp"
#include "tools/player/run.hpp"

namespace {

using namespace tamrel::player;
using Args = std::vector<std::string>;

// One argument list the parser must accept and the values it must yield. listen_port is compared
// with reply_port(), which is computed rather than stored.
struct Accepted {
    Args args;
    std::string host;
    int port_offset;
    int listen_port;  // the effective one
    int timeout_ms;
    bool interactive;
    Args words;
};

TEST(PlayerOptions, TakesTheseArgumentLists) {
    const std::vector<Accepted> cases = {
        {{"get", "play_status"}, "127.0.0.1", 0, 50507, 2000, false, {"get", "play_status"}},
        {{"get play_status"}, "127.0.0.1", 0, 50507, 2000, false, {"get play_status"}},
        {{"--host", "192.168.0.10", "play", "start"}, "192.168.0.10", 0, 50507, 2000, false, {"play", "start"}},
        {{"--port-offset", "100", "get", "freq"}, "127.0.0.1", 100, 50607, 2000, false, {"get", "freq"}},
        {{"--port-offset", "-50503", "x"}, "127.0.0.1", -50503, 4, 2000, false, {"x"}},
        {{"--port-offset", "15028", "x"}, "127.0.0.1", 15028, 65535, 2000, false, {"x"}},
        {{"--port-offset", "8", "--listen-port", "6000", "x"}, "127.0.0.1", 8, 6000, 2000, false, {"x"}},
        {{"--listen-port", "1", "x"}, "127.0.0.1", 0, 1, 2000, false, {"x"}},
        {{"--listen-port", "65535", "x"}, "127.0.0.1", 0, 65535, 2000, false, {"x"}},
        {{"--timeout", "1", "x"}, "127.0.0.1", 0, 50507, 1, false, {"x"}},
        {{"--timeout", "600000", "x"}, "127.0.0.1", 0, 50507, 600000, false, {"x"}},
        {{"-i"}, "127.0.0.1", 0, 50507, 2000, true, {}},
        {{"--timeout", "250", "-i", "--host", "10.0.0.2"}, "10.0.0.2", 0, 50507, 250, true, {}},
        // Options after the words, and negative numbers as words.
        {{"set", "level", "-5", "--timeout", "300"}, "127.0.0.1", 0, 50507, 300, false, {"set", "level", "-5"}},
        {{"set", "level", "-0.5"}, "127.0.0.1", 0, 50507, 2000, false, {"set", "level", "-0.5"}},
        {{"--", "say", "--help", "-i"}, "127.0.0.1", 0, 50507, 2000, false, {"say", "--help", "-i"}},
    };
    for (const Accepted& c : cases) {
        const auto o = parse_player_options(c.args);
        ASSERT_TRUE(o.ok()) << ::testing::PrintToString(c.args) << ": " << o.status().describe();
        EXPECT_EQ(o->host, c.host) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o->port_offset, c.port_offset) << ::testing::PrintToString(c.args);
        // reply_port() is derived, so this checks the offset arithmetic and the --listen-port
        // override together.
        EXPECT_EQ(o->reply_port(), c.listen_port) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o->timeout_ms, c.timeout_ms) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o->interactive, c.interactive) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o->words, c.words) << ::testing::PrintToString(c.args);
        // None of these lists asks for help, so help must stay false.
        EXPECT_FALSE(o->help);
    }
}

TEST(PlayerOptions, MovesTheInstrumentPortsWithTheOffset) {
    // Each port is a fixed base plus the offset. With -4 the API port is 50500, the main port
    // 50501 and the reply port 50503, so the bases are 50504, 50505 and 50507.
    const auto o = parse_player_options({"--port-offset", "-4", "x"});
    ASSERT_TRUE(o.ok());
    EXPECT_EQ(o->api_port(), 50500);
    EXPECT_EQ(o->main_port(), 50501);
    EXPECT_EQ(o->reply_port(), 50503);
}

struct Refused {
    Args args;
    // Matched as a substring, so the full message may say more.
    std::string message;  // what the one-line message must contain
};

TEST(PlayerOptions, RefusesTheseWithAMessageThatNamesTheProblem) {
    // The offset's accepted range is exactly the one that keeps the API port at 1 or more and the
    // reply port at 65535 or less. 15029 would put the reply port at 65536 and -50504 the API port
    // at 0, while 15028 and -50503 are accepted above. The timeout takes whole milliseconds from 1
    // to 600000 with no unit. A list whose words are all empty or blank counts as no request, and
    // -i takes no words because it reads requests from standard input.
    const std::vector<Refused> cases = {
        {{}, "no request given"},
        {{"--timeout", "100"}, "no request given"},
        {{"", " "}, "no request given"},
        {{"--bogus", "x"}, "unknown option --bogus"},
        {{"x", "-q"}, "unknown option -q"},
        {{"-"}, "unknown option -"},
        {{"--host"}, "--host needs a value"},
        {{"--host", "example.com", "x"}, "--host: not an IPv4 address: example.com"},
        {{"--host", "1.2.3", "x"}, "--host: not an IPv4 address: 1.2.3"},
        {{"--port-offset", "15029", "x"}, "--port-offset: bad value 15029"},
        {{"--port-offset", "-50504", "x"}, "--port-offset: bad value -50504"},
        {{"--port-offset", "99999999999", "x"}, "--port-offset: bad value 99999999999"},
        {{"--port-offset", "1e3", "x"}, "--port-offset: bad value 1e3"},
        {{"--port-offset"}, "--port-offset needs a value"},
        {{"--listen-port", "0", "x"}, "--listen-port: bad value 0"},
        {{"--listen-port", "65536", "x"}, "--listen-port: bad value 65536"},
        {{"--timeout", "0", "x"}, "--timeout: bad value 0"},
        {{"--timeout", "-5", "x"}, "--timeout: bad value -5"},
        {{"--timeout", "600001", "x"}, "--timeout: bad value 600001"},
        {{"--timeout", "2s", "x"}, "--timeout: bad value 2s"},
        {{"--timeout", "", "x"}, "--timeout: bad value "},
        {{"x", "--timeout"}, "--timeout needs a value"},
        {{"-i", "get", "freq"}, "-i reads the requests from standard input"},
    };
    for (const Refused& c : cases) {
        const auto o = parse_player_options(c.args);
        ASSERT_FALSE(o.ok()) << ::testing::PrintToString(c.args);
        // Every refusal carries invalid_argument, whatever the problem.
        EXPECT_EQ(o.status().code(), platform::Errc::invalid_argument);
        EXPECT_NE(o.status().message().find(c.message), std::string::npos)
            << ::testing::PrintToString(c.args) << ": " << o.status().message();
        // The message must be a single line, since the program prints it inside one line of
        // standard error.
        EXPECT_EQ(o.status().message().find('\n'), std::string::npos) << o.status().message();

        // The program prints it as one line with the hint, prints nothing else, and exits with 2.
        std::istringstream in;
        std::ostringstream out, err;
        // A refused list ends with kExitUsage, and the message on standard error is the only
        // output.
        EXPECT_EQ(run_player(c.args, in, out, err, false), kExitUsage) << ::testing::PrintToString(c.args);
        EXPECT_EQ(out.str(), "");
        // The printed line is the program name, the parser's message and the hint to try --help.
        EXPECT_EQ(err.str(), "tamrel-player: " + o.status().message() + "; try --help\n");
    }
}

TEST(PlayerOptions, HelpPrintsTheFullTextAndExitsWithZero) {
    // A help flag anywhere makes parsing succeed, even after request words or before an unknown
    // option that would otherwise be refused.
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"get", "freq", "-h"}, Args{"--help", "--bogus"}}) {
        const auto o = parse_player_options(args);
        ASSERT_TRUE(o.ok()) << ::testing::PrintToString(args);
        EXPECT_TRUE(o->help);
        std::istringstream in;
        std::ostringstream out, err;
        // Help writes exactly player_usage() to standard output, nothing to standard error, and
        // exits with kExitOk.
        EXPECT_EQ(run_player(args, in, out, err, false), kExitOk);
        EXPECT_EQ(out.str(), player_usage());
        EXPECT_EQ(err.str(), "");
    }
    const std::string help = player_usage();
    // The usage text must name every option, the reply words such as Received and the three
    // Invalid ones, and examples including connect.
    for (const char* part : {"usage: tamrel-player", "--host", "--port-offset", "--listen-port", "--timeout", "-i",
                             "Received", "Invalid Cmd", "Invalid Param", "Invalid Status", "examples:",
                             "tamrel-player get play_status", "connect"}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
}

}  // namespace

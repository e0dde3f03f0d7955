// The device library called from several threads at once while the control interface changes
// what the board reports: every read sees a value that was set, counted faults are consumed
// exactly once, and the call log stays whole. Run under ThreadSanitizer for data races.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "tamrelapi/alt_pci_qsys.hpp"
#include "tamrelapi/device_select.hpp"
#include "tamrelapi/plx_io.hpp"
#include "tamrelapi/sim/control.hpp"
#include "tamrelapi/status.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace tamrel::test {
namespace {

using api::DeviceKind;
using sim::make_version;

// kReaders sets the thread count in every test. kGains holds the only capture gains the controller
// ever sets, and kInjected is the status every injected fault returns.
constexpr int kReaders = 4;
constexpr int kIterations = 2000;
constexpr unsigned kInjected = 0xE0F2;
constexpr std::array<short, 3> kGains = {-120, 0, 250};

// Both version fields get the same n, so a reader can detect a torn identity (one version from one
// update, the other from another) by comparing bits 8..15 of each.
sim::Identity identity_number(unsigned n) {
    sim::Identity id = sim::control::identity();
    id.pump_fpga_version = make_version(2, 1, n, 0);
    id.dsp_nios_version = make_version(1, 1, n, 0);
    return id;
}

class Concurrency : public ::testing::Test {
protected:
    // Each test starts on a reset second-generation board. The register test resets again to the
    // first generation.
    void SetUp() override { sim::control::reset(DeviceKind::second_generation); }
};

TEST_F(Concurrency, ReadersSeeOnlyValuesThatWereSetWhileTheControlChangesThem) {
    // Opened through a temporary object, and each reader then uses its own CTamrelAPI. The open
    // state must therefore be shared between instances.
    ASSERT_EQ(CTamrelAPI{}.Tm2Open(0), 0U);
    sim::control::set_capture_gain(kGains[0]);
    sim::control::set_identity(identity_number(0));
    // The log is cleared after the open and the initial settings, so only the readers' calls are
    // counted against api_calls.
    sim::control::clear_calls();

    // The controller thread also arrives, so the readers and the changes start together.
    std::latch start(kReaders + 1);
    std::atomic<int> bad_values{0};
    std::atomic<int> bad_statuses{0};
    std::atomic<int> torn_identities{0};
    std::atomic<std::uint64_t> api_calls{0};

    auto reader = [&] {
        const CTamrelAPI api;
        start.arrive_and_wait();
        for (int i = 0; i < kIterations; ++i) {
            short gain = 1;
            // A read passes only if its status is 0 and the gain is one of the three values the
            // controller sets.
            if (api.Tm2RecordGetGain(gain) != 0 ||
                std::find(kGains.begin(), kGains.end(), gain) == kGains.end()) {
                ++bad_values;
            }
            unsigned fifo = 0xDEADBEEF;
            const unsigned status = api.GetFifo(fifo);
            // A GetFifo call that hit an injected fault must leave fifo untouched. Any other
            // status than 0 counts as bad.
            if (status == kInjected ? fifo != 0xDEADBEEF : status != 0) ++bad_statuses;
            unsigned pump = 0;
            // The top byte must always be 2, the first argument identity_number always passes.
            if (api.Tm2GetPumpFpgaVer(pump) != 0 || (pump >> 24) != 2) ++bad_values;
            const sim::Identity id = sim::control::identity();
            if (((id.pump_fpga_version >> 8) & 0xFF) != ((id.dsp_nios_version >> 8) & 0xFF)) {
                ++torn_identities;
            }
            api_calls += 3;
        }
    };

    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r) threads.emplace_back(reader);
    start.arrive_and_wait();
    // Each round changes the gain, identity, FIFO level and trigger input, and every tenth round
    // arms one GetFifo fault.
    for (int i = 0; i < kIterations; ++i) {
        sim::control::set_capture_gain(kGains[static_cast<std::size_t>(i) % kGains.size()]);
        sim::control::set_identity(identity_number(static_cast<unsigned>(i % 200)));
        sim::control::set_fifo_level(static_cast<unsigned>(i) * 4096U);
        if (i % 10 == 0) {
            EXPECT_TRUE(sim::control::fail_next("GetFifo", 1, kInjected).ok());
        }
        sim::control::set_trigger_in_level(static_cast<unsigned>(i % 2));
    }
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(bad_values.load(), 0);
    EXPECT_EQ(bad_statuses.load(), 0);
    EXPECT_EQ(torn_identities.load(), 0);
    EXPECT_EQ(sim::control::call_count(), api_calls.load());
}

// There are 4×250 = 1000 calls against 300 armed faults, so all 300 must be consumed. The number
// of calls seeing kInjected must be exactly 300, with no fault lost or used twice.
TEST_F(Concurrency, ACountedFaultIsConsumedExactlyOnceAcrossThreads) {
    ASSERT_EQ(CTamrelAPI{}.Tm2Open(0), 0U);
    constexpr unsigned kFaults = 300;
    ASSERT_TRUE(sim::control::fail_next("Tm2GetTriggerInLevel", kFaults, kInjected).ok());

    std::latch start(kReaders);
    std::atomic<unsigned> failures{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            const CTamrelAPI api;
            start.arrive_and_wait();
            for (int i = 0; i < 250; ++i) {
                unsigned level = 0;
                const unsigned status = api.Tm2GetTriggerInLevel(level);
                if (status == kInjected) {
                    ++failures;
                } else {
                    EXPECT_EQ(status, 0U);
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), kFaults);
}

// Thread t writes registers t·256 through t·256+255 (offsets times 4), so the four threads cover
// offsets 0..4092 without overlap. Each stores offset XOR 0xA5A5A5A5 and does a read in between,
// and afterwards every register must hold its own value.
TEST_F(Concurrency, RegisterWritesFromManyThreadsAllLand) {
    sim::control::reset(DeviceKind::first_generation);
    ASSERT_EQ(CTamrelAPI{}.Open(0), 0U);

    constexpr unsigned kPerThread = 256;
    std::latch start(kReaders);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < static_cast<unsigned>(kReaders); ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (unsigned i = 0; i < kPerThread; ++i) {
                const unsigned offset = (t * kPerThread + i) * 4;
                EXPECT_EQ(gc_PLXIO.write_reg(2, offset, offset ^ 0xA5A5A5A5U), 0U);
                unsigned fpga = 0;
                EXPECT_EQ(gc_PLXIO.read_reg(1, 0x8008, fpga), 0U);
            }
        });
    }
    for (std::thread& t : threads) t.join();

    for (unsigned offset = 0; offset < kPerThread * kReaders * 4; offset += 4) {
        ASSERT_EQ(*sim::control::peek_register(2, offset), offset ^ 0xA5A5A5A5U) << offset;
    }
    const std::vector<sim::CallRecord> calls = sim::control::calls();
    // Sequence numbers in the log must rise by exactly one, so no record is lost or duplicated.
    for (std::size_t i = 1; i < calls.size(); ++i) {
        ASSERT_EQ(calls[i].sequence, calls[i - 1].sequence + 1);
    }
}

// Opening, closing and resets between generations run against a version read. That read may only
// report success, not open, or wrong generation; the opener's statuses are ignored.
TEST_F(Concurrency, OpenCloseAndResetRaceWithCallsWithoutHarm) {
    std::latch start(3);
    std::thread opener([&] {
        const CTamrelAPI api;
        start.arrive_and_wait();
        for (int i = 0; i < 500; ++i) {
            api.Tm2Open(0);
            api.Tm2Close();
        }
    });
    std::thread caller([&] {
        const CTamrelAPI api;
        start.arrive_and_wait();
        for (int i = 0; i < 2000; ++i) {
            unsigned value = 0;
            const unsigned status = api.Tm2GetDspNiosVer(value);
            EXPECT_TRUE(status == api::status_ok || status == api::status_not_open ||
                        status == api::status_wrong_generation)
                << api::describe_status(status);
        }
    });
    start.arrive_and_wait();
    for (int i = 0; i < 50; ++i) {
        sim::control::reset(i % 2 == 0 ? DeviceKind::first_generation
                                       : DeviceKind::second_generation);
    }
    opener.join();
    caller.join();
}

TEST_F(Concurrency, GpsTextFedWhileTheSessionReadsArrivesWholeAndInOrder) {
    ASSERT_EQ(CTamrelAPI{}.Tm2Open(0), 0U);
    // The receiver off: the board holds only what is fed here.
    ASSERT_TRUE(sim::control::set_gps_source(sim::GpsSource::off()).ok());
    // Well below the board's bound, so nothing may be dropped.
    constexpr std::size_t kChunks = 2000;
    constexpr std::size_t kChunkBytes = 61;  // not a divisor of the 251-byte pattern
    // The pattern cycles through 251 byte values, including zero. A chunk of 61 bytes does not
    // divide 251, so a lost, repeated or swapped chunk changes the bytes received.
    std::string sent(kChunks * kChunkBytes, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i % 251);

    std::latch start(3);
    std::atomic<bool> all_fed{false};
    std::thread receiver([&] {
        start.arrive_and_wait();
        for (std::size_t i = 0; i < kChunks; ++i) {
            sim::control::feed_gps_text(
                std::string_view(sent).substr(i * kChunkBytes, kChunkBytes));
        }
        all_fed = true;
    });
    std::atomic<int> bad_counts{0};
    // While feeding goes on, the waiting count must never exceed the total sent, and nothing may
    // be dropped.
    std::thread watcher([&] {  // the counts must stay sane while bytes move
        start.arrive_and_wait();
        while (!all_fed) {
            unsigned count = 0;
            if (gc_AltPciQSys.String_Recevie_From_GPS_RxCount(count) != 0 || count > sent.size() ||
                sim::control::gps_text_dropped() != 0) {
                ++bad_counts;
            }
        }
    });

    std::string received;
    std::array<unsigned char, 97> buffer{};
    start.arrive_and_wait();
    for (;;) {
        const bool done = all_fed;  // read first: once set, everything fed is waiting
        unsigned count = 0;
        ASSERT_EQ(gc_AltPciQSys.String_Recevie_From_GPS_RxCount(count), 0U);
        // Asks for at most 97 bytes, and never more than the count just read.
        const unsigned asked = std::min(count, static_cast<unsigned>(buffer.size()));
        ASSERT_EQ(gc_AltPciQSys.String_Recevie_From_GPS_Data(buffer.data(), asked), 0U);
        received.append(buffer.begin(), buffer.begin() + asked);
        // Stops only once feeding was finished before the count was read and that count was 0, so
        // nothing fed can still be waiting.
        if (done && count == 0) break;
    }
    receiver.join();
    watcher.join();

    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
    EXPECT_EQ(bad_counts.load(), 0);
    // Every fed byte must have been read, leaving nothing waiting on the board.
    EXPECT_EQ(sim::control::gps_text_waiting(), 0U);
}

}  // namespace
}  // namespace tamrel::test

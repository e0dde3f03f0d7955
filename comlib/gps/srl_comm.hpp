#pragma once
// CSRL_Comm: the GPS receiver of the process. A first-generation instrument's receiver sits on a
// serial port (COM5, mapped to a tty by the host's --gps-tty): open() configures the port from
// the line texts and starts the reader thread. A second-generation board receives the bytes
// itself; the session's GPS thread hands them in with take_bytes(). Either way the bytes land
// in the accumulator, are turned into text while a capture accepts them, and the parser leaves
// the "$GPRMC" sentences in the sentence store.
//
// The reader waits for data with a bounded poll (kIdleWaitMs) instead of a port event; each
// wait that ends without data is an idle wake-up, and 2,000 of them in a row print
// "\nGPS Time Out" once (about 100 s of silence), rearmed by the next data.
//
// Thread-safety: open() and close() are for one caller at a time (device opening, session
// end); close() ends the reader and joins it. The accumulator and the parser are used by the
// producer that holds producer_mutex_ (the reader, or the second generation's GPS thread).
// The run flag is an atomic; the sentence store states its own rules.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comlib/core/gps_sentences.hpp"
#include "comlib/gps/gps_text_parser.hpp"
#include "platform/serial/serial_port.hpp"
#include "platform/sys/thread.hpp"

class CSRL_Comm {
public:
    static constexpr std::size_t kAccumulatorBytes = 100'000;
    static constexpr std::size_t kConversionChars = 50'000;
    static constexpr std::size_t kGatherBytes = 50'000;
    static constexpr std::size_t kGatherAtLeast = 100;
    static constexpr unsigned kIdleTimeOut = 2'000;
    static constexpr int kIdleWaitMs = 50;
    static constexpr int kGatherWaitMs = 20;

    // The line settings as texts, as the receiver keeps them.
    struct LineTexts {
        std::u16string baud = u"9600";
        std::u16string parity = u"None";
        std::u16string data_bits = u"8 Bit";
        std::u16string stop_bits = u"1 Bit";
    };

    explicit CSRL_Comm(comlib::GpsSentences& sentences) : sentences_(sentences) {}
    ~CSRL_Comm() { close(); }
    CSRL_Comm(const CSRL_Comm&) = delete;
    CSRL_Comm& operator=(const CSRL_Comm&) = delete;

    // The rate a baud text selects; none for a text the table does not hold (the port then
    // keeps its rate).
    static std::optional<unsigned> rate_of(std::u16string_view baud);
    // The run-time class name the framework answers with.
    static constexpr const char* class_name() { return "CSRL_Comm"; }

    // Opens the tty at `device_path` with the line texts and flow control off, raises DTR and
    // starts the reader. false (with "\nGPS Port Fail" on standard output when the port cannot
    // be opened) when it failed; nothing stays open then.
    bool open(const std::string& device_path);
    // Ends the reader (it leaves within one idle wait), lowers DTR, purges and releases the port.
    void close();
    bool running() const { return run_.load() == 1; }

    const LineTexts& line_texts() const { return texts_; }
    void set_line_texts(LineTexts texts) { texts_ = std::move(texts); }

    // Bytes from the board's GPS interface: appended to the accumulator and processed.
    void take_bytes(const unsigned char* bytes, std::size_t count);

    comlib::GpsSentences& sentences() { return sentences_; }
    // The pending text of the parser (for tests).
    std::u16string pending_text();

private:
    platform::SerialConfig config_from_texts(const platform::SerialConfig& current) const;
    void reader();
    // Appends to the accumulator (what fits) and processes it; producer_mutex_ held.
    void append_and_process(const unsigned char* bytes, std::size_t count);

    comlib::GpsSentences& sentences_;
    LineTexts texts_;
    bool no_handshake_ = true;  // the open sets it: no handshake lines
    platform::SerialPort port_;
    platform::Thread reader_;
    std::atomic<unsigned> run_{0};

    std::mutex producer_mutex_;  // the accumulator and the parser
    std::vector<unsigned char> accumulator_ = std::vector<unsigned char>(kAccumulatorBytes);
    std::size_t accumulated_ = 0;
    comlib::GpsTextParser parser_;
};

// The receiver of the process, made at first use.
CSRL_Comm& srl_comm();

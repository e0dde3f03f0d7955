// The GPS receiver: the serial port's line settings, its reader thread, the accumulator and its
// processing.
//
// Compared with the receiver's first design: closing releases the port and joins the reader, so
// a later open works and the session never ends with a reader blocked in a wait; the reader
// waits at most kIdleWaitMs at a time; the conversion of the accumulator is bounded by its count
// and by kConversionChars.

#include "comlib/gps/srl_comm.hpp"

#include <algorithm>
#include <cstdio>

namespace {

struct BaudRow {
    std::u16string_view text;
    unsigned rate;
};

// Compared in this order, "300" first.
constexpr BaudRow kBaudTable[] = {
    {u"300", 300},       {u"600", 600},       {u"1200", 1200},     {u"2400", 2400},
    {u"4800", 4800},     {u"9600", 9600},     {u"14400", 14400},   {u"19200", 19200},
    {u"28800", 38400},   {u"33600", 38400},   {u"38400", 38400},   {u"56000", 56000},
    {u"57600", 57600},   {u"115200", 115200}, {u"128000", 128000}, {u"256000", 256000},
    {u"PCI_9600", 1075}, {u"PCI_19200", 2212}, {u"PCI_38400", 4300}, {u"PCI_57600", 6450},
    {u"PCI_500K", 56000},
};

}  // namespace

std::optional<unsigned> CSRL_Comm::rate_of(std::u16string_view baud) {
    for (const BaudRow& row : kBaudTable) {
        if (row.text == baud) return row.rate;
    }
    return std::nullopt;
}

platform::SerialConfig CSRL_Comm::config_from_texts(const platform::SerialConfig& current) const {
    // A text that matches nothing keeps the port's current value.
    platform::SerialConfig config = current;
    if (const std::optional<unsigned> rate = rate_of(texts_.baud)) config.baud = *rate;
    if (texts_.parity == u"None") config.parity = platform::Parity::none;
    if (texts_.parity == u"Even") config.parity = platform::Parity::even;
    if (texts_.parity == u"Odd") config.parity = platform::Parity::odd;
    if (texts_.data_bits == u"7 Bit") config.data_bits = 7;
    if (texts_.data_bits == u"8 Bit") config.data_bits = 8;
    if (texts_.stop_bits == u"1 Bit") config.stop_bits = platform::StopBits::one;
    if (texts_.stop_bits == u"1.5 Bit") config.stop_bits = platform::StopBits::one_and_half;
    if (texts_.stop_bits == u"2 Bit") config.stop_bits = platform::StopBits::two;
    config.flow_control = no_handshake_ ? platform::FlowControl::none : platform::FlowControl::rts_cts;
    return config;
}

bool CSRL_Comm::open(const std::string& device_path) {
    if (running()) return true;
    {
        std::lock_guard lock(producer_mutex_);
        std::fill(accumulator_.begin(), accumulator_.end(), 0);
        accumulated_ = 0;
        parser_.clear();
    }
    no_handshake_ = true;
    if (!port_.open(device_path).ok()) {
        std::fputs("\nGPS Port Fail", stdout);
        std::fflush(stdout);
        return false;
    }
    // The driver may keep what it cannot do (a pseudo-terminal keeps its rate); the port is used
    // with what it took.
    const platform::Result<platform::SerialConfig> current = port_.read_config();
    const platform::Status configured = port_.configure(config_from_texts(current.ok() ? *current : platform::SerialConfig{}));
    if (!configured.ok() && configured.code() != platform::Errc::unsupported) {
        port_.close();
        std::fputs("\nGPS Port Fail", stdout);
        std::fflush(stdout);
        return false;
    }
    (void)port_.purge(platform::PurgeWhat::both);
    run_.store(1);
    reader_ = platform::Thread::start_or_empty("tm-gps-serial", [this] { reader(); });
    if (!reader_.joinable()) {
        run_.store(0);
        port_.close();
        return false;
    }
    (void)port_.set_dtr(true);  // pseudo-terminals have no modem lines
    return true;
}

void CSRL_Comm::close() {
    if (run_.exchange(0) == 1) {
        (void)port_.set_dtr(false);
        (void)port_.purge(platform::PurgeWhat::both);
    }
    port_.close();  // ends a wait in progress at once
    if (reader_.joinable()) reader_.join();
}

void CSRL_Comm::reader() {
    std::vector<unsigned char> gathered(kGatherBytes);
    unsigned idle = 0;
    bool timed_out = false;
    while (run_.load() == 1) {
        const platform::Result<std::size_t> first = port_.read(gathered.data(), gathered.size(), kIdleWaitMs);
        if (!first.ok() && first.status().code() == platform::Errc::closed) break;
        if (!first.ok() || *first == 0) {
            if (!timed_out && ++idle >= kIdleTimeOut) {
                std::fputs("\nGPS Time Out", stdout);
                std::fflush(stdout);
                timed_out = true;
            }
            continue;
        }
        idle = 0;
        timed_out = false;
        // At least kGatherAtLeast bytes when they are coming, so a sentence is seldom split.
        std::size_t size = *first;
        while (size < kGatherAtLeast && size < gathered.size()) {
            const platform::Result<std::size_t> more = port_.read(gathered.data() + size, gathered.size() - size, kGatherWaitMs);
            if (!more.ok() || *more == 0) break;
            size += *more;
        }
        std::lock_guard lock(producer_mutex_);
        append_and_process(gathered.data(), size);
    }
    (void)port_.purge(platform::PurgeWhat::both);
}

void CSRL_Comm::take_bytes(const unsigned char* bytes, std::size_t count) {
    std::lock_guard lock(producer_mutex_);
    append_and_process(bytes, count);
}

void CSRL_Comm::append_and_process(const unsigned char* bytes, std::size_t count) {
    const std::size_t taken = std::min(count, accumulator_.size() - accumulated_);
    std::copy_n(bytes, taken, accumulator_.begin() + static_cast<std::ptrdiff_t>(accumulated_));
    accumulated_ += taken;
    if (accumulated_ == 0) return;
    if (sentences_.accepting()) {
        const std::u16string text = comlib::gps_bytes_as_text(accumulator_.data(), accumulated_, kConversionChars);
        parser_.parse(text, [this](std::u16string sentence) { sentences_.append(std::move(sentence)); });
    }
    std::fill_n(accumulator_.begin(), accumulated_, 0);
    accumulated_ = 0;
}

std::u16string CSRL_Comm::pending_text() {
    std::lock_guard lock(producer_mutex_);
    return parser_.pending();
}

CSRL_Comm& srl_comm() {
    static comlib::GpsSentences sentences;
    static CSRL_Comm receiver(sentences);
    return receiver;
}

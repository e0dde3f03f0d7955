#include "tools/player/client.hpp"

#include "platform/net/ipv4_address.hpp"

namespace tamrel::player {

using platform::Errc;
using platform::Status;
using Clock = std::chrono::steady_clock;

Status PlayerClient::open(const PlayerOptions& options) {
    const auto address = platform::parse_ipv4(options.host);
    if (!address) return Status(Errc::invalid_argument, "not an IPv4 address: " + options.host);
    host_ = options.host;
    address_ = *address;
    api_port_ = options.api_port();
    main_port_ = options.main_port();
    listen_port_ = options.reply_port();
    timeout_ = std::chrono::milliseconds(options.timeout_ms);
    if (Status s = socket_.open(); !s) return s;
    return socket_.bind(platform::kAnyAddress, listen_port_);
}

std::string PlayerClient::instrument() const { return host_ + ":" + std::to_string(api_port_); }

bool PlayerClient::from_instrument(const platform::Datagram& datagram) const {
    return datagram.address_be == address_ && (datagram.port == api_port_ || datagram.port == main_port_);
}

platform::Result<Answer> PlayerClient::exchange(std::u16string_view request) {
    auto bytes = encode_request(request);
    if (!bytes) return bytes.status();
    // A late reply to an earlier request that timed out is dropped now: a reply too long to
    // carry has no text to tell whose it is.
    while (socket_.receive(buffer_.data(), buffer_.size(), 0).ok()) {
    }
    if (Status s = socket_.send_to(address_, api_port_, bytes->data(), bytes->size()); !s) return s;
    const auto deadline = Clock::now() + timeout_;
    while (true) {
        // Rounded up, so the last wait does not end a fraction of a millisecond early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Status(Errc::timeout, "no reply within the time-out");
        auto got = socket_.receive(buffer_.data(), buffer_.size(), static_cast<int>(left.count()));
        if (!got) {
            if (got.status().code() == Errc::timeout) continue;  // the loop's check ends it
            return got.status();
        }
        if (got->truncated || !from_instrument(*got)) continue;
        const auto reply = decode_reply(std::span<const std::uint8_t>(buffer_.data(), got->size));
        if (!reply) continue;
        const ReplyMatch kind = match_reply(*reply, request);
        if (kind != ReplyMatch::unrelated) return Answer{kind, reply->text};
    }
}

}  // namespace tamrel::player

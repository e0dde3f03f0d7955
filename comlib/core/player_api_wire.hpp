#pragma once
// The player remote API's datagram, both directions, little-endian, no padding: magic, command,
// length, then UTF-16LE text. A request's text ends at its NUL or at the datagram's end; a
// reply carries `length` bytes of text and no NUL.

#include <cstddef>
#include <cstdint>

// The command of an API datagram: 0 is a text request or reply. A request under any other
// command is answered "Invalid Cmd" under that same command.
enum _TmPlayerRemoteCMD_e : std::uint32_t {
    TM_PLAYER_REMOTE_CMD_TEXT = 0,
};

inline constexpr std::uint32_t TM_API_MAGIC = 0x057B50B7;
inline constexpr std::size_t TM_API_HEADER_SIZE = 12;       // magic, command, length
inline constexpr std::size_t TM_API_MAX_REQUEST = 2048;     // bytes of one request datagram
inline constexpr std::size_t TM_API_MAX_REPLY_TEXT = 999;   // bytes of text one reply carries

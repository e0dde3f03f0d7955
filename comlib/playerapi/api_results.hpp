#pragma once
// The result words of the API's replies.

namespace comlib {

inline constexpr const char16_t* kReceived = u"Received";
inline constexpr const char16_t* kInvalidCmd = u"Invalid Cmd";
inline constexpr const char16_t* kInvalidParam = u"Invalid Param";
inline constexpr const char16_t* kInvalidStatus = u"Invalid Status";

}  // namespace comlib

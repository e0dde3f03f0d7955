// What the API reads of HD Radio play. HD Radio play is not built yet: no HD Radio file is ever
// open and there is no HD Radio file list, so system mode 7 answers as a mode in which no HD
// Radio file is open ("play start" "Invalid Status", a play time of 0 seconds, an empty name).

#include "comlib/playerapi/player_api.hpp"

namespace comlib {

PlayerApi::HdRadioFacts PlayerApi::hd_radio() const { return {}; }

std::optional<std::u16string> PlayerApi::hd_radio_list_name(std::size_t) const { return std::nullopt; }

std::size_t PlayerApi::hd_radio_list_count() const { return 0; }

}  // namespace comlib

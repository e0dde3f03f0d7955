// CTamrelComMFC's player-remote API members: each forwards to the link (the datagrams) or to
// the API's processors.

#include "comlib/session/session_parts.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"

// Binds the class's static table references to comlib's main and sub command arrays. Both names
// then refer to those same arrays, whose sizes are TM_API_MAIN_CMD_COUNT and TM_API_SUB_CMD_COUNT.
const _TmAPIMainCmd_t (&CTamrelComMFC::gt_TmAPIMainCmd)[TM_API_MAIN_CMD_COUNT] = comlib::kApiMainCmdTable;
const _TmAPISubCmd_t (&CTamrelComMFC::gt_TmAPISubCmd)[TM_API_SUB_CMD_COUNT] = comlib::kApiSubCmdTable;

int CTamrelComMFC::Sendto_SupportAPI(unsigned long address, unsigned short port, _TmPlayerRemoteCMD_e command,
                                     unsigned length, const void* data) {
    // The address is narrowed to 32 bits before it reaches the link, and the link's result is
    // returned unchanged.
    return parts_->link.send_api(static_cast<std::uint32_t>(address), port, command, length, data);
}

int CTamrelComMFC::TmSendResponseAPI(const std::u16string& text, unsigned long address, unsigned short port,
                                     _TmPlayerRemoteCMD_e command) {
    return parts_->link.reply_api(text, static_cast<std::uint32_t>(address), port, command);
}

void CTamrelComMFC::APICmd_FuncPtrCallWrap(const std::u16string& text, unsigned long address,
                                           _TmPlayerRemoteCMD_e command) {
    // Goes to player_api.call, the same call SessionParts gives the link as its API processor, so
    // a received datagram and this member take one path.
    parts_->player_api.call(text, static_cast<std::uint32_t>(address), command);
}

void CTamrelComMFC::TmAPICmd_Process(const std::u16string& text, unsigned long address, _TmPlayerRemoteCMD_e command) {
    // Calls the first-generation processor directly, not the one begin_threads selected for the
    // opened generation.
    parts_->player_api.process_first(text, static_cast<std::uint32_t>(address), command);
}

void CTamrelComMFC::Tm2APICmd_Process(const std::u16string& text, unsigned long address,
                                      _TmPlayerRemoteCMD_e command) {
    // Calls the second-generation processor directly, whatever generation was opened.
    parts_->player_api.process_second(text, static_cast<std::uint32_t>(address), command);
}

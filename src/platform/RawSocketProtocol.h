#pragma once
// What the program and its raw-socket helper agree on. The helper opens
// sockets of this one EtherType only, so a member of the group can neither
// read nor send other traffic through it.

#include <cstdint>

namespace RawSocketProtocol {
constexpr uint16_t kEtherType = 0x15B3; // the module link's frames
constexpr const char* kHelperName = "dodizor2-netraw";
constexpr const char* kGroup = "dodizor2";
// The helper's end of the request socket (SOCK_SEQPACKET).
constexpr int kChannelFd = 3;
// Replies: "ok" with the socket as SCM_RIGHTS, or "error: <reason>".
constexpr const char* kOk = "ok";
constexpr int kMaxReply = 256;
} // namespace RawSocketProtocol

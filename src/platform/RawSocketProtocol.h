#pragma once
// What the program and its raw-socket helper agree on. The helper hands out
// sockets bound to one adapter with a locked filter that passes frames of
// this one EtherType on that adapter only, so no re-bind reads other traffic.
// What it cannot take away from a member of the group, short of a helper that
// stays and relays every frame: the socket sends any frame (any EtherType,
// any source address) on any adapter, and it can switch an adapter to
// promiscuous mode. Membership is therefore for the operators who drive the
// machine, as a packet-capture group is for those trusted to capture.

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

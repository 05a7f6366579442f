#pragma once
// Raw Ethernet access for the module link: one AF_PACKET socket per adapter,
// bound to one EtherType, with batched receive and padded send.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PacketAdapter {
    std::string name;        // interface name, e.g. "eth0"
    std::string description; // driver/kind text when known, may be empty
    uint8_t mac[6] = {};
    int index = 0; // kernel interface index
    bool loopback = false;
    bool ethernet = false; // link type is Ethernet with a 6-byte address
};

class PacketDriver {
public:
    static constexpr size_t kMinFrame = 60; // Ethernet minimum without FCS
    static constexpr size_t kMaxFrame = 1514;

    PacketDriver() = default;
    ~PacketDriver();
    PacketDriver(const PacketDriver&) = delete;
    PacketDriver& operator=(const PacketDriver&) = delete;

    // Every interface of the calling thread's network namespace (loopback and
    // non-Ethernet links included, flagged). Empty on failure with the reason.
    static std::vector<PacketAdapter> ListAdapters(std::string* error = nullptr);

    // Opens a raw socket for one EtherType on the named interface; without
    // the right to, the link's EtherType comes from the raw-socket helper.
    bool Open(const std::string& ifName, uint16_t etherType, std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const uint8_t* Mac() const { return m_mac; }

    bool SetReadTimeout(int milliseconds);
    bool SetReceiveBuffer(int bytes);

    // Waits up to the read time-out (not at all with wait false), then
    // delivers every frame that is queued (up to a batch) to the sink. Frames
    // the host itself sent are skipped. Returns the number of frames
    // delivered, 0 on time-out or with none waiting, -1 on error.
    int Receive(const std::function<void(const uint8_t*, size_t)>& sink, bool wait = true);
    // Waits up to the read time-out for a frame or an error on the socket:
    // true when one is there for Receive to take.
    bool WaitReadable();

    // Sends one frame, padded with zeros to the Ethernet minimum. 0 or -1.
    int Send(const uint8_t* frame, size_t length);

    // True when this process may open a raw packet socket at all, itself or
    // through the helper.
    static bool CanOpenRawSocket(std::string* error = nullptr);

private:
    int m_fd = -1;
    int m_ifIndex = 0;
    int m_readTimeoutMs = -1;
    uint8_t m_mac[6] = {};
    std::vector<uint8_t> m_rx;
};

#pragma once

#include <array>
#include <cstdint>

// A batch of Modbus requests (RTU frames without CRC) as one module command,
// and the same bytes after the module wrote each reply over its request.
// Entry: request length L, reply length R, then room for max(L, R) bytes;
// two zero bytes end the batch.
class ModbusBuffer {
public:
    static constexpr int kCapacity = 256;
    // The link drops replies of 254 bytes, so a batch stays one byte shorter.
    static constexpr int kMaxSend = 253;
    static constexpr int kMaxEntries = 32;
    // Status reported for an entry that is missing or does not fit the reply.
    static constexpr int kNoEntry = 2;

    ModbusBuffer() { Clear(); }
    virtual ~ModbusBuffer() = default;

    void Clear();
    // Appends one entry; false (nothing added) when it would make the batch
    // longer than kMaxSend bytes or exceed kMaxEntries.
    bool Push(const uint8_t* request, int requestLength, int replyLength);
    // Whether an entry of that many bytes of room still fits.
    bool Fits(int room) const { return m_count < kMaxEntries && m_used + 2 + room + 2 <= kMaxSend; }
    // The next entry's frame with its status (or request length) and its
    // length; null with kNoEntry past the last entry or when the entry runs
    // past the received bytes or into the next entry's room.
    const uint8_t* NextEntry(int& status, int& length);
    // The reply now holds `size` valid bytes; rewinds the read cursor.
    void SetReceived(int size);

    uint8_t* GetData() { return m_data.data(); }
    const uint8_t* GetData() const { return m_data.data(); }
    int GetCount() const { return m_count; }
    int GetFree() const { return 250 - m_used; }
    int GetSize() const { return m_used + 2; }

private:
    int RoomOf(int entry) const;

    std::array<uint8_t, kCapacity> m_data{};
    int m_used = 0;
    int m_count = 0;
    int m_cursor = 0;
    int m_valid = 2;
    std::array<int, kMaxEntries + 1> m_offsets{};
};

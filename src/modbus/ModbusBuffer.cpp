/*
 * Packs requests into one byte block and later walks the replies that were written over them. Push
 * notes where each entry starts, so NextEntry finds entries by the layout that was sent, not by
 * lengths in the reply. The calls run Clear, Push, SetReceived, then NextEntry once per entry.
 */
#include "modbus/ModbusBuffer.h"

#include <algorithm>
#include <cstring>

void ModbusBuffer::Clear()
{
    m_used = 0;
    m_count = 0;
    m_cursor = 0;
    m_valid = 2;
    m_data[0] = 0;
    m_data[1] = 0;
}

bool ModbusBuffer::Push(const uint8_t* request, int requestLength, int replyLength)
{
    if (requestLength < 1 || replyLength < 0 || requestLength > 0xFF || replyLength > 0xFF)
        return false;
    const int room = std::max(requestLength, replyLength);
    if (!Fits(room))
        return false;
    m_offsets[static_cast<size_t>(m_count++)] = m_used;
    m_data[static_cast<size_t>(m_used)] = static_cast<uint8_t>(requestLength);
    m_data[static_cast<size_t>(m_used + 1)] = static_cast<uint8_t>(replyLength);
    std::memcpy(&m_data[static_cast<size_t>(m_used + 2)], request, static_cast<size_t>(requestLength));
    // A request of 6 bytes with a reply of 5 gets room 6, so the next entry starts 8 bytes on.
    m_used += 2 + room;
    m_offsets[static_cast<size_t>(m_count)] = m_used;
    m_data[static_cast<size_t>(m_used)] = 0;
    m_data[static_cast<size_t>(m_used + 1)] = 0;
    m_valid = GetSize();
    return true;
}

void ModbusBuffer::SetReceived(int size)
{
    m_valid = std::clamp(size, 0, kCapacity);
    m_cursor = 0;
}

int ModbusBuffer::RoomOf(int entry) const
{
    return m_offsets[static_cast<size_t>(entry + 1)] - m_offsets[static_cast<size_t>(entry)] - 2;
}

const uint8_t* ModbusBuffer::NextEntry(int& status, int& length)
{
    status = kNoEntry;
    length = 0;
    if (m_cursor >= m_count)
        return nullptr;
    // Advanced before the checks, so a bad entry is passed over and the next call reads the one
    // after it.
    const int entry = m_cursor++;
    const int offset = m_offsets[static_cast<size_t>(entry)];
    if (offset + 2 > m_valid)
        return nullptr;
    const int claimed = m_data[static_cast<size_t>(offset + 1)];
    if (claimed > RoomOf(entry) || offset + 2 + claimed > m_valid)
        return nullptr;
    status = m_data[static_cast<size_t>(offset)];
    length = claimed;
    return &m_data[static_cast<size_t>(offset + 2)];
}

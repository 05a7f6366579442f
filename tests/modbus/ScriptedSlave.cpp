/*
 * Plays the module and its slaves for the tests. Send walks a batch entry by entry and lets Answer
 * build each reply from the register map, and ReadReply hands the finished batch out once. The
 * switches in the class make sending fail, go unanswered or return altered bytes.
 */
#include "ScriptedSlave.h"

#include <algorithm>
#include <cstring>

bool ScriptedSlave::Send(const uint8_t* data, int size)
{
    if (refuseSend || size < 1 || size > 254)
        return false;
    sent.emplace_back(data, data + size);
    // The batch is already logged in sent, so tests see it even when it is dropped here.
    if (silent || (oneBuffer && m_hasReply))
        return true;
    m_reply.assign(data, data + size);
    for (int at = 0; at + 2 <= size && data[at] != 0;) {
        const int length = data[at];
        // An entry is a length byte, a room byte and the request. The larger of the two sets the
        // step, so a reply longer than its request does not run into the next entry.
        const int room = std::max<int>(length, data[at + 1]);
        Answer(data + at + 2, length, m_reply.data() + at);
        at += 2 + room;
    }
    if (tamper)
        tamper(m_reply);
    m_hasReply = true;
    return true;
}

void ScriptedSlave::Answer(const uint8_t* request, int length, uint8_t* out)
{
    const int slave = request[0];
    const int function = request[1];
    const int first = request[2] << 8 | request[3];
    const int count = request[4] << 8 | request[5];
    uint8_t* frame = out + 2;
    if (dead.count(slave) != 0) {
        out[0] = 1;
        out[1] = 0;
        return;
    }
    out[0] = 0;
    frame[0] = static_cast<uint8_t>(slave);
    bool mapped = true;
    for (int i = 0; i < count; ++i)
        mapped = mapped && registers.count({slave, first + i}) != 0;
    // One unmapped register fails the whole request: the function code gets its top bit set and
    // exception code 2 follows.
    if (!mapped || length < 6) {
        frame[1] = static_cast<uint8_t>(function | 0x80);
        frame[2] = 2;
        out[1] = 3;
        return;
    }
    if (function == 3) {
        frame[1] = 3;
        frame[2] = static_cast<uint8_t>(2 * count);
        for (int i = 0; i < count; ++i) {
            const uint16_t v = registers.at({slave, first + i});
            frame[3 + 2 * i] = static_cast<uint8_t>(v >> 8);
            frame[4 + 2 * i] = static_cast<uint8_t>(v);
        }
        out[1] = static_cast<uint8_t>(3 + 2 * count);
    } else {
        for (int i = 0; i < count; ++i) {
            // Byte 6 holds the byte count, so the values start at byte 7, high byte first.
            const uint16_t v = static_cast<uint16_t>(request[7 + 2 * i] << 8 | request[8 + 2 * i]);
            registers[{slave, first + i}] = v;
            written.emplace_back(first + i, v);
        }
        // The echo: address, function, register and quantity.
        std::memmove(frame, request, 6);
        out[1] = 6;
    }
}

int ScriptedSlave::ReadReply(uint8_t* destination, int maximum)
{
    if (!m_hasReply)
        return 0;
    // A reply is handed out once; whatever exceeds maximum is lost.
    m_hasReply = false;
    const int n = std::min<int>(maximum, static_cast<int>(m_reply.size()));
    std::memcpy(destination, m_reply.data(), static_cast<size_t>(n));
    return n;
}

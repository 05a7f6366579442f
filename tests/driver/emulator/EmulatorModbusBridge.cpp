/*
 * Carries one batch of requests at a time over a serial line on a worker thread, so callers need
 * not wait for the line. Submit marks the bridge busy and wakes Run, which takes the batch out,
 * lets Carry write the results over its entries and puts it back as done; TakeReply then hands it
 * over and frees the bridge. The flags, rate, counters and m_batch are shared under m_mutex, while
 * the connection belongs to the worker until it is joined.
 */
#include "EmulatorModbusBridge.h"

#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace emu {

// m_thread is declared last, so the mutex, condition variable and flags exist before Run uses
// them.
EmulatorModbusBridge::EmulatorModbusBridge(std::string device, int answerTimeoutMs)
    : m_device(std::move(device)), m_timeoutMs(answerTimeoutMs), m_thread([this] { Run(); })
{}

EmulatorModbusBridge::~EmulatorModbusBridge()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // The worker must be gone before its connection is freed. A batch being carried is finished
    // first; one still pending is not carried.
    m_thread.join();
    if (m_context != nullptr) {
        modbus_close(static_cast<modbus_t*>(m_context));
        modbus_free(static_cast<modbus_t*>(m_context));
    }
}

void EmulatorModbusBridge::SetBaudrate(int baud)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_baud = baud;
}

bool EmulatorModbusBridge::Submit(const std::vector<uint8_t>& batch)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stays true after the carrying until TakeReply collects the result, so an uncollected
        // reply also makes a new batch drop.
        if (m_busy) {
            ++m_dropped;
            return false;
        }
        m_batch = batch;
        m_busy = true;
        m_pending = true;
        m_done = false;
    }
    m_wake.notify_all();
    return true;
}

bool EmulatorModbusBridge::TakeReply(std::vector<uint8_t>& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_done)
        return false;
    reply = m_batch;
    m_done = false;
    m_busy = false;
    return true;
}

uint64_t EmulatorModbusBridge::Carried() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_carried;
}

uint64_t EmulatorModbusBridge::Dropped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

void EmulatorModbusBridge::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending; });
        if (m_stop)
            return;
        m_pending = false;
        std::vector<uint8_t> batch = std::move(m_batch);
        const int baud = m_baud;
        // Callers can take the lock during the slow line work. The batch and rate are local here,
        // so a rate set meanwhile applies from the next batch.
        lock.unlock();
        Carry(batch, baud);
        lock.lock();
        m_batch = std::move(batch);
        m_done = true;
        ++m_carried;
    }
}

bool EmulatorModbusBridge::Connect(int baud)
{
    if (m_context != nullptr && m_contextBaud == baud)
        return true;
    if (m_context != nullptr) {
        modbus_close(static_cast<modbus_t*>(m_context));
        modbus_free(static_cast<modbus_t*>(m_context));
        m_context = nullptr;
    }
    modbus_t* ctx = modbus_new_rtu(m_device.c_str(), baud, 'N', 8, 1);
    if (ctx == nullptr)
        return false;
    if (modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "emulator: cannot open %s: %s\n", m_device.c_str(), modbus_strerror(errno));
        modbus_free(ctx);
        return false;
    }
    modbus_set_response_timeout(ctx, 0, static_cast<uint32_t>(m_timeoutMs) * 1000u);
    m_context = ctx;
    m_contextBaud = baud;
    return true;
}

// Each entry: request length L, reply length R, then max(L, R) bytes of room;
// two zero bytes end the batch. The answer goes over the entry: status,
// answer length, the answer without its CRC.
void EmulatorModbusBridge::Carry(std::vector<uint8_t>& batch, int baud)
{
    const bool connected = Connect(baud);
    size_t at = 0;
    while (at + 2 <= batch.size()) {
        const int requestLength = batch[at];
        const int replyLength = batch[at + 1];
        if (requestLength == 0 && replyLength == 0)
            break;
        const size_t room = static_cast<size_t>(std::max(requestLength, replyLength));
        // An entry that claims more bytes than are left ends the walk unchanged, which keeps the
        // accesses below inside the batch.
        if (at + 2 + room > batch.size())
            break;
        std::vector<uint8_t> answer;
        int status = connected ? Exchange(&batch[at + 2], requestLength, answer) : kNotSent;
        if (status == kAnswered && answer.size() > room)
            status = kTooLong;
        // The lengths are overwritten here, so the step relies on room computed before: lengths 6
        // and 8 give 8 bytes of room and a step of 10.
        batch[at] = static_cast<uint8_t>(status);
        batch[at + 1] = static_cast<uint8_t>(status == kAnswered ? answer.size() : 0);
        if (status == kAnswered)
            std::memcpy(&batch[at + 2], answer.data(), answer.size());
        at += 2 + room;
    }
}

int EmulatorModbusBridge::Exchange(const uint8_t* request, int length, std::vector<uint8_t>& answer)
{
    auto* ctx = static_cast<modbus_t*>(m_context);
    // The master only takes answers from the slave it asked.
    if (length < 2 || modbus_set_slave(ctx, request[0]) != 0)
        return kNotSent;
    // Discards bytes left from an earlier exchange, such as a late answer, which could be taken
    // for this one's.
    modbus_flush(ctx);
    if (modbus_send_raw_request(ctx, const_cast<uint8_t*>(request), length) < 0)
        return kNotSent;
    uint8_t frame[MODBUS_RTU_MAX_ADU_LENGTH];
    const int received = modbus_receive_confirmation(ctx, frame);
    // An error or timeout returns -1 and ends here too. The bound keeps the length without the CRC
    // above 0: 7 bytes received make an answer of 5.
    if (received < 3)
        return kNoAnswer;
    answer.assign(frame, frame + received - 2); // without the CRC
    return kAnswered;
}

} // namespace emu

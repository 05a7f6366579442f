#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace emu {

// The module's Modbus line: carries each batch of RTU requests (without CRC)
// the host sends to a serial device as the bus master, one entry after the
// other, and writes status, length and answer over each entry. A batch is
// carried on a thread of its own, so the link keeps answering meanwhile.
//
// Entry status: 0 answered, 1 no answer in time, 3 the answer does not fit
// the entry's room, 4 the request could not be sent.
class EmulatorModbusBridge {
public:
    static constexpr int kAnswered = 0;
    static constexpr int kNoAnswer = 1;
    static constexpr int kTooLong = 3;
    static constexpr int kNotSent = 4;

    EmulatorModbusBridge(std::string device, int answerTimeoutMs);
    ~EmulatorModbusBridge();
    EmulatorModbusBridge(const EmulatorModbusBridge&) = delete;
    EmulatorModbusBridge& operator=(const EmulatorModbusBridge&) = delete;

    // The line's data rate for the batches that follow.
    void SetBaudrate(int baud);
    // Takes a batch; a batch that arrives while one is carried is dropped,
    // as the module has one buffer.
    bool Submit(const std::vector<uint8_t>& batch);
    // The carried batch, once it is done.
    bool TakeReply(std::vector<uint8_t>& reply);
    // Batches carried so far and batches dropped.
    uint64_t Carried() const;
    uint64_t Dropped() const;

private:
    void Run();
    void Carry(std::vector<uint8_t>& batch, int baud);
    int Exchange(const uint8_t* request, int length, std::vector<uint8_t>& answer);
    bool Connect(int baud);

    std::string m_device;
    int m_timeoutMs;
    void* m_context = nullptr; // the RTU master, on the bridge's thread only
    int m_contextBaud = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_baud = 9600;
    bool m_busy = false;
    bool m_pending = false;
    bool m_done = false;
    bool m_stop = false;
    std::vector<uint8_t> m_batch;
    uint64_t m_carried = 0;
    uint64_t m_dropped = 0;
    std::thread m_thread;
};

} // namespace emu

// Prints the mean time of one Modbus::Poll with 1000 scheduled registers
// (reads at several intervals and a write changing every poll), answered at
// once by a module that accepts everything, and the heap allocations made
// over the measured polls: none expected.
#include "interpreter/AllocationCounter.h"

#include "foundation/FakeClock.h"
#include "modbus/Modbus.h"
#include "modbus/ModbusLink.h"
#include "modbus/ModbusRegister.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Answers every entry with status 0 and a frame of the expected length.
class EchoLink final : public ModbusLink {
public:
    bool HasModule() override { return true; }
    bool Send(const uint8_t* data, int size) override
    {
        std::memcpy(m_reply, data, static_cast<size_t>(size));
        for (int at = 0; at + 2 <= size && data[at] != 0;) {
            const int room = std::max(data[at], data[at + 1]);
            m_reply[at] = 0;
            m_reply[at + 1] = data[at + 1];
            at += 2 + room;
        }
        m_size = size;
        return true;
    }
    int ReadReply(uint8_t* destination, int maximum) override
    {
        const int n = std::min(m_size, maximum);
        std::memcpy(destination, m_reply, static_cast<size_t>(n));
        m_size = 0;
        return n;
    }

private:
    uint8_t m_reply[256] = {};
    int m_size = 0;
};

} // namespace

int main()
{
    FakeClock clock;
    EchoLink link;
    Modbus modbus(clock, &link);
    for (int i = 0; i < 1000; ++i) {
        const int address = 1 + i / 200;
        modbus.AddRegister(address, "", i, "", (i % 10) * 40, false, i % 4 == 0);
        modbus.ScheduleRead(modbus.FindRegister(ModbusRegister::MakeKey(address, i, false)));
    }
    modbus.AddRegister(9, "", 1, "", 0, true, false);
    ModbusRegister* out = modbus.FindRegister(ModbusRegister::MakeKey(9, 1, true));
    for (int i = 0; i < 1000; ++i)
        modbus.Poll();

    constexpr int kPolls = 100000;
    const int64_t allocations = AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPolls; ++i) {
        modbus.ScheduleWrite(out, static_cast<uint32_t>(i));
        modbus.Poll();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Modbus::Poll, 1000 registers: %.2f us a poll, %lld allocations\n", seconds / kPolls * 1e6,
                static_cast<long long>(AllocationCount() - allocations));
    return 0;
}

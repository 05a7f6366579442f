// The Modbus exchange on arbitrary replies: the first byte picks the batch
// (reads and writes of 16 and 32 bits), the rest comes back as the module's
// reply. Nothing may be read outside the buffer, a 16-bit read must never
// hold more than 16 bits, and the reply is always taken so the next batch
// can leave (a reply no entry of which was answered counts as the one
// failed batch, never as a lost one).
#include "QuietLog.h"
#include "foundation/FakeClock.h"
#include "modbus/Modbus.h"
#include "modbus/ModbusLink.h"
#include "modbus/ModbusRegister.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class BytesLink final : public ModbusLink {
public:
    BytesLink(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool HasModule() override { return true; }
    bool Send(const uint8_t* data, int size) override
    {
        if (size < 2 || size > 253 || data[size - 1] != 0 || data[size - 2] != 0)
            std::abort();
        m_sent = true;
        return true;
    }
    int ReadReply(uint8_t* destination, int maximum) override
    {
        if (!m_sent)
            return 0;
        m_sent = false;
        const int n = static_cast<int>(std::min<size_t>(m_size, static_cast<size_t>(maximum)));
        if (n > 0)
            std::memcpy(destination, m_data, static_cast<size_t>(n));
        return n;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    bool m_sent = false;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FakeClock clock;
    BytesLink link(data + 1, size - 1);
    Modbus modbus(clock, &link);
    const int count = 1 + data[0] % 32;
    for (int i = 0; i < count; ++i) {
        const bool write = (data[0] >> 5 & 1) != 0 && i % 2 == 1;
        const bool is32 = (data[0] >> 6 & 1) != 0 && i % 3 == 0;
        modbus.AddRegister(1 + i % 3, "", i, "", 0, write, is32);
        ModbusRegister* reg = modbus.FindRegister(ModbusRegister::MakeKey(1 + i % 3, i, write));
        if (write)
            modbus.ScheduleWrite(reg, 0x12345678u);
        else
            modbus.ScheduleRead(reg);
    }
    modbus.Poll();
    modbus.Poll();
    if (modbus.GetFailureCount() > 1)
        std::abort();
    for (const ModbusRegister* reg = modbus.GetNextRegister(nullptr); reg != nullptr; reg = modbus.GetNextRegister(reg))
        if (!reg->IsWrite() && !reg->Is32Bit() && reg->GetValue() > 0xFFFF)
            std::abort();
    return 0;
}

// The logic-array reader on arbitrary text: the lines are read, run a few
// times against inputs taken from the bytes, written and read again. Written
// text must read back to the same text, no line may hold more terms than it
// has room for, the net table stays within its bound and no signal outside
// the signal tables is read or switched.
#include "QuietLog.h"
#include "io/BackEndSignals.h"
#include "io/LogicArray.h"
#include "io/Signal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class ByteSignals final : public BackEndSignals {
public:
    ByteSignals(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool GetInput(int signal) const override { return Bit(Checked(signal)); }
    bool GetOutputState(int signal) const override { return Bit(Checked(signal) + 7); }
    void SetOutputUnbuffered(int signal, bool) override { Checked(signal); }

private:
    static int Checked(int signal)
    {
        if (!Signal::IsValidNumber(signal))
            std::abort();
        return signal;
    }
    bool Bit(int n) const { return m_size > 0 && (m_data[static_cast<size_t>(n) % m_size] >> (n % 8)) & 1; }

    const uint8_t* m_data;
    size_t m_size;
};

std::string Text(const LogicArray& array)
{
    std::string text;
    for (const LogicLine& line : array.Lines()) {
        if (line.m_inputCount < 0 || line.m_inputCount > LogicLine::kMaxInputs)
            std::abort();
        text += line.GetText() + "\n";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    LogicArray array;
    array.ReadFromText(input);
    if (array.NetCount() > LogicArray::kMaxNet + 1)
        std::abort();
    ByteSignals io(data, size);
    for (int pass = 0; pass < 3; ++pass)
        array.Execute(io);

    const std::string written = Text(array);
    LogicArray again;
    again.ReadFromText(written);
    if (again.Lines().size() != array.Lines().size() || Text(again) != written)
        std::abort();
    for (int n = array.NextNetNumber(-1); n >= 0; n = array.NextNetNumber(n))
        if (n > LogicArray::kMaxNet)
            std::abort();
    return 0;
}

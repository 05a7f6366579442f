// The hot-key loader on arbitrary file text: the current and both old
// layouts, imports that keep the existing bindings, and loading function
// buttons only, with the re-assign questions answered from the input. Whatever
// the table holds afterwards is saved and loaded again: it must come back equal.
#include "MemoryFile.h"
#include "QuietLog.h"
#include "hotkeys/HotkeyPrompt.h"
#include "hotkeys/Hotkeys.h"
#include "hotkeys/JogSettingsSource.h"
#include "parameters/ParaFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class BitPrompt : public HotkeyPrompt {
public:
    explicit BitPrompt(uint32_t bits) : m_bits(bits) {}
    bool AskYesNo(const std::string&, const std::string&) override
    {
        const bool yes = (m_bits & 1u) != 0;
        m_bits = (m_bits >> 1) | (yes ? 0x80000000u : 0u);
        return yes;
    }
    void Notify(const std::string&) override {}

private:
    uint32_t m_bits;
};

class NoJogSettings : public JogSettingsSource {
public:
    HotkeyJogSettings Read() const override { return {}; }
};

bool SameTable(const Hotkeys& a, const Hotkeys& b)
{
    for (int i = 0; i < a.GetActionCount(); ++i) {
        if (a.GetBindingCount(i) != b.GetBindingCount(i))
            return false;
        HotkeyBinding x;
        HotkeyBinding y;
        for (int k = 0; a.GetBinding(i, k, x); ++k)
            if (!b.GetBinding(i, k, y) || !(x == y))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int mode = data[0] % 4; // 0 "Hotkeys.txt", 1 import, 2 function buttons only, 3 old keys in the GUI file
    BitPrompt prompt(data[1] * 0x01010101u);
    NoJogSettings settings;
    MemoryFile text(data + 2, size - 2);
    ParaFile input;
    if (!input.Open(text.Path()))
        return 0;
    ParaFile hotkeysFile; // never opened: conversions stay in memory
    ParaFile empty;

    Hotkeys table(prompt, settings);
    table.AssignKey(48, HotkeyBinding::FunctionButton(1));
    switch (mode) {
    case 0:
        table.Load(input, false, {&input, &empty});
        break;
    case 1:
        table.Load(input, false, {&hotkeysFile, &empty});
        break;
    case 2:
        table.Load(input, true, {&input, &empty});
        break;
    default:
        table.Load(empty, false, {&empty, &input});
        break;
    }

    ParaFile saved;
    saved.KeepInMemory();
    if (!table.Save(true, saved))
        std::abort();
    const std::string written = saved.Serialize();
    MemoryFile again(reinterpret_cast<const uint8_t*>(written.data()), written.size());
    ParaFile reread;
    if (!reread.Open(again.Path()))
        std::abort();
    BitPrompt never(0);
    Hotkeys back(never, settings);
    if (!back.Load(reread, false, {&reread, &empty}) || !SameTable(table, back))
        std::abort();
    return 0;
}

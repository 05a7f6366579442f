/*
 * Describes mapped inputs as text for choosing and listing hot keys. Both mappings are held by
 * reference and read at each call, so they must outlive this object and a changed mapping shows
 * the next time.
 */
#include "hotkeys/HardwareSignals.h"

#include "interpreter/TextCatalog.h"

#include "driver/IoModuleBase.h"
#include "foundation/FormatString.h"
#include "io/InputSignal.h"
#include "io/IoMapping.h"

std::vector<HardwareSignals::Choice> HardwareSignals::Choices() const
{
    std::vector<Choice> choices;
    for (int n = 0; n < Signal::kCount; ++n) {
        const InputSignal* input = m_mapping.GetInput(n);
        // An input without a pin can't be picked, but Describe still names it for a row that is
        // already bound to it.
        if (input != nullptr && input->m_pin.IsAssigned())
            choices.push_back({n, FormatString("#I%d %s", n, input->GetName(m_axes).c_str())});
    }
    return choices;
}

std::optional<HardwareSignals::Shown> HardwareSignals::Describe(int number) const
{
    const InputSignal* input = m_mapping.GetInput(number);
    if (input == nullptr)
        return std::nullopt;
    Shown shown;
    shown.name = input->GetName(m_axes);
    if (input->m_pin.IsModulePin() && input->m_module != nullptr)
        shown.module = input->m_module->m_number;
    if (input->m_pin.IsAssigned())
        shown.pin = input->m_pin.GetText(input->m_module);
    return shown;
}

std::string HardwareSignals::RowText(int number) const
{
    const std::optional<Shown> shown = Describe(number);
    if (!shown)
        return {};
    // Translating the pattern before filling it lets one translation serve all signals.
    return TextCatalog::Fill(TextCatalog::Translate("%s on %s:%s"), {shown->name, shown->module, shown->pin});
}

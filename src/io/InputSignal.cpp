/*
 * Builds the name shown for an input and tells which inputs need the primary module. For the axis
 * inputs the number itself carries the meaning: the tens digit selects the kind of signal and the
 * units digit the axis. The stored name serves for custom inputs and for numbers outside these
 * patterns.
 */
#include "io/InputSignal.h"

#include "interpreter/TextCatalog.h"
#include "io/PredefinedSignals.h"
#include "parameters/AxisMapping.h"

namespace {

// Axis text of configured axis d: its channel's name with (m)/(s) on a gantry,
// the bare digit when the axis drives no channel.
std::string AxisText(int d, const AxisMapping& axes)
{
    const int channel = axes.GetChannelOfAxis(d);
    if (channel < 0)
        return std::to_string(d);
    std::string text = axes.GetChannelName(channel);
    if (axes.GetSlaveAxis(channel) >= 0)
        text += axes.GetMasterAxis(channel) == d ? "(m)" : "(s)";
    return text;
}

} // namespace

std::string InputSignal::GetName(const AxisMapping& axes) const
{
    // Custom names are shown as stored, without a catalogue lookup.
    if (IsCustom(m_number))
        return m_name;
    const int d = m_number % 10;
    // Units digit 9 stands for no axis, so 29 shows its stored name and not a limit of axis 9.
    if (d == 9)
        return TextCatalog::Translate(m_name);
    // Number 23, for example, gives tens 2 and digit 3: the limit- text with the name of axis 3.
    switch (m_number / 10) {
    case 1:
        return TextCatalog::Fill(TextCatalog::Translate("servo ready axis %s"), {AxisText(d, axes)});
    case 2:
        return TextCatalog::Fill(TextCatalog::Translate("limit- axis %s"), {AxisText(d, axes)});
    case 3:
        return TextCatalog::Fill(TextCatalog::Translate("home switch axis %s"), {AxisText(d, axes)});
    case 4:
        return TextCatalog::Fill(TextCatalog::Translate("limit+ axis %s"), {AxisText(d, axes)});
    default:
        break;
    }
    if (m_number >= 72 && m_number <= 77)
        return TextCatalog::Fill(TextCatalog::Translate("handwheel %s button"),
                                 {PredefinedSignals::DirectionText(m_number - 72)});
    return TextCatalog::Translate(m_name);
}

bool InputSignal::NeedsMainModule(int number)
{
    return (number >= 30 && number <= 38) || number == 4 || number == 9;
}

/*
 * Picks the message for a machine stop from the inputs that are on at the moment of the call. An
 * active emergency stop outranks limit switches, and a general text stands in where no name can be
 * given. Each method holds its own shared pointers to the axes and the mapping, so these objects
 * stay alive until the text is built.
 */
#include "realmachine/MachineStopTexts.h"

#include "foundation/ErrorCode.h"
#include "interpreter/TextCatalog.h"
#include "io/BackEndSignals.h"
#include "io/IoMapping.h"
#include "io/MappingSnapshot.h"
#include "parameters/AxisMapping.h"

namespace {

constexpr int kEmergencyStopInput = 1;
constexpr int kLimitMinusInput = 20;
constexpr int kLimitPlusInput = 40;

} // namespace

MachineStopTexts::MachineStopTexts(const IoMapping& mapping, const BackEndSignals& signals, AxesSource axes)
    : m_mapping(mapping), m_signals(signals), m_axes(std::move(axes))
{}

std::string MachineStopTexts::SwitchErrorText(int32_t code) const
{
    const std::string estop = TextCatalog::Translate("emergency stop switch triggered");
    if (m_signals.GetInput(kEmergencyStopInput))
        return estop;
    const std::shared_ptr<const AxisMapping> axes = m_axes();
    const std::shared_ptr<const MappingSnapshot> mapping = m_mapping.Snapshot();
    std::string suffix;
    // Limit switches belong to the drives: a gantry's slave has its own.
    for (int a = 0; a < AxisMapping::NumSlots && suffix.empty(); ++a) {
        if (!axes->IsAxisActive(a))
            continue;
        // Slot 2, for example, looks at inputs 22 and 42. The first active switch ends both loops,
        // because the suffix is then no longer empty.
        for (int signal : {kLimitMinusInput + a, kLimitPlusInput + a}) {
            if (!m_signals.GetInput(signal))
                continue;
            const InputSignal* in = mapping->GetInput(signal);
            suffix = ": " + (in != nullptr ? in->GetName(*axes) : std::to_string(signal));
            // A switch found on overrides the code passed in, so the limit text is chosen whatever
            // the caller reported.
            code = static_cast<int32_t>(ErrorCode::LimitSwitch);
            break;
        }
    }
    // If the caller reported a limit switch that has been released since, the limit text still
    // appears, only without a name.
    if (code != static_cast<int32_t>(ErrorCode::LimitSwitch))
        return estop;
    return TextCatalog::Translate("limit or home switch triggered") + suffix;
}

std::string MachineStopTexts::AlarmErrorText(int signal) const
{
    const std::shared_ptr<const MappingSnapshot> mapping = m_mapping.Snapshot();
    if (const InputSignal* in = mapping->GetInput(signal))
        return TextCatalog::Fill(TextCatalog::Translate("Alarm triggered: %s"), {in->GetName(*m_axes())});
    return TextCatalog::Translate(signal == 2 ? "alarm input #1 triggered" : "alarm input #2 triggered");
}

std::string MachineStopTexts::ServoErrorText(int32_t mask) const
{
    const std::shared_ptr<const AxisMapping> axes = m_axes();
    std::string list;
    for (int c = 0; c < AxisMapping::NumChannels; ++c) {
        // Bits of unused channels are ignored: mask 5 with only channel 0 in use names that
        // channel alone. If no channel is left, the general text is used.
        if (!axes->IsChannelUsed(c) || (mask & (1 << c)) == 0)
            continue;
        if (!list.empty())
            list += ", ";
        list += axes->GetChannelName(c);
    }
    if (list.empty())
        return TextCatalog::Translate("one or more servo drives not ready");
    return TextCatalog::Fill(TextCatalog::Translate("servo drive of axis %s is not ready"), {list});
}

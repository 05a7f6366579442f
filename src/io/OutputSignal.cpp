/*
 * Builds the display name of an output and searches its pin slots.
 */
#include "io/OutputSignal.h"

#include "interpreter/TextCatalog.h"

std::string OutputSignal::GetName() const
{
    if (IsCustom(m_number))
        return m_name;
    // The pattern is translated before the axis number goes in, so one catalogue text serves six
    // outputs: 63 gives axis 3.
    if (m_number >= 61 && m_number <= 66) {
        // The catalogue text carries a %d; it is never used as a printf format.
        std::string text = TextCatalog::Translate("handwheel axis%d LED");
        const size_t at = text.find("%d");
        if (at != std::string::npos)
            text.replace(at, 2, std::to_string(m_number - 60));
        return text;
    }
    return TextCatalog::Translate(m_name);
}

int OutputSignal::FirstFreeSlot() const
{
    for (int i = 0; i < kMaxPins; ++i)
        if (!m_pins[static_cast<size_t>(i)].IsAssigned())
            return i;
    // One past the last slot, so compare with kMaxPins before indexing.
    return kMaxPins;
}

int OutputSignal::FindPin(const IoPin& pin) const
{
    for (int i = 0; i < kMaxPins; ++i)
        if (m_pins[static_cast<size_t>(i)].IsAssigned() && m_pins[static_cast<size_t>(i)] == pin)
            return i;
    return -1;
}

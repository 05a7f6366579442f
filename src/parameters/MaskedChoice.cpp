/*
 * Keeps a choice control in step with a bit mask of axis names and converts between item positions
 * and name indices. Both conversions count set bits in the mask, so items must stay in ascending
 * bit order and be changed only through SetMask.
 */
#include "parameters/MaskedChoice.h"

#include "parameters/AxisNames.h"
#include "parameters/ChoiceControl.h"
#include "parameters/MachineKinds.h"

namespace {
constexpr int kNumNames = 28;
}

MaskedChoice::MaskedChoice(uint32_t mask, ChoiceControl* control, const std::string& noAxisText)
    : m_mask(0), m_control(control), m_noAxisText(noAxisText)
{
    // SetMask starts from an empty old mask here, so the control must be empty too.
    if (m_control)
        m_control->Clear();
    SetMask(mask);
}

MaskedChoice::~MaskedChoice()
{
    m_mask = 0;
    m_control = nullptr;
}

std::string MaskedChoice::ItemText(int nameIndex) const
{
    if (nameIndex == 0)
        return m_noAxisText;
    return AxisNames[nameIndex];
}

void MaskedChoice::SetMask(uint32_t mask)
{
    if (m_control) {
        int pos = 0;
        for (int n = 0; n < kNumNames; ++n) {
            const uint32_t bit = 1u << n;
            const bool inOld = (m_mask & bit) != 0;
            const bool inNew = (mask & bit) != 0;
            if (inOld && !inNew) {
                // The position stays, since the next item moves into the gap. From mask 3 to 6,
                // item 0 goes, bit 1 stays at 0 and bit 2 is inserted at 1.
                m_control->Delete(pos);
            } else if (!inOld && inNew) {
                m_control->Insert(ItemText(n), pos);
                ++pos;
            } else if (inOld && inNew) {
                ++pos;
            }
        }
    }
    m_mask = mask;
}

int MaskedChoice::GetSelectedIndex() const
{
    if (!m_control)
        return 0;
    const int sel = m_control->GetSelection();
    if (sel < 0)
        return 0;
    const int bit = MachineKinds::NthBitPosition(m_mask, sel + 1);
    return bit < 0 ? 0 : bit;
}

void MaskedChoice::SetSelectedIndex(int index)
{
    if (!m_control)
        return;
    if (index < 0 || index >= kNumNames) {
        m_control->SetSelection(-1);
        return;
    }
    // The set bits below the index give its position: in mask 11, index 3 is item 2.
    m_control->SetSelection(MachineKinds::CountSetBits(m_mask, index));
}

std::string MaskedChoice::GetSelectedText() const
{
    if (!m_control)
        return std::string();
    const int sel = m_control->GetSelection();
    return sel < 0 ? std::string() : m_control->GetString(sel);
}

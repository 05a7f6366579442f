#pragma once

#include <cstdint>
#include <string>

class ChoiceControl;

// Binds a choice control to a mask over the axis-name table: item k of the
// control is the k-th set bit of the mask.
class MaskedChoice {
public:
    MaskedChoice() = default;
    MaskedChoice(uint32_t mask, ChoiceControl* control, const std::string& noAxisText);
    ~MaskedChoice();
    MaskedChoice(const MaskedChoice&) = default;
    MaskedChoice& operator=(const MaskedChoice&) = default;

    // Applies only the difference between the old and the new mask to the control.
    void SetMask(uint32_t mask);
    uint32_t GetMask() const { return m_mask; }
    // Axis-name index of the selected item, 0 without control, selection or bit.
    int GetSelectedIndex() const;
    // Selects the item of axis-name index 0..27; any other index selects nothing.
    void SetSelectedIndex(int index);
    // Text of the selected item; empty when nothing is selected.
    std::string GetSelectedText() const;

    std::string ItemText(int nameIndex) const;

private:
    uint32_t m_mask = 0;
    ChoiceControl* m_control = nullptr; // not owned
    std::string m_noAxisText;
};

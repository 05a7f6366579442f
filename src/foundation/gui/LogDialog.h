#pragma once

#include <wx/dialog.h>

class wxCheckListBox;
class wxChoice;

// Chooses which log categories and from which priority on lines reach the
// log file and the shared log ring. Converts between its controls and the
// category mask and level only; the caller applies and stores them on OK.
class LogDialog : public wxDialog {
public:
    static constexpr int NumCategories = 10;
    static constexpr int NumLevels = 8;

    LogDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

    // Ticks exactly the categories whose bit is set; other bits are ignored.
    void SetMask(int mask);
    // The bits of the ticked categories (priority bits 0).
    int GetMask() const;
    void SetLevel(int level);
    int GetLevel() const;

    // The category bit of check list item k.
    static int CategoryBit(int item);

    wxCheckListBox* m_categories;
    wxChoice* m_level;
};

#pragma once

#include "widgets/gui/AskMsgField.h"
#include "widgets/gui/BaseDialog.h"

class wxFlexGridSizer;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;

// The question a running program asks the operator: a message, an optional
// headline and picture, up to ten labelled number fields, OK and Cancel.
// Enter in a field moves to the next one; in the last field it is OK.
class AskMsgDialog : public BaseDialog {
public:
    static constexpr int MaxFields = 10;
    // The width (DIP) a note wraps at.
    static constexpr int NoteWidth = 400;

    explicit AskMsgDialog(wxWindow* parent = nullptr, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize);

    // The window id reserved for value field 0 to 9 of this dialog.
    wxWindowID GetFieldId(int index) const;
    void BindEnterKey(int index, bool isLast);

    // Adds the field as row `index` (label and a right-aligned value with a
    // validator of the field's kind and bounds) and binds Enter on it.
    void AddField(AskMsgField& field, int index, bool isLast);
    // Fits the dialog to its rows.
    void FitFields();
    // After OK: the control's text into the field's value.
    static void ReadBack(AskMsgField& field);

    int GetLastField() const { return m_lastField; }
    // Shows a line under the message about something the dialog could not
    // do, such as a picture it refused.
    void ShowNote(const wxString& text);

    wxPanel* m_panel;
    wxStaticBitmap* m_icon;
    wxStaticText* m_headline;
    wxStaticText* m_message;
    wxStaticText* m_note;
    wxFlexGridSizer* m_grid;

private:
    void OnFieldEnter(wxCommandEvent& event);

    int m_lastField = 0;
};

#pragma once

#include <wx/statbox.h>

#include <ctime>
#include <functional>

class wxStyledTextCtrl;
class wxStyledTextEvent;
class MyScroller;
class ProgramRowView;

// The NC-program text area: a box labelled "G-Code" around a styled text
// control coloured by the G-code tokenizer, with colours and styles from
// the GUI settings. Read-only until a text is set or loaded.
class RichTextDisplay : public wxStaticBox {
public:
    RichTextDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, const wxString& name = wxASCII_STR(wxStaticBoxNameStr),
                    bool useLexer = true);
    ~RichTextDisplay() override;

    void SetText(const wxString& text);
    wxString GetText() const;
    // A missing file opens empty; one that cannot be read opens read-only
    // with the reason shown, and IsEditable() turns false so it is not saved.
    void LoadFile(const wxString& path, bool newProgram);
    bool IsEditable() const { return m_editable; }
    // Programs with more lines open read-only in a row view that shows only
    // the rows on the screen; the text editor never holds them.
    void SetEditLimit(int lines) { m_editLimit = lines; }
    // The row view while a program above the edit limit is shown, else null.
    ProgramRowView* RowView() const { return m_rowView; }
    const wxString& GetReadOnlyReason() const { return m_readOnlyReason; }

    void ApplyStyles();
    void SetEditMode(bool edit);
    // 0 plain, 1 italic, 2 bold, 3 bold italic; other kinds change nothing.
    static void SetStyleKind(wxStyledTextCtrl& control, int style, int kind);

    // The GUI setting that colours a style: 0 and 19 take the comment and the active ones.
    static int SettingOfStyle(int style);

    wxStyledTextCtrl& Control() { return *m_text; }
    // Wall time of a new program's header; tests fix it.
    void SetTimeSource(std::function<std::time_t()> now) { m_now = std::move(now); }

private:
    void OnSize(wxSizeEvent& event);
    void OnStyleNeeded(wxStyledTextEvent& event);
    void ShowRowView(const wxString& path);
    void HideRowView();

    wxStyledTextCtrl* m_text = nullptr;
    MyScroller* m_scroller = nullptr;
    ProgramRowView* m_rowView = nullptr;
    int m_editLimit = 1000000;
    bool m_useLexer;
    bool m_edit = false;
    bool m_editable = true;
    wxString m_readOnlyReason;
    wxString m_buffer;
    std::function<std::time_t()> m_now = [] { return std::time(nullptr); };
};

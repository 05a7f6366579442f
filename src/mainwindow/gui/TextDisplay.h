#pragma once

#include <wx/listctrl.h>

#include <functional>
#include <memory>

class TextControl;

// The program line list: a virtual list that asks the program text for a
// line only when its row is drawn, so a program of any length shows at once.
// Row r shows line r + 1 of the file that holds line 1. It never owns or
// changes the text; the caller keeps it alive while it is shown.
class TextDisplay : public wxListView {
public:
    enum Mode { Idle = 0, Running = 1, Error = 2 };

    TextDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize,
                long style = wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    ~TextDisplay() override;

    void SetText(const TextControl* text);
    int GetLineCount() const { return m_text ? m_last - m_first + 1 : 0; }
    void SetCurrentLine(int line);
    int GetCurrentLine() const { return m_current; }
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    // Colours the whole row of the line; column and length are kept for the caller.
    void MarkErrorLine(int line, int column, int length);
    int GetErrorLine() const { return m_errorLine; }

    // Called with the line the operator picked; not for selections made here.
    void SetLineClickHandler(std::function<void(int line)> handler) { m_onClick = std::move(handler); }

    wxString OnGetItemText(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;

private:
    const TextControl* m_text = nullptr;
    int m_mode = Idle;
    int m_current = 0;
    int m_first = 1;
    int m_last = 0;
    int m_errorLine = 0;
    int m_errorColumn = 0;
    int m_errorLength = 0;
    std::unique_ptr<wxItemAttr> m_errorAttr;
    std::function<void(int)> m_onClick;
    bool m_selecting = false;
};

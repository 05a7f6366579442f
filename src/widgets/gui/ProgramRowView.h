#pragma once

#include <wx/window.h>

#include <memory>

class TextControl;

// A read-only view of a program too large for the text editor: it fetches,
// decodes, colours and paints only the rows on the screen, straight from the
// loaded text, so its cost does not grow with the program's length.
class ProgramRowView : public wxWindow {
public:
    ProgramRowView(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    ~ProgramRowView() override;

    // Shows the text from its first line; firstLine is the number of its first row.
    void SetText(std::shared_ptr<TextControl> text, int firstLine);
    int GetLineCount() const { return m_lineCount; }
    // Scrolls so that the line (counted from 1) is the top row and marks it.
    void GoToLine(int line);
    int GetTopLine() const { return m_top + 1; }
    int GetRowsShown() const;
    // Draws the visible rows of a client area of that size.
    void Draw(wxDC& dc, const wxSize& size);
    // The decoded text of a line (counted from 1).
    wxString GetLineText(int line) const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void ScrollRows(int rows);
    int RowHeight() const;

    std::shared_ptr<TextControl> m_text;
    int m_firstLine = 1;
    int m_lineCount = 0;
    int m_top = 0; // index of the top row
    int m_marked = -1;
    wxFont m_font;
};

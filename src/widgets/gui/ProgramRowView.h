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

    // Shows lineCount lines of the text from firstLine, the number of its first row.
    void SetText(std::shared_ptr<TextControl> text, int firstLine, int lineCount);
    int GetLineCount() const { return m_lineCount; }
    // Scrolls so that the line (counted from 1) is the top row and marks it.
    void GoToLine(int line);
    int GetTopLine() const { return m_top + 1; }
    // The first column shown; the longest line sets how far it goes.
    int GetFirstColumn() const { return m_left; }
    int GetRowsShown() const;
    // Draws the visible rows of a client area of that size.
    void Draw(wxDC& dc, const wxSize& size);
    // The decoded text of a line (counted from 1).
    wxString GetLineText(int line) const;

    // A place in the text: line counted from 1, column in characters from 0.
    struct Place {
        int line = 0;
        int column = 0;
        bool operator==(const Place&) const = default;
    };
    // The place under a client point (rows and columns beyond the text are clamped).
    Place PlaceAt(const wxPoint& point) const;
    void Select(Place anchor, Place caret);
    void SelectAll();
    bool HasSelection() const { return !(m_anchor == m_caret); }
    // Lines of the selection joined with LF.
    wxString GetSelectedText() const;
    // Puts the selection on the clipboard; false when there is none or the clipboard is busy.
    bool Copy();

private:
    void OnPaint(wxPaintEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void ScrollRows(int rows);
    void ScrollColumns(int columns);
    void UpdateScrollBars();
    int RowHeight() const;
    int CharWidth() const;
    int MarginWidth() const;
    int MaxColumns() const;

    std::shared_ptr<TextControl> m_text;
    int m_firstLine = 1;
    int m_lineCount = 0;
    int m_top = 0;  // index of the top row
    int m_left = 0; // first column shown
    int m_marked = -1;
    Place m_anchor, m_caret;
    wxFont m_font;
    int m_charWidth = 0; // of m_font, once measured
};

/*
 * Shows a program text as a virtual wxListView that stores no rows, only the line range of the
 * file and the current and faulty line. SetText sets up the column and row count, after which
 * wxWidgets calls OnGetItemText and OnGetItemAttr for rows it draws. Lines count from 1 and rows
 * from 0, so each crossing between them adds or subtracts one. SetMode, SetCurrentLine and
 * MarkErrorLine share m_errorLine, which decides between the red row and the selection highlight.
 */
#include "mainwindow/gui/TextDisplay.h"

#include "foundation/Utf8.h"
#include "interpreter/TextControl.h"

#include <algorithm>
#include <cstring>
#include <string_view>

TextDisplay::TextDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxListView(parent, id, pos, size, style), m_errorAttr(std::make_unique<wxItemAttr>(*wxBLACK, *wxRED, wxNullFont))
{
    Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
        // Select() in SetCurrentLine raises this same event, so m_selecting keeps the program's
        // own moves from reaching the handler as clicks.
        if (!m_selecting && m_onClick)
            m_onClick(static_cast<int>(event.GetIndex()) + 1);
        event.Skip();
    });
}

TextDisplay::~TextDisplay()
{
    m_text = nullptr;
}

void TextDisplay::SetText(const TextControl* text)
{
    // The old text is let go before the list is emptied, so a row drawn meanwhile comes out blank
    // instead of reading it.
    m_text = nullptr;
    m_mode = Idle;
    m_current = 0;
    m_errorLine = 0;
    m_first = 1;
    m_last = 0;
    SetItemCount(0);
    ClearAll();
    m_text = text;
    if (text == nullptr)
        return;
    // At least 8 pixels a character; wider fonts get their own width.
    const int chars = std::max(text->GetMaxLineLength(), 10);
    // With a 7 pixel font and a longest line of 4 characters this gives 8 * 10 + 16 = 96 pixels.
    AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT, std::max(8, GetCharWidth()) * chars + 16);
    int first = 0, last = 0;
    if (text->GetFileRange(1, first, last)) {
        m_first = first;
        m_last = last;
    }
    SetItemCount(GetLineCount());
    SetCurrentLine(1);
}

void TextDisplay::SetCurrentLine(int line)
{
    if (m_text == nullptr)
        return;
    if (line < m_first || line > m_last) {
        int first = 0, last = 0;
        if (!m_text->GetFileRange(line, first, last))
            return;
        m_first = first;
        m_last = last;
    }
    const long rows = GetItemCount();
    m_selecting = true;
    if (m_current > 0 && m_current - 1 < rows)
        Select(m_current - 1, false);
    m_current = line;
    if (line - 1 < rows) {
        // The selection's highlight would cover the faulty line's red.
        Select(line - 1, line != m_errorLine);
        EnsureVisible(line - 1);
    }
    m_selecting = false;
}

void TextDisplay::SetMode(int mode)
{
    m_mode = mode;
    if (mode != Error)
        m_errorLine = 0;
    // Selecting the current line again brings back the highlight that was left off while it was
    // the faulty line.
    SetCurrentLine(m_current);
    Refresh();
}

void TextDisplay::MarkErrorLine(int line, int column, int length)
{
    // SetMode still compares with the previous error line, so the current row may come back
    // highlighted and is deselected below.
    SetMode(Error);
    m_errorLine = line;
    m_errorColumn = column;
    m_errorLength = length;
    if (line >= 1 && line <= GetItemCount()) {
        if (line == m_current)
            Select(line - 1, false);
        RefreshItem(line - 1);
    }
}

wxString TextDisplay::OnGetItemText(long item, long column) const
{
    (void)column;
    if (m_text == nullptr)
        return wxEmptyString;
    std::string line;
    if (!m_text->GetLine(static_cast<int>(item) + 1, line))
        return wxEmptyString;
    // Programs are UTF-8 (the importers write it); a line that is not reads as Latin-1.
    if (Utf8::IsValid(line))
        return wxString::FromUTF8(line.data(), line.size());
    return wxString(line.data(), wxConvISO8859_1, line.size());
}

wxItemAttr* TextDisplay::OnGetItemAttr(long item) const
{
    // The list does not take over the attribute; m_errorAttr keeps it for later draws.
    if (m_errorLine > 0 && item + 1 == m_errorLine)
        return m_errorAttr.get();
    return nullptr;
}

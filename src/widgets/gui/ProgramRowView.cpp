/*
 * Shows a range of lines from a TextControl as numbered, coloured rows that can be scrolled,
 * selected and copied. SetText resets the view; the input handlers then change m_top, m_left,
 * m_anchor and m_caret and ask for a repaint, in which Draw reads the visible lines afresh. m_top
 * and m_left count from 0, while a Place has its line counted from 1 and its column from 0.
 * Painting and mouse hits share RowHeight, CharWidth and MarginWidth and so stay in step.
 */
#include "widgets/gui/ProgramRowView.h"

#include "interpreter/TextControl.h"
#include "parameters/GuiParameters.h"
#include "widgets/GcodeTokenizer.h"
#include "widgets/ProgramText.h"
#include "widgets/gui/RichTextDisplay.h"

#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/numdlg.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

wxColour Colour(int index)
{
    const RgbColour& c = TheGuiParameters().colours[index];
    return {c.r, c.g, c.b};
}

} // namespace

ProgramRowView::ProgramRowView(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxWANTS_CHARS | wxVSCROLL | wxHSCROLL | wxALWAYS_SHOW_SB),
      m_font(TheGuiParameters().fontSize > 0 ? TheGuiParameters().fontSize : 10, wxFONTFAMILY_TELETYPE,
             wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL)
{
    // wxAutoBufferedPaintDC in OnPaint requires this style, and Draw clears the whole background
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    int height = 0;
    GetTextExtent("0", &m_charWidth, &height, nullptr, nullptr, &m_font);
    // The width is a divisor in several methods, so it must not be 0.
    m_charWidth = std::max(1, m_charWidth);
    Bind(wxEVT_PAINT, &ProgramRowView::OnPaint, this);
    Bind(wxEVT_MOUSEWHEEL, &ProgramRowView::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &ProgramRowView::OnKey, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION})
        Bind(type, &ProgramRowView::OnMouse, this);
    // wxWidgets demands a handler for this event from a window that captures the mouse. Nothing
    // needs undoing, as OnMouse asks HasCapture each time.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        UpdateScrollBars();
        e.Skip();
    });
    for (auto type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &ProgramRowView::OnScroll, this);
}

ProgramRowView::~ProgramRowView() = default;

void ProgramRowView::SetText(std::shared_ptr<TextControl> text, int firstLine, int lineCount)
{
    m_text = std::move(text);
    m_firstLine = firstLine;
    // Without a text the count is 0, which Draw relies on when it uses m_text without testing it.
    m_lineCount = m_text ? lineCount : 0;
    m_top = 0;
    m_left = 0;
    m_marked = -1;
    m_anchor = m_caret = Place{};
    UpdateScrollBars();
    Refresh(false);
}

int ProgramRowView::RowHeight() const
{
    // GetCharHeight measures the window's own font, so the height is scaled by the point size of
    // m_font over 10: a height of 16 at 15 points gives 16 * 15 / 10 + 2 = 26 pixels.
    return std::max(1, GetCharHeight() * m_font.GetPointSize() / 10 + 2);
}

int ProgramRowView::CharWidth() const
{
    return m_charWidth;
}

int ProgramRowView::MarginWidth() const
{
    // The margin is two characters wider than the largest line number: 250 lines give 3 + 2 = 5
    // characters.
    const int digits = static_cast<int>(std::to_string(std::max(1, m_lineCount)).size());
    return (digits + 2) * CharWidth();
}

int ProgramRowView::MaxColumns() const
{
    // Bytes of the longest line: never fewer than its characters.
    return m_text ? m_text->GetMaxLineLength() + 1 : 1;
}

int ProgramRowView::GetRowsShown() const
{
    // Only whole rows count here; Draw also paints a row that is cut off at the bottom.
    return std::max(1, GetClientSize().y / RowHeight());
}

void ProgramRowView::UpdateScrollBars()
{
    const int columnsShown = std::max(1, (GetClientSize().x - MarginWidth()) / CharWidth());
    SetScrollbar(wxVERTICAL, m_top, GetRowsShown(), std::max(1, m_lineCount));
    SetScrollbar(wxHORIZONTAL, m_left, columnsShown, std::max(columnsShown, MaxColumns()));
}

void ProgramRowView::ScrollRows(int rows)
{
    // Callers may ask for far too much, and the clamp stops them at the ends: with 100 lines and
    // 30 rows shown, the last top row is 70.
    const int top = std::clamp(m_top + rows, 0, std::max(0, m_lineCount - GetRowsShown()));
    if (top != m_top) {
        m_top = top;
        SetScrollPos(wxVERTICAL, m_top);
        Refresh(false);
    }
}

void ProgramRowView::ScrollColumns(int columns)
{
    // Unlike the rows, the columns may scroll until only the last one is left at the edge.
    const int left = std::clamp(m_left + columns, 0, std::max(0, MaxColumns() - 1));
    if (left != m_left) {
        m_left = left;
        SetScrollPos(wxHORIZONTAL, m_left);
        Refresh(false);
    }
}

void ProgramRowView::GoToLine(int line)
{
    if (line < 1 || line > m_lineCount)
        return;
    m_marked = line - 1;
    m_top = std::clamp(line - 1, 0, std::max(0, m_lineCount - 1));
    SetScrollPos(wxVERTICAL, m_top);
    Refresh(false);
}

wxString ProgramRowView::GetLineText(int line) const
{
    if (!m_text || line < 1 || line > m_lineCount)
        return {};
    std::string raw;
    return m_text->GetLine(m_firstLine + line - 1, raw) ? wxString::FromUTF8(ProgramText::Decode(raw)) : wxString();
}

ProgramRowView::Place ProgramRowView::PlaceAt(const wxPoint& point) const
{
    if (m_lineCount == 0)
        return {};
    // Integer division rounds towards zero, so a small negative y would give row 0. The explicit
    // -1 lets a drag above the window reach the line before m_top.
    const int row = point.y < 0 ? -1 : point.y / RowHeight();
    const int line = std::clamp(m_top + row + 1, 1, m_lineCount);
    // Half a character is added to pick the nearer gap between characters: at 8 pixels a character
    // and m_left 0, a click 11 pixels into the text gives column 1 and one at 13 gives column 2.
    const int column = (point.x - MarginWidth() + CharWidth() / 2) / CharWidth() + m_left;
    return {line, std::max(0, column)};
}

void ProgramRowView::Select(Place anchor, Place caret)
{
    m_anchor = anchor;
    m_caret = caret;
    Refresh(false);
}

void ProgramRowView::SelectAll()
{
    if (m_lineCount > 0)
        Select({1, 0}, {m_lineCount, static_cast<int>(GetLineText(m_lineCount).length())});
}

wxString ProgramRowView::GetSelectedText() const
{
    if (!HasSelection())
        return {};
    // The anchor lies after the caret when the selection was made backwards, so the two are put in
    // order first.
    auto [from, to] = std::minmax(m_anchor, m_caret, [](const Place& a, const Place& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    wxString out;
    for (int line = from.line; line <= to.line; ++line) {
        const wxString text = GetLineText(line);
        const size_t begin = line == from.line ? std::min<size_t>(from.column, text.length()) : 0;
        const size_t end = line == to.line ? std::min<size_t>(to.column, text.length()) : text.length();
        if (end > begin)
            out += text.Mid(begin, end - begin);
        if (line != to.line)
            out += '\n';
    }
    return out;
}

bool ProgramRowView::Copy()
{
    if (!HasSelection() || !wxTheClipboard->Open())
        return false;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    const bool done = wxTheClipboard->SetData(new wxTextDataObject(GetSelectedText()));
    wxTheClipboard->Close();
    return done;
}

void ProgramRowView::OnMouse(wxMouseEvent& event)
{
    if (event.LeftDown()) {
        SetFocus();
        const Place place = PlaceAt(event.GetPosition());
        // With Shift the old anchor stays and the selection is extended; a plain click puts both
        // ends in one place.
        Select(event.ShiftDown() ? m_anchor : place, place);
        // The capture keeps motion and release events coming while the pointer is outside the
        // window, which the edge scrolling below needs.
        if (!HasCapture())
            CaptureMouse();
    } else if (event.Dragging() && HasCapture()) {
        // Dragging past the top or bottom edge scrolls along.
        if (event.GetY() < 0)
            ScrollRows(-1);
        else if (event.GetY() >= GetClientSize().y)
            ScrollRows(1);
        // The place is worked out after the scrolling, so it counts from the new m_top.
        Select(m_anchor, PlaceAt(event.GetPosition()));
    } else if (event.LeftUp() && HasCapture()) {
        ReleaseMouse();
    }
    event.Skip();
}

void ProgramRowView::OnScroll(wxScrollWinEvent& event)
{
    const bool vertical = event.GetOrientation() == wxVERTICAL;
    const int page = vertical ? GetRowsShown() : std::max(1, (GetClientSize().x - MarginWidth()) / CharWidth());
    const int current = vertical ? m_top : m_left;
    const wxEventType type = event.GetEventType();
    // Each event type becomes a target position, and the difference goes to ScrollRows or
    // ScrollColumns, whose clamps cut an overshoot. INT_MAX / 2 is past the end, yet leaves room
    // for the additions there without overflow.
    int target = current;
    if (type == wxEVT_SCROLLWIN_TOP)
        target = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        target = INT_MAX / 2;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        target = current - 1;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        target = current + 1;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        target = current - page;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        target = current + page;
    else
        target = event.GetPosition();
    if (vertical)
        ScrollRows(target - current);
    else
        ScrollColumns(target - current);
}

void ProgramRowView::OnWheel(wxMouseEvent& event)
{
    const int lines = event.GetLinesPerAction() > 0 ? event.GetLinesPerAction() : 3;
    // Only the sign of the rotation counts, so each event moves one full step.
    const int step = event.GetWheelRotation() > 0 ? -lines : lines;
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL || event.ShiftDown())
        ScrollColumns(step);
    else
        ScrollRows(step);
}

void ProgramRowView::OnKey(wxKeyEvent& event)
{
    const int page = GetRowsShown();
    const bool control = event.ControlDown();
    switch (event.GetKeyCode()) {
    case WXK_PAGEDOWN:
        ScrollRows(page);
        break;
    case WXK_PAGEUP:
        ScrollRows(-page);
        break;
    case WXK_DOWN:
        ScrollRows(1);
        break;
    case WXK_UP:
        ScrollRows(-1);
        break;
    case WXK_LEFT:
        ScrollColumns(-1);
        break;
    case WXK_RIGHT:
        ScrollColumns(1);
        break;
    case WXK_HOME:
        // Moving by the whole line count is at least enough to reach the first row, and ScrollRows
        // stops there. Without Control only the columns go back to the start.
        if (control)
            ScrollRows(-m_lineCount);
        ScrollColumns(-m_left);
        break;
    case WXK_END:
        if (control)
            ScrollRows(m_lineCount);
        break;
    case WXK_INSERT:
        if (control)
            Copy();
        break;
    case 'A':
    case 'C':
    case 'G':
        if (control) {
            if (event.GetKeyCode() == 'A') {
                SelectAll();
            } else if (event.GetKeyCode() == 'C') {
                Copy();
            } else {
                const long line = wxGetNumberFromUser(_("Line number:"), wxEmptyString, _("Go to line"), m_top + 1, 1,
                                                      std::max(1, m_lineCount), this);
                // A cancelled dialog returns -1, which leaves the view where it is.
                if (line > 0)
                    GoToLine(static_cast<int>(line));
            }
            break;
        }
        // Without Control these letters are passed on like any other key.
        [[fallthrough]];
    default:
        event.Skip();
        break;
    }
}

void ProgramRowView::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc, GetClientSize());
}

void ProgramRowView::Draw(wxDC& dc, const wxSize& size)
{
    dc.SetBackground(wxBrush(Colour(GuiParameters::BackColorNorm)));
    dc.Clear();
    dc.SetFont(m_font);
    const int rowHeight = RowHeight();
    const int charWidth = CharWidth();
    const int digits = static_cast<int>(std::to_string(std::max(1, m_lineCount)).size());
    const int margin = MarginWidth();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(220, 220, 220)));
    dc.DrawRectangle(0, 0, margin - charWidth / 2, size.y);
    // The clip keeps the highlights and text of a line scrolled sideways out of the number strip.
    dc.SetClippingRegion(margin - charWidth / 2, 0, size.x, size.y);
    const wxBrush selection(Colour(GuiParameters::SelBackColorN));
    auto [from, to] = std::minmax(m_anchor, m_caret, [](const Place& a, const Place& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    const bool selected = HasSelection();
    // Column c starts at this x.
    auto xOf = [&](long column) {
        // Columns left of the view land one character before the text, where the clip cuts them:
        // with m_left 10, columns 3 and 9 both give margin - charWidth, and column 12 gives margin
        // + 2 * charWidth. The upper bound keeps the product within int for the huge column that
        // stands for an open end.
        return margin + static_cast<int>(std::clamp<long>(column - m_left, -1, 100000)) * charWidth;
    };
    std::string line, raw;
    std::vector<uint8_t> styles;
    wxString run, piece;
    std::vector<wxColour> colours;
    for (int setting = 0; setting < GuiParameters::NumTokenClasses; ++setting)
        colours.push_back(Colour(setting));
    for (int row = 0; row * rowHeight < size.y; ++row) {
        const int index = m_top + row;
        if (index >= m_lineCount)
            break;
        const int y = row * rowHeight;
        const int number = index + 1;
        // On a row that is both marked and selected, the mark wins and fills the full width.
        if (index == m_marked) {
            dc.SetBrush(selection);
            dc.DrawRectangle(margin - charWidth / 2, y, size.x, rowHeight);
        } else if (selected && number >= from.line && number <= to.line) {
            const long begin = number == from.line ? from.column : 0;
            // A line that the selection runs on from is highlighted to the window's edge.
            const long end = number == to.line ? to.column : LONG_MAX / 2;
            dc.SetBrush(selection);
            dc.DrawRectangle(xOf(begin), y, std::min(xOf(end), size.x) - xOf(begin), rowHeight);
        }
        if (!m_text->GetLine(m_firstLine + index, raw))
            continue;
        line = ProgramText::Decode(raw);
        // There is one style per byte, so styles and line share an index. Columns count characters
        // instead: a character of two bytes moves start by 2 but column by 1.
        styles.assign(line.size(), 0);
        GcodeTokenizer::StyleLine(line, styles);
        // Text of one colour is drawn in one call, blanks joining the text
        // before them; a fixed-pitch font gives each piece its place from
        // the column, and only what fits the width is drawn.
        long column = 0, pieceColumn = 0;
        int pieceColour = -1;
        piece.clear();
        // Only the part from m_left on is drawn: a piece of 10 characters at column 4 with m_left
        // 6 loses its first 2 and starts at column 6. pieceColour is set together with a non-empty
        // piece, so -1 is not used as an index.
        auto flush = [&] {
            const long length = static_cast<long>(piece.length());
            if (!piece.empty() && pieceColumn + length > m_left) {
                const long skip = std::max(0L, m_left - pieceColumn);
                dc.SetTextForeground(colours[static_cast<size_t>(pieceColour)]);
                dc.DrawText(skip > 0 ? piece.Mid(static_cast<size_t>(skip)) : piece, xOf(pieceColumn + skip), y);
            }
            piece.clear();
        };
        size_t start = 0;
        while (start < line.size() && xOf(column) < size.x) {
            size_t end = start + 1;
            while (end < line.size() && styles[end] == styles[start])
                ++end;
            run = wxString::FromUTF8(line.data() + start, end - start);
            // When only blanks remain on the line the search gives npos, which is also not less
            // than end.
            const bool blank = line.find_first_not_of(' ', start) >= end;
            const int colour = RichTextDisplay::SettingOfStyle(styles[start]);
            if (blank) {
                if (!piece.empty())
                    piece += run;
            } else if (piece.empty() || colour != pieceColour) {
                // The old piece has to go out before its text, column and colour are replaced.
                flush();
                piece = run;
                pieceColumn = column;
                pieceColour = colour;
            } else {
                piece += run;
            }
            // Blanks that were not added to a piece count as well, or the text after them would
            // move left.
            column += static_cast<long>(run.length());
            start = end;
        }
        // No change of colour follows the last piece, so it is drawn here.
        flush();
    }
    dc.DestroyClippingRegion();
    dc.SetTextForeground(wxColour(75, 75, 75));
    // The numbers lie outside the clip, so they come after its removal. They are padded to the
    // width of the largest: among 250 lines, 7 gets two blanks before it.
    for (int row = 0; row * rowHeight < size.y && m_top + row < m_lineCount; ++row)
        dc.DrawText(wxString::Format("%*d", digits, m_top + row + 1), charWidth / 2, row * rowHeight);
}

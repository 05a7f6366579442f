#include "widgets/gui/ProgramRowView.h"

#include "interpreter/TextControl.h"
#include "parameters/GuiParameters.h"
#include "widgets/GcodeTokenizer.h"
#include "widgets/ProgramText.h"
#include "widgets/gui/RichTextDisplay.h"

#include <wx/dcbuffer.h>
#include <wx/numdlg.h>

#include <algorithm>
#include <cstring>
#include <vector>

ProgramRowView::ProgramRowView(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxWANTS_CHARS),
      m_font(TheGuiParameters.fontSize > 0 ? TheGuiParameters.fontSize : 10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL,
             wxFONTWEIGHT_NORMAL)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ProgramRowView::OnPaint, this);
    Bind(wxEVT_MOUSEWHEEL, &ProgramRowView::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &ProgramRowView::OnKey, this);
}

ProgramRowView::~ProgramRowView() = default;

void ProgramRowView::SetText(std::shared_ptr<TextControl> text, int firstLine)
{
    m_text = std::move(text);
    m_firstLine = firstLine;
    m_lineCount = m_text ? m_text->GetLineCounter() : 0;
    m_top = 0;
    m_marked = -1;
    Refresh(false);
}

int ProgramRowView::RowHeight() const
{
    return std::max(1, GetCharHeight() * m_font.GetPointSize() / 10 + 2);
}

int ProgramRowView::GetRowsShown() const
{
    return std::max(1, GetClientSize().y / RowHeight());
}

void ProgramRowView::ScrollRows(int rows)
{
    const int top = std::clamp(m_top + rows, 0, std::max(0, m_lineCount - GetRowsShown()));
    if (top != m_top) {
        m_top = top;
        Refresh(false);
    }
}

void ProgramRowView::GoToLine(int line)
{
    if (line < 1 || line > m_lineCount)
        return;
    m_marked = line - 1;
    m_top = std::clamp(line - 1, 0, std::max(0, m_lineCount - 1));
    Refresh(false);
}

wxString ProgramRowView::GetLineText(int line) const
{
    if (!m_text || line < 1 || line > m_lineCount)
        return {};
    const char* raw = m_text->GetLine(m_firstLine + line - 1);
    return raw ? wxString::FromUTF8(ProgramText::Decode(raw)) : wxString();
}

void ProgramRowView::OnWheel(wxMouseEvent& event)
{
    const int lines = event.GetLinesPerAction() > 0 ? event.GetLinesPerAction() : 3;
    ScrollRows(event.GetWheelRotation() > 0 ? -lines : lines);
}

void ProgramRowView::OnKey(wxKeyEvent& event)
{
    const int page = GetRowsShown();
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
    case WXK_HOME:
        if (event.ControlDown())
            ScrollRows(-m_lineCount);
        break;
    case WXK_END:
        if (event.ControlDown())
            ScrollRows(m_lineCount);
        break;
    case 'G':
        if (event.ControlDown()) {
            const long line = wxGetNumberFromUser(_("Line number:"), wxEmptyString, _("Go to line"), m_top + 1, 1,
                                                  std::max(1, m_lineCount), this);
            if (line > 0)
                GoToLine(static_cast<int>(line));
            break;
        }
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
    const RgbColour& bg = TheGuiParameters.colours[GuiParameters::BackColorNorm];
    dc.SetBackground(wxBrush(wxColour(bg.r, bg.g, bg.b)));
    dc.Clear();
    dc.SetFont(m_font);
    const int rowHeight = RowHeight();
    const int charWidth = dc.GetCharWidth();
    const int digits = static_cast<int>(std::to_string(std::max(1, m_lineCount)).size());
    const int margin = (digits + 2) * charWidth;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(220, 220, 220)));
    dc.DrawRectangle(0, 0, margin - charWidth / 2, size.y);
    std::vector<uint8_t> styles;
    for (int row = 0; row * rowHeight < size.y; ++row) {
        const int index = m_top + row;
        if (index >= m_lineCount)
            break;
        const int y = row * rowHeight;
        if (index == m_marked) {
            const RgbColour& sel = TheGuiParameters.colours[GuiParameters::SelBackColorN];
            dc.SetBrush(wxBrush(wxColour(sel.r, sel.g, sel.b)));
            dc.DrawRectangle(margin - charWidth / 2, y, size.x, rowHeight);
        }
        dc.SetTextForeground(wxColour(75, 75, 75));
        dc.DrawText(wxString::Format("%*d", digits, index + 1), charWidth / 2, y);
        const char* raw = m_text->GetLine(m_firstLine + index);
        if (raw == nullptr)
            continue;
        const std::string line = ProgramText::Decode(std::string_view(raw, std::strlen(raw)));
        styles.assign(line.size(), 0);
        GcodeTokenizer::StyleLine(line, styles);
        // Runs of one style are drawn together; only what fits the width.
        int x = margin;
        size_t start = 0;
        while (start < line.size() && x < size.x) {
            size_t end = start + 1;
            while (end < line.size() && styles[end] == styles[start])
                ++end;
            const int setting = RichTextDisplay::SettingOfStyle(styles[start]);
            const RgbColour& c = TheGuiParameters.colours[setting];
            dc.SetTextForeground(wxColour(c.r, c.g, c.b));
            const wxString text = wxString::FromUTF8(line.data() + start, end - start);
            dc.DrawText(text, x, y);
            x += dc.GetTextExtent(text).x;
            start = end;
        }
    }
}

/*
 * Widens chosen status bar fields to fit: each text update measures the text before the base class
 * handles it, and enlarges the stored width if needed.
 */
#include "mainwindow/gui/FittingStatusBar.h"

FittingStatusBar::FittingStatusBar(wxWindow* parent) : wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE)
{}

void FittingStatusBar::SetFields(const std::vector<int>& widths, const std::vector<int>& fitted)
{
    m_widths = widths;
    m_fitted.assign(widths.size(), false);
    for (int field : fitted)
        if (field >= 0 && field < static_cast<int>(widths.size()))
            m_fitted[field] = true;
    SetFieldsCount(static_cast<int>(m_widths.size()), m_widths.data());
}

int FittingStatusBar::NeededWidth(const wxString& text) const
{
    return GetTextExtent(text).x + FromDIP(16);
}

void FittingStatusBar::DoUpdateStatusText(int number)
{
    if (number >= 0 && number < static_cast<int>(m_fitted.size()) && m_fitted[number]) {
        const int needed = NeededWidth(GetStatusText(number));
        // At 100% scaling, a text 110 pixels wide needs 126, so a width of 100 grows to 126, while
        // one of 150 stays.
        if (needed > m_widths[number]) {
            m_widths[number] = needed;
            SetStatusWidths(static_cast<int>(m_widths.size()), m_widths.data());
        }
    }
    wxStatusBar::DoUpdateStatusText(number);
}

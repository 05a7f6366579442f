#pragma once

#include <vector>

#include <wx/statusbr.h>

// A status bar whose chosen fields widen to show their whole text (a long
// user name, say); the other fields keep their widths, fixed or a share of
// what is left. A fitted field never narrows again, so the bar does not
// jump with every change of its text.
class FittingStatusBar : public wxStatusBar {
public:
    explicit FittingStatusBar(wxWindow* parent);

    // widths as for SetStatusWidths; a fitted field's width is its least.
    void SetFields(const std::vector<int>& widths, const std::vector<int>& fitted);
    // What a fitted field needs for text: the text and the margins the bar draws.
    int NeededWidth(const wxString& text) const;

protected:
    void DoUpdateStatusText(int number) override;

private:
    std::vector<int> m_widths;
    std::vector<bool> m_fitted;
};

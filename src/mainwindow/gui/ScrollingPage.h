#pragma once

#include <wx/scrolwin.h>

// A notebook page that scrolls where the window is smaller than its controls
// need (the frame's minimum size is smaller than some pages), so that no
// control is ever laid out below its minimum size. Its scroll bars take room
// of their own and always show while the page scrolls.
class ScrollingPage : public wxScrolledWindow {
public:
    explicit ScrollingPage(wxWindow* parent);

    // A control shown or hidden since the last size event changes what the
    // page needs: the scrolled area follows before the controls are placed.
    bool Layout() override;

protected:
    // The page never moves on its own: a button that takes the focus with a
    // press would move from under the pointer and lose the release.
    bool ShouldScrollToChildOnFocus(wxWindow*) override { return false; }

private:
    bool m_fitting = false;
};

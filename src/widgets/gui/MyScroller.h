#pragma once

#include <wx/scrolbar.h>

// A vertical scroll bar that remembers the values last given to it.
class MyScroller : public wxScrollBar {
public:
    MyScroller(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);

    void SetThumbPos(int position);
    void SetScrollState(int position, int thumbSize, int range, int pageSize);

    int m_position = 0;
    int m_thumbSize = 0;
    int m_range = 0;
    int m_pageSize = 0;
};

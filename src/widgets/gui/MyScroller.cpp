/*
 * Passes scroll values on to a vertical wxScrollBar and keeps a copy of them. The copies come from
 * the arguments and are not read back from the bar.
 */
#include "widgets/gui/MyScroller.h"

MyScroller::MyScroller(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxScrollBar(parent, id, pos, size, wxSB_VERTICAL, wxDefaultValidator, wxScrollBarNameStr)
{}

void MyScroller::SetThumbPos(int position)
{
    SetThumbPosition(position);
    m_position = position;
}

void MyScroller::SetScrollState(int position, int thumbSize, int range, int pageSize)
{
    SetScrollbar(position, thumbSize, range, pageSize, true);
    m_position = position;
    m_thumbSize = thumbSize;
    m_range = range;
    m_pageSize = pageSize;
}

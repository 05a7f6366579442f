#pragma once

#include "app/KeyFilter.h"

class wxEvent;

// The toolkit side of the key filter: picks the key events out of every
// event the application sees, notes whether a field that takes typed keys
// has the focus and whether a modal box is open,
// and answers in the toolkit's filter codes.
class WxKeyFilter {
public:
    explicit WxKeyFilter(KeyFilter& filter) : m_filter(filter) {}
    // wxApp::FilterEvent's answer: -1 goes on as usual, 1 was handled.
    int Filter(wxEvent& event);

private:
    KeyFilter& m_filter;
};

#pragma once

#include <vector>

class wxListCtrl;
class wxMouseEvent;

// The message lists' pop-up: a right click on any of them offers "Clear",
// which empties every list, since they show the same messages.
class MessageListMenu {
public:
    explicit MessageListMenu(std::vector<wxListCtrl*> lists);
    int ClearId() const { return m_clearId; }
    void ClearAll();

private:
    void OnRightClick(wxListCtrl& list, wxMouseEvent& event);

    std::vector<wxListCtrl*> m_lists;
    int m_clearId;
};

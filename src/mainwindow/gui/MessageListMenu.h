#pragma once

#include <vector>

class wxListCtrl;
class wxMouseEvent;
class wxPoint;

// The message lists' pop-up: a right click on any of them offers "Clear",
// which empties every list, since they show the same messages. Each list's
// one column keeps its messages whole, and the pointer over a message shows
// it as a tip.
class MessageListMenu {
public:
    explicit MessageListMenu(std::vector<wxListCtrl*> lists);
    int ClearId() const { return m_clearId; }
    void ClearAll();
    // The column as wide as the list or its longest message.
    static void FitColumn(wxListCtrl& list);

private:
    void OnRightClick(wxListCtrl& list, wxMouseEvent& event);
    static void ShowTipAt(wxListCtrl& list, const wxPoint& point);

    std::vector<wxListCtrl*> m_lists;
    int m_clearId;
};

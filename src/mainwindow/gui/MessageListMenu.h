#pragma once

#include <functional>
#include <vector>

class MessageListStore;
class wxListCtrl;
class wxMenu;
class wxMouseEvent;
class wxPoint;

// The message lists' pop-up: a right click on any of them offers "Clear",
// which empties the store they all show. The pointer over a message shows
// it as a tip.
class MessageListMenu {
public:
    MessageListMenu(std::vector<wxListCtrl*> lists, MessageListStore& store);
    int ClearId() const { return m_clearId; }
    void ClearAll();
    const std::vector<wxListCtrl*>& Lists() const { return m_lists; }
    // How the menu is popped up (tests read or pick it instead of waiting on a person).
    using Popup = std::function<void(wxListCtrl& list, wxMenu& menu, const wxPoint& at)>;
    void SetPopup(Popup popup) { m_popup = std::move(popup); }

private:
    void OnRightClick(wxListCtrl& list, wxMouseEvent& event);
    static void ShowTipAt(wxListCtrl& list, const wxPoint& point);

    std::vector<wxListCtrl*> m_lists;
    MessageListStore& m_store;
    int m_clearId;
    Popup m_popup;
};

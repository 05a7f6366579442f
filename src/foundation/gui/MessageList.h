#pragma once

#include "foundation/MessageListStore.h"
#include "foundation/MessageListView.h"

#include <wx/listctrl.h>

#include <memory>
#include <vector>

class MessageMirror;

// The operator's message list: the last 100 lines of its store in a one-column
// virtual list. Lines may be added to the store from any thread; the GUI
// thread polls IsUpdatePending and calls UpdateViews. Text widths are
// measured here, on the GUI thread; the column only grows, and fills the
// list at least.
class MessageList : public wxListCtrl, public MessageListView {
public:
    MessageList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
                const wxString& name = wxListCtrlNameStr);
    // Shows store, which must outlive the list, instead of a store of its own.
    MessageList(wxWindow* parent, wxWindowID id, MessageListStore& store, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
    ~MessageList() override;

    MessageListStore& GetStore() { return m_store; }
    int GetTrackedWidth() const { return m_columnWidth; }

    void UpdateView() override;

    // Mirrors showing this list; they are let go when the list goes first.
    void AddMirror(MessageMirror* mirror);
    void RemoveMirror(MessageMirror* mirror);

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    std::unique_ptr<MessageListStore> m_ownStore;
    MessageListStore& m_store;
    int m_columnWidth;
    std::vector<MessageMirror*> m_mirrors;
};

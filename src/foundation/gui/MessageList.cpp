/*
 * Shows the lines of a store in a virtual list control, which asks OnGetItemText for a row's text
 * instead of holding copies. Both constructors attach the list to its store as a view, and
 * UpdateView then brings item count and column width up to date. The destructor lets the mirrors
 * go and detaches from the store.
 */
#include "foundation/gui/MessageList.h"

#include "foundation/gui/MessageListLayout.h"
#include "foundation/gui/MessageMirror.h"

#include <algorithm>

MessageList::MessageList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxValidator& validator, const wxString& name)
    : wxListCtrl(parent, id, pos, size, MessageListLayout::Style(style), validator, name),
      m_ownStore(std::make_unique<MessageListStore>()), m_store(*m_ownStore),
      m_columnWidth(MessageListLayout::AddColumn(*this))
{
    m_store.AttachView(this);
    // The resize handler keeps a reference to m_columnWidth, so it works with the width UpdateView
    // stored last.
    MessageListLayout::FillOnResize(*this, m_columnWidth);
    MessageListLayout::TipLongRows(*this);
}

MessageList::MessageList(wxWindow* parent, wxWindowID id, MessageListStore& store, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, MessageListLayout::Style(style)), m_store(store),
      m_columnWidth(MessageListLayout::AddColumn(*this))
{
    m_store.AttachView(this);
    MessageListLayout::FillOnResize(*this, m_columnWidth);
    MessageListLayout::TipLongRows(*this);
    // Lines printed before the list existed are shown at once.
    UpdateView();
}

// The loop walks a copy of m_mirrors because each Detach calls back RemoveMirror, which erases
// from the vector itself.
MessageList::~MessageList()
{
    // Siblings go in creation order: a mirror may outlive its list.
    for (MessageMirror* mirror : std::vector<MessageMirror*>(m_mirrors))
        mirror->Detach();
    m_store.DetachView(this);
}

// Adding a mirror twice keeps one entry.
void MessageList::AddMirror(MessageMirror* mirror)
{
    if (std::find(m_mirrors.begin(), m_mirrors.end(), mirror) == m_mirrors.end())
        m_mirrors.push_back(mirror);
}

void MessageList::RemoveMirror(MessageMirror* mirror)
{
    m_mirrors.erase(std::remove(m_mirrors.begin(), m_mirrors.end(), mirror), m_mirrors.end());
}

// While there are lines the tracked width only grows: with 300 tracked, a widest line of 240
// leaves it at 300.
void MessageList::UpdateView()
{
    const int count = m_store.Count();
    if (count == 0)
        m_columnWidth = GetColumnWidth(0);
    else
        m_columnWidth = std::max(m_columnWidth, MessageListLayout::LineWidth(*this, m_store));
    MessageListLayout::Show(*this, count, m_columnWidth);
}

wxString MessageList::OnGetItemText(long item, long) const
{
    return wxString::FromUTF8(m_store.ItemText(static_cast<int>(item)));
}

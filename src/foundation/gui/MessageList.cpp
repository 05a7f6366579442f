#include "foundation/gui/MessageList.h"

#include "foundation/gui/MessageListLayout.h"

#include <algorithm>

MessageList::MessageList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxValidator& validator, const wxString& name)
    : wxListCtrl(parent, id, pos, size, MessageListLayout::Style(style), validator, name),
      m_columnWidth(MessageListLayout::AddColumn(*this))
{
    m_store.AttachView(this);
}

MessageList::~MessageList()
{
    m_store.DetachView(this);
}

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

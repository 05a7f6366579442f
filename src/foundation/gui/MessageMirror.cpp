/*
 * Displays the lines of another list's store in a virtual list control of its own. AttachTo ties
 * the mirror to the list, which lets it go on destruction, and to the model, whose OnUpdate leads
 * to UpdateView.
 */
#include "foundation/gui/MessageMirror.h"

#include "foundation/gui/MessageList.h"
#include "foundation/gui/MessageListLayout.h"

#include <algorithm>

MessageMirror::MessageMirror(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                             const wxValidator& validator, const wxString& name)
    : wxListCtrl(parent, id, pos, size, MessageListLayout::Style(style), validator, name),
      m_columnWidth(MessageListLayout::AddColumn(*this))
{
    m_model.OnUpdate = [this] { UpdateView(); };
    MessageListLayout::FillOnResize(*this, m_columnWidth);
    MessageListLayout::TipLongRows(*this);
}

MessageMirror::~MessageMirror()
{
    Detach();
}

void MessageMirror::AttachTo(MessageList& list)
{
    // Without this the former list would keep the mirror in its m_mirrors.
    Detach();
    m_list = &list;
    list.AddMirror(this);
    m_model.AttachTo(&list.GetStore());
    UpdateView();
}

void MessageMirror::Detach()
{
    if (m_list)
        m_list->RemoveMirror(this);
    // Cleared so that a later Detach, such as the destructor's, does not touch a list that has
    // gone.
    m_list = nullptr;
    m_model.Detach();
}

void MessageMirror::UpdateView()
{
    const int count = m_model.ItemCount();
    // With no store or no lines there is nothing to measure and the width stays.
    if (MessageListStore* store = m_model.GetSource(); store && count > 0)
        m_columnWidth = std::max(m_columnWidth, MessageListLayout::LineWidth(*this, *store));
    MessageListLayout::Show(*this, count, m_columnWidth);
}

wxString MessageMirror::OnGetItemText(long item, long) const
{
    return wxString::FromUTF8(m_model.ItemText(static_cast<int>(item)));
}

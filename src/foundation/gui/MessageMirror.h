#pragma once

#include "foundation/MessageMirrorModel.h"

#include <wx/listctrl.h>

class MessageList;

// A second view of a message list's lines, without copying them; empty
// until attached and after its list has gone.
class MessageMirror : public wxListCtrl {
public:
    MessageMirror(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
                  const wxString& name = wxListCtrlNameStr);

    ~MessageMirror() override;

    void AttachTo(MessageList& list);
    void Detach();
    void UpdateView();

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    MessageMirrorModel m_model;
    MessageList* m_list = nullptr;
    int m_columnWidth;
};

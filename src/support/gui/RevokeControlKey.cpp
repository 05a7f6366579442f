/*
 * Installs itself as a program-wide event filter for its own lifetime and runs the given callback
 * when the revoke key combination goes down.
 */
#include "support/gui/RevokeControlKey.h"

#include <wx/defs.h>
#include <wx/event.h>

RevokeControlKey::RevokeControlKey(std::function<void()> revoke) : m_revoke(std::move(revoke))
{
    wxEvtHandler::AddFilter(this);
}

RevokeControlKey::~RevokeControlKey()
{
    wxEvtHandler::RemoveFilter(this);
}

int RevokeControlKey::FilterEvent(wxEvent& event)
{
    if (event.GetEventType() != wxEVT_KEY_DOWN)
        return Event_Skip;
    const auto& key = static_cast<const wxKeyEvent&>(event);
    // The modifiers must match exactly: with Alt held as well, the key passes on as usual.
    if (key.GetKeyCode() != WXK_F12 || key.GetModifiers() != (wxMOD_CONTROL | wxMOD_SHIFT))
        return Event_Skip;
    m_revoke();
    // Ends the event here, so the focused window never sees the key.
    return Event_Processed;
}

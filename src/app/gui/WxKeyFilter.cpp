#include "app/gui/WxKeyFilter.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/splash.h>
#include <wx/textctrl.h>
#include <wx/window.h>

static_assert(WXK_ESCAPE == KeyFilter::KeyEscape && WXK_F1 == KeyFilter::KeyF1 && WXK_F24 == KeyFilter::KeyF24,
              "the key filter counts in the toolkit's key codes");
static_assert(wxMOD_ALT == 1 && wxMOD_CONTROL == 2 && wxMOD_SHIFT == 4 && wxMOD_META == 8,
              "hot keys store the toolkit's modifier bits");

int WxKeyFilter::Filter(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_ACTIVATE) {
        // The start-up picture takes no keys, and goes without a deactivation.
        if (dynamic_cast<wxSplashScreen*>(event.GetEventObject()) != nullptr)
            return wxApp::Event_Skip;
        if (auto* activate = dynamic_cast<wxActivateEvent*>(&event))
            m_filter.WindowActivated(activate->GetActive());
        return wxApp::Event_Skip;
    }
    // By idle time a window of ours that took the keyboard has been activated.
    if (type == wxEVT_IDLE) {
        m_filter.EventsSettled();
        return wxApp::Event_Skip;
    }
    if (type != wxEVT_CHAR_HOOK && type != wxEVT_KEY_UP)
        return wxApp::Event_Skip;
    auto* key = dynamic_cast<wxKeyEvent*>(&event);
    if (key == nullptr)
        return wxApp::Event_Skip;
    const bool inText = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus()) != nullptr;
    const auto transition = type == wxEVT_CHAR_HOOK ? HotkeyTarget::Transition::Down : HotkeyTarget::Transition::Up;
    return m_filter.Filter({transition, key->GetKeyCode(), inText, key->GetModifiers()}) == KeyFilter::Verdict::Handled
               ? wxApp::Event_Processed
               : wxApp::Event_Skip;
}

#include "app/gui/WxKeyFilter.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/splash.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/window.h>

static_assert(WXK_ESCAPE == KeyFilter::KeyEscape && WXK_F1 == KeyFilter::KeyF1 && WXK_F24 == KeyFilter::KeyF24,
              "the key filter counts in the toolkit's key codes");
static_assert(wxMOD_ALT == 1 && wxMOD_CONTROL == 2 && wxMOD_SHIFT == 4 && wxMOD_META == 8,
              "hot keys store the toolkit's modifier bits");

namespace {

// A field the operator types into: text, an editable combo box, a number
// with its spin arrows (wxSpinButton's arrow keys change the number beside
// it), an editable program text. A composite field's inner window counts
// as the field.
bool TakesTypedKeys(const wxWindow* window)
{
    for (; window != nullptr && !window->IsTopLevel(); window = window->GetParent()) {
        if (dynamic_cast<const wxTextCtrl*>(window) != nullptr ||
            dynamic_cast<const wxSpinCtrlBase*>(window) != nullptr ||
            dynamic_cast<const wxSpinButton*>(window) != nullptr)
            return true;
        if (const auto* entry = dynamic_cast<const wxTextEntryBase*>(window); entry && entry->IsEditable())
            return true;
    }
    return false;
}

// A modal box is open, or a box of ours that stays open beside the main
// window (the MDI window) has the keyboard: Esc is the box's own.
bool BoxTakesEscape()
{
    for (const wxWindow* top : wxTopLevelWindows)
        if (const auto* dialog = dynamic_cast<const wxDialog*>(top); dialog && dialog->IsModal())
            return true;
    const wxWindow* focus = wxWindow::FindFocus();
    return focus != nullptr &&
           dynamic_cast<const wxDialog*>(wxGetTopLevelParent(const_cast<wxWindow*>(focus))) != nullptr;
}

} // namespace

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
    const auto transition = type == wxEVT_CHAR_HOOK ? HotkeyTarget::Transition::Down : HotkeyTarget::Transition::Up;
    const KeyFilter::Key typed{transition,          key->GetKeyCode(), TakesTypedKeys(wxWindow::FindFocus()),
                               key->GetModifiers(), BoxTakesEscape(),  static_cast<unsigned long>(key->GetTimestamp())};
    return m_filter.Filter(typed) == KeyFilter::Verdict::Handled ? wxApp::Event_Processed : wxApp::Event_Skip;
}

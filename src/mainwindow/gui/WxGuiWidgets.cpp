/*
 * Carries out widget requests made by numeric id on the real wxWidgets controls below one root
 * window. Each request goes through Find, which caches the control, and then through a
 * dynamic_cast where only certain control types fit. An id that is unknown or of the wrong type is
 * ignored by the setters and answered with false or 0 by the getters. LoadPictures has to run
 * before SetPicture, which otherwise hands out empty bitmaps.
 */
#include "mainwindow/gui/WxGuiWidgets.h"

#include "foundation/LogMessage.h"
#include "widgets/gui/StatusPictures.h"
#include "widgets/gui/TileToggleButton.h"
#include "widgets/gui/wxLed.h"

#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

WxGuiWidgets::WxGuiWidgets(wxWindow* root) : m_root(root)
{}

wxWindow* WxGuiWidgets::Find(int id) const
{
    // A destroyed control clears its entry; one given another id is looked up again.
    auto known = m_found.find(id);
    if (known != m_found.end() && known->second && known->second->GetId() == id)
        return known->second;
    // A miss is not cached, so a control created later under this id is still found.
    wxWindow* w = m_root->FindWindow(id);
    if (w)
        m_found[id] = w;
    return w;
}

void WxGuiWidgets::LoadPictures(const std::string& folder)
{
    // The names are gathered so that one log line reports them together, however many files are
    // missing.
    std::string missing;
    for (int i = 0; i < PictureCount; ++i) {
        const auto picture = static_cast<Picture>(i);
        bool fromFile = false;
        m_pictures[i] = StatusPictures::FromFolder(folder, picture, &fromFile);
        if (!fromFile) {
            const char* name = StatusPictureFileName(picture);
            missing += missing.empty() ? name : std::string(", ") + name;
        }
    }
    if (!missing.empty())
        LogMessage(0x12, "status pictures not in %s, the program's own shown: %s", folder.c_str(), missing.c_str());
}

bool WxGuiWidgets::IsKind(int id, DisplayKind kind) const
{
    // Find may give null; dynamic_cast then yields null too, so an unknown id is no kind at all.
    wxWindow* w = Find(id);
    switch (kind) {
    case DisplayKind::Text:
        return dynamic_cast<wxTextCtrl*>(w) != nullptr;
    case DisplayKind::Lamp:
        return dynamic_cast<wxLed*>(w) != nullptr;
    case DisplayKind::Slider:
        return dynamic_cast<wxSlider*>(w) != nullptr;
    case DisplayKind::Picture:
        return dynamic_cast<wxStaticBitmap*>(w) != nullptr;
    case DisplayKind::Label:
        return dynamic_cast<wxStaticText*>(w) != nullptr;
    }
    return false;
}

bool WxGuiWidgets::IsEnabled(int id) const
{
    wxWindow* w = Find(id);
    // IsThisEnabled reads the control's own flag. IsEnabled would also give false while a parent
    // is disabled, and hide what Enable set here.
    return w && w->IsThisEnabled();
}

void WxGuiWidgets::Enable(int id, bool on)
{
    if (wxWindow* w = Find(id))
        w->Enable(on);
}

void WxGuiWidgets::Show(int id, bool on)
{
    if (wxWindow* w = Find(id))
        w->Show(on);
}

void WxGuiWidgets::SetLabel(int id, const std::string& label)
{
    if (wxWindow* w = Find(id))
        w->SetLabel(wxString::FromUTF8(label));
}

void WxGuiWidgets::SetToggle(int id, bool pressed)
{
    // The three control types share no base class with SetValue, so each is tried in turn.
    wxWindow* w = Find(id);
    if (auto* t = dynamic_cast<wxToggleButton*>(w))
        t->SetValue(pressed);
    else if (auto* c = dynamic_cast<wxCheckBox*>(w))
        c->SetValue(pressed);
    else if (auto* tile = dynamic_cast<TileToggleButton*>(w))
        tile->SetValue(pressed);
}

void WxGuiWidgets::SetLamp(int id, bool on)
{
    if (auto* led = dynamic_cast<wxLed*>(Find(id)))
        led->SetOn(on);
}

bool WxGuiWidgets::IsLampOn(int id) const
{
    auto* led = dynamic_cast<wxLed*>(Find(id));
    return led && led->IsOn();
}

void WxGuiWidgets::SetToolTip(int id, const std::string& text)
{
    if (wxWindow* w = Find(id))
        w->SetToolTip(wxString::FromUTF8(text));
}

void WxGuiWidgets::SetText(int id, const std::string& text)
{
    wxWindow* w = Find(id);
    // ChangeValue raises no text event, unlike SetValue, so a program update is not taken for the
    // operator's typing. Other controls show the text as their label.
    if (auto* t = dynamic_cast<wxTextCtrl*>(w))
        t->ChangeValue(wxString::FromUTF8(text));
    else if (w)
        w->SetLabel(wxString::FromUTF8(text));
}

void WxGuiWidgets::SetSliderPosition(int id, int position)
{
    if (auto* s = dynamic_cast<wxSlider*>(Find(id)))
        s->SetValue(position);
}

int WxGuiWidgets::GetSliderPosition(int id) const
{
    auto* s = dynamic_cast<wxSlider*>(Find(id));
    // 0 can also be a real position; IsKind tells whether the id is a slider.
    return s ? s->GetValue() : 0;
}

void WxGuiWidgets::SetPicture(int id, Picture picture)
{
    if (auto* b = dynamic_cast<wxStaticBitmap*>(Find(id)))
        b->SetBitmap(PictureBitmap(picture));
}

void WxGuiWidgets::SetMinSize(int id, int width, int height)
{
    if (wxWindow* w = Find(id)) {
        // The minimum alone would count only at the next layout, so the size is set at once as
        // well.
        w->SetMinSize(wxSize(width, height));
        w->SetSize(wxSize(width, height));
    }
}

void WxGuiWidgets::SetFeedHoldColour(int sliderId, bool red)
{
    wxWindow* slider = Find(sliderId);
    if (!slider)
        return;
    // The normal colour is saved on the first call for this slider, before red can be set below.
    // Reading it on later calls could save the red itself, and the hold would never clear.
    if (!m_sliderColours.count(sliderId))
        m_sliderColours[sliderId] = slider->GetBackgroundColour();
    wxColour colour = red ? *wxRED : m_sliderColours[sliderId];
    slider->SetBackgroundColour(colour);
    slider->Refresh();
    if (m_feedPanel) {
        m_feedPanel->SetBackgroundColour(colour);
        m_feedPanel->Refresh();
        // Update repaints the panel now instead of waiting for the event loop.
        m_feedPanel->Update();
    }
}

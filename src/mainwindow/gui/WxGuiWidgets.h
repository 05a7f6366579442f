#pragma once

#include "mainwindow/GuiWidgets.h"

#include <map>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/weakref.h>
#include <wx/window.h>

// GuiWidgets over the real controls of a window, found by id below it.
class WxGuiWidgets : public GuiWidgets {
public:
    explicit WxGuiWidgets(wxWindow* root);

    // Loads the status pictures from the folder; a missing file is logged
    // and its drawn picture shown, the window still opens.
    void LoadPictures(const std::string& folder);
    const wxBitmap& PictureBitmap(Picture picture) const { return m_pictures[static_cast<int>(picture)]; }
    // The panel that turns red with its slider on a feed hold.
    void SetFeedHoldPanel(wxWindow* panel) { m_feedPanel = panel; }

    bool IsKind(int id, DisplayKind kind) const override;
    bool IsEnabled(int id) const override;
    void Enable(int id, bool on) override;
    void Show(int id, bool on) override;
    void SetLabel(int id, const std::string& label) override;
    void SetToggle(int id, bool pressed) override;
    void SetLamp(int id, bool on) override;
    bool IsLampOn(int id) const override;
    void SetToolTip(int id, const std::string& text) override;
    void SetText(int id, const std::string& text) override;
    void SetSliderPosition(int id, int position) override;
    int GetSliderPosition(int id) const override;
    void SetPicture(int id, Picture picture) override;
    void SetMinSize(int id, int width, int height) override;
    void SetFeedHoldColour(int sliderId, bool red) override;

private:
    wxWindow* Find(int id) const;

    wxWindow* m_root;
    // The main timer looks controls up on every tick; a search of the whole
    // window tree each time costs more than the rest of an idle tick.
    mutable std::map<int, wxWeakRef<wxWindow>> m_found;
    wxWindow* m_feedPanel = nullptr;
    wxBitmap m_pictures[PictureCount];
    std::map<int, wxColour> m_sliderColours;
};

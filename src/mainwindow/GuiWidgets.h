#pragma once

#include "widgets/StatusPicture.h"

#include <string>

// The widgets of the main window as GUI_Handler sees them, addressed by
// window id. The wx frame implements it over its real controls; tests
// record the calls.
class GuiWidgets {
public:
    enum class DisplayKind { Text = 0, Lamp = 1, Slider = 2, Picture = 3, Label = 4 };
    using Picture = StatusPicture;
    static constexpr int PictureCount = StatusPictureCount;

    virtual ~GuiWidgets() = default;

    // Whether the window exists and can serve as a display of the kind.
    virtual bool IsKind(int id, DisplayKind kind) const = 0;
    virtual bool IsEnabled(int id) const = 0;
    virtual void Enable(int id, bool on) = 0;
    virtual void Show(int id, bool on) = 0;
    virtual void SetLabel(int id, const std::string& label) = 0;
    // Toggle button, check box or tile toggle.
    virtual void SetToggle(int id, bool pressed) = 0;
    virtual void SetLamp(int id, bool on) = 0;
    virtual bool IsLampOn(int id) const = 0;
    virtual void SetToolTip(int id, const std::string& text) = 0;
    // A text field's value or a label's caption.
    virtual void SetText(int id, const std::string& text) = 0;
    virtual void SetSliderPosition(int id, int position) = 0;
    virtual int GetSliderPosition(int id) const = 0;
    virtual void SetPicture(int id, Picture picture) = 0;
    virtual void SetMinSize(int id, int width, int height) = 0;
    // The feed-hold colouring of a slider and its panel: red, or back to the colour
    // the slider had when it was registered.
    virtual void SetFeedHoldColour(int sliderId, bool red) = 0;
};

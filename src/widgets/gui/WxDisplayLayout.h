#pragma once

#include "parameters/WindowRect.h"

class GuiParameters;

// The desktop's real displays for the stored window positions.
class WxDisplayLayout : public DisplayLayout {
public:
    int GetFromPoint(int x, int y) const override;
    int GetCount() const override;

    // Binds the real displays into `gui` unless it has a layout already.
    static void BindIfNone(GuiParameters& gui);
};

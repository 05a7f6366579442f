#pragma once

#include "parameters/WindowRect.h"

// The desktop's real displays for the stored window positions.
class WxDisplayLayout : public DisplayLayout {
public:
    int GetFromPoint(int x, int y) const override;
    int GetCount() const override;

    // Registers the real displays unless another layout is registered.
    static void InstallIfNone();
};

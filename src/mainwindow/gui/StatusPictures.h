#pragma once

#include "mainwindow/GuiWidgets.h"

#include <wx/bitmap.h>

// The program's own status and soft-limit pictures, drawn here: a file of the
// same name in the images folder replaces one (WxGuiWidgets::LoadPictures).
// Status signs are 64 x 64, the soft-limit sign and the empty picture 32 x 32.
class StatusPictures {
public:
    static wxBitmap Draw(GuiWidgets::Picture picture);
};

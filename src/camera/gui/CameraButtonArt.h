#pragma once

#include <wx/bitmap.h>

// The 32 x 32 pictures of the camera windows' buttons, drawn in code.
namespace CameraButtonArt {
enum class Arrow { Up, Down, Left, Right };
// A dark grey arrow on white; with a sign, a small black plus or minus beside it.
wxBitmap ArrowPicture(Arrow direction, int sign = 0);
// The crosshair reset picture: images/resetcam.png when it loads, else drawn.
wxBitmap ResetPicture();
} // namespace CameraButtonArt

#pragma once

class RgbImage;

// A window that shows a camera picture. The manager asks for its size and
// hands it the picture scaled to fit.
class CameraDisplayTarget {
public:
    virtual ~CameraDisplayTarget() = default;
    // The window's full size in pixels.
    virtual void GetDisplaySize(int& width, int& height) const = 0;
    virtual void ShowPicture(const RgbImage& picture) = 0;
};

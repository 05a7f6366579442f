/*
 * Supplies a display that keeps a count and a copy of the last picture shown, and a ready set of
 * picture controls for fake devices.
 */
#pragma once

#include "FakeCaptureBackend.h"
#include "camera/CameraDisplayTarget.h"
#include "camera/RgbImage.h"

#include <map>

// A display that records the pictures it is given.
class RecordingDisplay final : public CameraDisplayTarget {
public:
    RecordingDisplay(int width, int height) : m_width(width), m_height(height) {}
    void GetDisplaySize(int& width, int& height) const override
    {
        width = m_width;
        height = m_height;
    }
    void ShowPicture(const RgbImage& picture) override
    {
        ++shown;
        last = picture;
    }
    // Changes the size reported from now on; the picture already kept is not touched.
    void Resize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }

    int shown = 0;
    RgbImage last;

private:
    int m_width;
    int m_height;
};

// The ten picture properties with sane ranges.
inline std::map<int, CaptureControl> AllControls()
{
    std::map<int, CaptureControl> controls;
    // The values differ by id, 100 for id 0 up to 109 for id 9, so a mixed-up property shows.
    for (int id = 0; id < 10; ++id)
        controls[id] = {0, 255, 1, 128, 100 + id, 2};
    return controls;
}

#pragma once

#include "platform/CaptureStream.h"

#include <array>

// Formats tried in turn when a device refuses the requested size in RGB;
// the frames reach the camera layer converted to 24-bit RGB whatever is chosen.
namespace CaptureFourccs {
constexpr uint32_t Rgb24 = MakeFourcc('R', 'G', 'B', '3');
constexpr uint32_t Yuyv = MakeFourcc('Y', 'U', 'Y', 'V');
constexpr uint32_t Grey = MakeFourcc('G', 'R', 'E', 'Y');
constexpr uint32_t Mjpeg = MakeFourcc('M', 'J', 'P', 'G');

// RGB24, RGB32, RGB555, RGB565, the YUV family, the grey formats, MJPEG.
// Aliases of one format (YUY2 and YUYV, the three grey names) appear once.
constexpr std::array<uint32_t, 15> FallbackOrder{
    Rgb24,
    MakeFourcc('R', 'G', 'B', '4'),
    MakeFourcc('R', 'G', 'B', 'O'),
    MakeFourcc('R', 'G', 'B', 'P'),
    Yuyv,
    MakeFourcc('Y', 'V', 'Y', 'U'),
    MakeFourcc('Y', 'U', '1', '2'),
    MakeFourcc('U', 'Y', 'V', 'Y'),
    MakeFourcc('Y', 'V', '1', '2'),
    MakeFourcc('Y', 'V', 'U', '9'),
    MakeFourcc('4', '1', '1', 'P'),
    MakeFourcc('Y', '4', '1', 'P'),
    MakeFourcc('A', 'Y', 'U', 'V'),
    Grey,
    Mjpeg,
};
} // namespace CaptureFourccs

/*
 * Translates a picture property number into the device control that carries it and, for white
 * balance and gain, the control that switches it to automatic. An id of 0 tells the caller that
 * the property is not supported.
 */
#include "platform/V4l2Controls.h"

#include <linux/videodev2.h>

V4l2Control V4l2Controls::ForProperty(int property)
{
    switch (property) {
    case 0:
        return {V4L2_CID_BRIGHTNESS, 0};
    case 1:
        return {V4L2_CID_CONTRAST, 0};
    case 2:
        return {V4L2_CID_HUE, 0};
    case 3:
        return {V4L2_CID_SATURATION, 0};
    case 4:
        return {V4L2_CID_SHARPNESS, 0};
    case 5:
        return {V4L2_CID_GAMMA, 0};
    case 7:
        return {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE};
    case 8:
        return {V4L2_CID_BACKLIGHT_COMPENSATION, 0};
    case 9:
        return {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN};
    default:
        // Colour on/off (6) has no counterpart among the device controls.
        return {};
    }
}

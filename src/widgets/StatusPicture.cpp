/*
 * Maps each status sign to the name of its image file, without a folder, so the caller has to add
 * the path.
 */
#include "widgets/StatusPicture.h"

const char* StatusPictureFileName(StatusPicture picture)
{
    switch (picture) {
    case StatusPicture::Ready:
        return "OK_Status.png";
    case StatusPicture::EmergencyStop:
        return "Reset.png";
    case StatusPicture::Disconnected:
        return "disconn.png";
    case StatusPicture::Demo:
        return "Demo_Sign.png";
    case StatusPicture::Door:
        return "Door_Sign.png";
    case StatusPicture::Alarm:
        return "Alarm_Sign.png";
    case StatusPicture::SafetyCircuit:
        return "SafetyCircuit.png";
    case StatusPicture::Maintenance:
        return "Maint_Sign.png";
    case StatusPicture::Handwheel:
        return "Handwheel.png";
    case StatusPicture::Empty:
        return "empty32.png";
    case StatusPicture::Attention:
        return "attention.png";
    }
    // Reached for a value outside the enumerators, such as a cast integer; callers get an empty
    // string instead of a null pointer.
    return "";
}

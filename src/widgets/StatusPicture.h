#pragma once

// The status and warning signs of the main window and the dialogs that warn
// with the same sign.
enum class StatusPicture {
    Ready,
    EmergencyStop,
    Disconnected,
    Demo,
    Door,
    Alarm,
    SafetyCircuit,
    Maintenance,
    Handwheel,
    Empty,
    Attention,
};
constexpr int StatusPictureCount = 11;

// The file in the images folder that replaces the program's own drawing of the sign.
const char* StatusPictureFileName(StatusPicture picture);

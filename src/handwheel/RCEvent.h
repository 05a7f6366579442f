#pragma once

// One report of a USB hand-wheel or remote control as its listeners get it.
struct RCEvent {
    enum Id { Data = 1, Status = 2 };

    // Change mask of a data event.
    static constexpr int FlagKey = 0x01;
    static constexpr int FlagFeedOverride = 0x02;
    static constexpr int FlagSpindleOverride = 0x04;
    static constexpr int FlagJogSpeed = 0x08;
    static constexpr int FlagJogStep = 0x10;
    static constexpr int FlagKeyAlt = 0x20;
    static constexpr int FlagWheelDelta = 0x40;
    static constexpr int FlagJog = 0x80;

    int id = Data;
    int wheelDelta = 0;
    int axis = -1;    // jog on for 0..5, jog off below 0
    int stepMode = 0; // -1: the device gives step and speed itself
    int flags = 0;
    int keyCode = 0;
    bool keyDown = false;
    double feedOverride = 100.0;
    double spindleOverride = 100.0;
    double jogSpeed = 0.0;
    double jogStep = 0.0; // 0 = continuous
    bool connected = false;

    bool IsKeyEvent() const { return id == Data && (flags & (FlagKey | FlagKeyAlt)) != 0; }
};

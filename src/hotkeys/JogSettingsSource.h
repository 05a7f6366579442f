#pragma once

// What the jog actions read at the moment of the press.
struct HotkeyJogSettings {
    int channel[6] = {-1, -1, -1, -1, -1, -1}; // hand-wheel axis slots X Y Z 4 5 6
    int slowLin = 0, fastLin = 0, slowRot = 0, fastRot = 0;
    bool rapid = false;
};

class JogSettingsSource {
public:
    virtual ~JogSettingsSource() = default;
    virtual HotkeyJogSettings Read() const = 0;
};

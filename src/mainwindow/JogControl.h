#pragma once

#include "mainwindow/FrameActivity.h"

class JogHost;
class JogSettings;

// Starts and stops jogs of one axis or two at once from hot keys, the jog
// buttons and the camera display. A jog runs while the key or button is held;
// a step jog from a button or key moves its whole step, however short the
// click or tap.
class JogControl {
public:
    // Up to this speed a jog needs no homing question.
    static constexpr double SlowJogLimit = 16.6;

    JogControl(JogHost& host, const JogSettings& settings, FrameActivity& activity);

    // direction true = plus; speedIndex -1 = the selected jog speed; axis2 -1 = one axis.
    void Start(int axis, bool positive, int speedIndex, int axis2 = -1, bool positive2 = true);
    // Stops the jog at once, a step too: the window lost, another user, closing.
    void Stop();
    // The jog key was let go: a continuous jog stops, a step runs to its end.
    void Release();

    // A jog button: pressed starts (once), released or left stops the jog it started.
    // The XY buttons give a direction 0..7 counter-clockwise from X plus; turned by orientXY.
    void PressXyButton(int direction, int orientXY);
    // channel of the axis button; positive for up or counter-clockwise.
    void PressAxisButton(int channel, bool positive);
    void ReleaseButton();

    // The screen direction as an XY jog: axes (X 0, Y 1) and signs; axis2 -1 for one axis.
    struct XyJog {
        int axis;
        bool positive;
        int axis2;
        bool positive2;
    };
    static XyJog XyDirection(int direction, int orientXY);

    bool IsMouseJogActive() const { return m_mouseJogActive; }

private:
    JogHost& m_host;
    const JogSettings& m_settings;
    FrameActivity& m_activity;
    bool m_mouseJogActive = false;
    bool m_stepJog = false; // the last jog started moves one step
};

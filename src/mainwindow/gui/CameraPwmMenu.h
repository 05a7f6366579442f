#pragma once

#include <functional>

class BackEnd;
class CameraModule;
class MainMenuBar;
class MenuHost;
class wxWindow;

// "Cameras...", the calibration's "PWM output" and the PWM test. Without the camera
// module the camera item offers to switch it on for the next start.
class CameraPwmMenu {
public:
    CameraPwmMenu(MenuHost& host, MainMenuBar& menus);
    ~CameraPwmMenu();
    // "Cameras..." is enabled for every user.
    void BindCamera(CameraModule* cameras);
    // backEnd: the machine the PWM output is driven on; setSpindleOverride
    // puts the spindle override to a percentage.
    void BindPwm(BackEnd& backEnd, std::function<void(double)> setSpindleOverride);

    void OnCameras();
    void OnCalibratePwm();
    // "Test PWM output" centred over the window it was asked from (the output list).
    void OnTestPwm(wxWindow& over);

private:
    MenuHost& m_host;
    MainMenuBar& m_menus;
    CameraModule* m_cameras = nullptr;
    BackEnd* m_backEnd = nullptr;
    std::function<void(double)> m_setSpindleOverride;
};

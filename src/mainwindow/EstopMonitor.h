#pragma once

#include "mainwindow/FrameActivity.h"

class EstopActions;

// Turns the back-end's machine status into the status pictures, the traffic
// light, program stops and the deferred "everything off" or startup macro.
// Runs on the GUI thread at every main-loop tick.
class EstopMonitor {
public:
    enum Status : int {
        StatusDemo = -1,
        StatusReady = 0,
        StatusEstop = 1,
        StatusDisconnected = 2,
        StatusAlarm = 3,
        StatusSafetyCircuit = 4,
        StatusDoorOpen = 5,
        StatusMaintenance = 6,
        StatusHandwheel = 7
    };
    enum Light : int { LightRed = 0, LightYellow = 1, LightGreen = 2 };
    static constexpr int OutputRed = 24;
    static constexpr int OutputYellow = 25;
    static constexpr int OutputGreen = 26;
    static constexpr const char* StartupMacroLine = "CALL \"Startup.txt\"";

    struct Settings {
        bool demoMode = false;
        int safetyDoorMode = 0;
        bool startupOnEsRel = false;
        bool maintenanceMode = false;
    };

    explicit EstopMonitor(EstopActions& actions) : m_actions(actions) {}

    // A running jog, MDI command, homing or hand-wheel mode delays the deferred action.
    void Update(int backEndStatus, FrameActivity activity, const Settings& settings);
    // Once, or at every release of the stop with startupOnEsRel.
    void RunStartupMacro(bool startupOnEsRel);
    // After the machine configuration changed: the macro may run once more.
    void AllowStartupMacroAgain() { m_startupMacroDone = false; }
    // While held, a release of the stop keeps the startup macro waiting; it
    // runs at the first idle update after the hold ends.
    void HoldStartupMacro(bool hold) { m_startupHeld = hold; }
    bool StartupMacroHeld() const { return m_startupHeld; }

    void ProgramStarted() { m_trafficLight = LightGreen; }
    void ProgramEnded() { m_trafficLight = LightYellow; }
    // A new connection: the light outputs are written anew at the next update.
    void ForgetShownLight() { m_trafficLightShown = -1; }

    int MachineStatus() const { return m_machineStatus; }
    int DeferredEstop() const { return m_deferredEstop; }
    int TrafficLight() const { return m_trafficLight; }
    int TrafficLightShown() const { return m_trafficLightShown; }

private:
    void FaultBegins(int status, const Settings& settings);
    void DeferredAction(bool startupOnEsRel);
    void ShowLight();

    EstopActions& m_actions;
    // -1 at start, so the first ready status counts as the end of a fault.
    int m_machineStatus = StatusDemo;
    int m_deferredEstop = 0; // 1 everything off, -1 startup macro, 0 nothing pending
    int m_trafficLight = LightYellow;
    int m_trafficLightShown = -1;
    bool m_startupMacroDone = false;
    bool m_startupHeld = false;
};

#pragma once

// Whether the machine status lets anything move: demo, ready and hand-wheel
// mode always; maintenance mode and an open door only where the caller
// accepts them (the door only with safety-door mode 3).
class ReadyCheck {
public:
    enum Status : int {
        Demo = -1,
        Ready = 0,
        EStop = 1,
        Disconnected = 2,
        AlarmInput = 3,
        SafetyCircuit = 4,
        DoorOpen = 5,
        Maintenance = 6,
        HandWheel = 7,
    };

    static bool IsReady(int status, bool allowMaintenance, bool allowDoorOpen, int safetyDoorMode);
};

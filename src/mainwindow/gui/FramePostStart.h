#pragma once

#include <functional>
#include <string>

class MachineState;
class MachineTimer;
class OperatorInputGate;
class wxWindow;

// What the main window asks once the program is up and has drawn its first
// picture: tells of folders it cannot write to, whether to switch the surface map or keep the rotation and scaling
// (G68/G51) saved from the last session, the last job to load again, and whether maintenance is due.
// The maintenance reminder comes again when the window closes.
class FramePostStart {
public:
    struct Host {
        wxWindow& window;
        OperatorInputGate& inputs;
        std::function<MachineState&()> state;
        std::function<void(const std::string& path)> load;
        // The offsets and the modal field show the state again.
        std::function<void()> offsetsChanged;
        // Null until the statistics timer is bound.
        std::function<MachineTimer*()> timer;
    };

    explicit FramePostStart(Host host) : m_host(std::move(host)) {}

    // Once; later calls do nothing.
    void Run();
    bool Done() const { return m_done; }
    // When maintenance is due: "Maintenance done" (or the instructions) or "Remind me later".
    void MaintenanceReminder();

private:
    void ReportFolderAccess();
    // True when the saved surface map is on again.
    bool AskToKeepSurfaceMap();
    void AskToKeepTransformation();
    void LoadLastJob();

    Host m_host;
    bool m_done = false;
};

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "parameters/ToolRecord.h"
#include "toolpath/CoordFrame.h"
#include "toolpath/FoamWire.h"
#include "toolpath/MachineBox.h"

class FrameRenderer;
class SurfaceMapping;
class SurfaceView;
class ToolTable;
class TransformationView;
struct SettingsSnapshot;

// Keeps what the view draws around the program in step with the machine:
// the machine box, keep-out frame and foam wire with the settings, the
// coordinate arrows with the work transformation, the surface with the
// surface map and the tool shapes with the tool table. Polled on the GUI
// thread; a part is rebuilt only when what it is made from changed.
class SceneSync {
public:
    struct Sources {
        std::shared_ptr<const SettingsSnapshot> settings;
        const TransformationView* work = nullptr; // null: machine coordinates, no arrows
        const SurfaceMapping* surface = nullptr;
        const ToolTable* tools = nullptr;
    };
    enum Changed { Nothing = 0, Machine = 1, Coordinates = 2, Surface = 4, Tools = 8 };

    SceneSync(FrameRenderer& frames, SurfaceView& surface) : m_frames(frames), m_surface(surface) {}

    // The next Follow rebuilds the machine model even when the settings
    // look unchanged.
    void InvalidateMachineModel() { m_machineInvalid = true; }
    // Brings the scene up to date; the Changed bits of what was rebuilt.
    int Follow(const Sources& sources);

private:
    bool FollowMachine(const SettingsSnapshot& settings);
    bool FollowTools(const ToolTable& tools);

    FrameRenderer& m_frames;
    SurfaceView& m_surface;
    bool m_machineInvalid = true;
    std::shared_ptr<const SettingsSnapshot> m_settings;
    MachineBox m_box;
    std::vector<float> m_keepout;
    FoamWire m_wire;
    bool m_hasFrame = false;
    CoordFrame m_frame;
    bool m_surfaceShown = false;
    bool m_surfaceMapped = false;
    uint64_t m_surfaceRevision = 0;
    bool m_hasTools = false;
    std::vector<ToolRecord> m_tools;
};

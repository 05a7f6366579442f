#include "toolpath/SceneSync.h"

#include "coordinates/SurfaceMapping.h"
#include "coordinates/SurfaceView.h"
#include "coordinates/TransformationView.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsSnapshot.h"
#include "parameters/ToolTable.h"
#include "toolpath/FrameRenderer.h"
#include "toolpath/ToolEntries.h"

namespace {
// The box has a height when a Z axis drives a channel, whichever slot holds it.
constexpr int ZName = 3;
} // namespace

int SceneSync::Follow(const Sources& sources)
{
    int changed = Nothing;
    if (sources.settings && FollowMachine(*sources.settings))
        changed |= Machine;

    bool frameChanged = false;
    if (sources.work) {
        CoordFrame frame;
        frame.Update(*sources.work);
        if (!m_hasFrame || !(frame == m_frame)) {
            m_frame = frame;
            m_hasFrame = true;
            m_frames.Scene().SetCoordFrame(frame);
            frameChanged = true;
            changed |= Coordinates;
        }
    }

    if (sources.surface) {
        // The surface is shown as the machine cuts it: through the work
        // transformation, so a new offset moves it as well.
        const bool show = sources.surface->IsEnabled() && sources.work;
        const uint64_t revision = sources.surface->Revision();
        const bool mapped = sources.work && sources.work->IsSurfaceMapped();
        if (show != m_surfaceShown || revision != m_surfaceRevision || mapped != m_surfaceMapped ||
            (show && frameChanged)) {
            if (show)
                sources.surface->DisplaySurface(*sources.work, m_surface);
            else if (m_surfaceShown)
                m_surface.ClearSurface();
            m_surfaceShown = show;
            m_surfaceRevision = revision;
            m_surfaceMapped = mapped;
            changed |= Surface;
        }
    }

    if (sources.tools && FollowTools(*sources.tools))
        changed |= Tools;
    return changed;
}

bool SceneSync::FollowMachine(const SettingsSnapshot& settings)
{
    if (!m_machineInvalid && m_settings && m_settings->general == settings.general &&
        m_settings->axes == settings.axes && m_settings->mapping == settings.mapping)
        return false;
    m_settings = std::make_shared<SettingsSnapshot>(settings);
    if (!settings.general || !settings.axes || !settings.mapping)
        return false;
    const MachineBox box = MachineBox::Build(*settings.axes, *settings.general, settings.mapping->IsNameUsed(ZName));
    std::vector<float> keepout = MachineBox::KeepoutFrame(*settings.general);
    const FoamWire wire = FoamWire::From(*settings.general, *settings.mapping);
    // Work offsets set by the program publish new settings as well; the
    // meshes are only made again when the machine itself changed.
    if (!m_machineInvalid && m_frames.Scene().HasMachine() && box == m_box && keepout == m_keepout && wire == m_wire)
        return false;
    m_machineInvalid = false;
    m_box = box;
    m_keepout = keepout;
    m_wire = wire;
    m_frames.Scene().SetMachine(box, std::move(keepout));
    const float center[3] = {box.centerX, -box.centerYNeg, box.centerZ}; // machine X, Y, Z
    m_frames.SetMachineCenter(center);
    m_frames.SetFoamWire(wire);
    return true;
}

bool SceneSync::FollowTools(const ToolTable& tools)
{
    std::vector<ToolRecord> records = tools.GetTools();
    if (m_hasTools && records == m_tools)
        return false;
    m_frames.Marker().SetTools(ToolEntries(records));
    m_tools = std::move(records);
    m_hasTools = true;
    return true;
}

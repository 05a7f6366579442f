/*
 * Sits between the set-up dialog and the camera manager, turning dialog choices into manager calls
 * and stored values into text and list positions. Select comes first: it attaches the preview and
 * loads the image flags and angle into a working copy, which the grey, mirror, rotation and angle
 * setters edit and send as one flag word. Crosshair and circle settings have no such copy and are
 * read from CamParams at each use. Resolution positions refer to the list from the last
 * EnumerateResolutions, so that call must precede CurrentResolution and SetResolution.
 */
#include "camera/CamViewModel.h"

#include "camera/CameraImagePipeline.h"
#include "camera/VideoCam.h"
#include "foundation/NumberText.h"
#include "interpreter/TextCatalog.h"
#include "parameters/GuiParameters.h"

#include <algorithm>
#include <cstdio>

namespace {
// These masks let a setter clear its own group of bits and leave the rest alone. The rotation mask
// is 4 + 8 + 16 + 32 = 60, the mirror mask is 1 + 2 = 3, and Grey (64) belongs to neither.
constexpr int RotationBits = CameraImagePipeline::TurnClockwise | CameraImagePipeline::TurnCounterClockwise |
                             CameraImagePipeline::Turn180 | CameraImagePipeline::TurnFree;
constexpr int MirrorBits = CameraImagePipeline::MirrorLeftRight | CameraImagePipeline::MirrorTopBottom;
} // namespace

CamViewModel::CamViewModel(VideoCam& cams, ParaFile& settings, GuiParameters& gui)
    : m_cams(cams), m_settings(settings), m_gui(gui)
{}

CamViewModel::~CamViewModel()
{
    // Needs the manager to be alive still, since it is held by reference; it must outlive this
    // object.
    DetachPreview();
}

std::vector<std::string> CamViewModel::CameraNames() const
{
    std::vector<std::string> names;
    // Cameras count from 1 while the returned vector counts from 0, so camera n stands at entry n
    // - 1.
    for (int n = 1; n <= m_cams.GetCameraCount(); ++n)
        names.push_back(m_cams.GetCameraName(n));
    return names;
}

void CamViewModel::Select(int n, CameraDisplayTarget* preview)
{
    // The old preview goes first, because m_slot holds a single slot and AttachDisplay below
    // overwrites it. The resolution list belongs to the previous camera and is dropped as well,
    // which makes SetResolution refuse every index until the sizes are listed again.
    DetachPreview();
    m_resolutions.clear();
    // A number outside 1..count becomes 0, meaning no camera, and Select then ends with nothing
    // attached.
    m_camera = n >= 1 && n <= m_cams.GetCameraCount() ? n : 0;
    if (m_camera == 0)
        return;
    m_slot = m_cams.AttachDisplay(m_camera, preview);
    const CamParams& params = *m_cams.GetParams(m_camera);
    // The working copies start from the stored values, so that a later change of one group of bits
    // sends the other groups back unchanged.
    m_flags = params.GetImageFlags();
    m_angle = params.GetAngle();
}

void CamViewModel::DetachPreview()
{
    // A slot of -1 means nothing is attached. This makes repeated calls harmless, as when
    // Deactivate has detached already and the destructor follows.
    if (m_slot < 0)
        return;
    m_cams.DetachDisplay(m_slot);
    m_slot = -1;
}

std::string CamViewModel::PercentText(double value)
{
    char text[64];
    // Two decimals and a percent sign: 49.84375 becomes "49.84%". State and MoveCross share this,
    // so a field looks the same after a reload and after a move.
    std::snprintf(text, sizeof text, "%0.2f%%", value);
    return text;
}

CamViewState CamViewModel::State() const
{
    CamViewState state;
    const CamParams* params = m_cams.GetParams(m_camera);
    // Without parameters the dialog gets the defaults of CamViewState.
    if (params == nullptr)
        return state;
    state.deviceName = params->GetDeviceName();
    state.cameraName = params->GetName();
    state.crossShown = params->IsCrossShown();
    state.crossColour = params->GetCrossColour();
    state.circleShown = params->IsCircleShown();
    state.circleColour = params->GetCircleColour();
    // The slider works in diameters while the camera stores a radius: a radius of 5.0 gives 10.
    // SetCircleDiameter does the reverse.
    state.circleSlider = static_cast<int>(params->GetCircleRadius() * 2.0);
    state.crossX = PercentText(params->GetCrossX());
    state.crossY = PercentText(params->GetCrossY());
    char angle[64];
    // Shown in whole degrees, though m_angle keeps its fraction: 44.6 appears as "45".
    std::snprintf(angle, sizeof angle, "%0.0f", m_angle);
    state.angle = angle;
    const int both = MirrorBits;
    // Both bits must be tested before the single ones, since flags of 3 would also satisfy either
    // single test and show as one mirror only.
    state.mirror = (m_flags & both) == both                                ? MirrorBoth
                   : (m_flags & CameraImagePipeline::MirrorTopBottom) != 0 ? MirrorVertical
                   : (m_flags & CameraImagePipeline::MirrorLeftRight) != 0 ? MirrorHorizontal
                                                                           : MirrorNone;
    state.grey = (m_flags & CameraImagePipeline::Grey) != 0;
    // With several turns set the last one wins, as the radio group can show one only.
    if (m_flags & CameraImagePipeline::TurnClockwise)
        state.rotation = Rotate90Cw;
    if (m_flags & CameraImagePipeline::TurnCounterClockwise)
        state.rotation = Rotate90Ccw;
    if (m_flags & CameraImagePipeline::Turn180)
        state.rotation = Rotate180;
    if (m_flags & CameraImagePipeline::TurnFree)
        state.rotation = RotateAdjustable;
    return state;
}

std::vector<CamProperty> CamViewModel::Properties() const
{
    const CamParams* params = m_cams.GetParams(m_camera);
    return params == nullptr ? std::vector<CamProperty>() : params->GetProperties();
}

bool CamViewModel::EnumerateResolutions(const std::function<void(int)>& progress)
{
    std::vector<CaptureFormat> sizes;
    const bool ok = m_cams.EnumerateResolutions(m_camera, sizes, progress);
    // A failed listing empties the list rather than keeping the old one, so no index can point at
    // outdated sizes.
    m_resolutions = ok ? sizes : std::vector<CaptureFormat>();
    return ok;
}

int CamViewModel::CurrentResolution() const
{
    // The sizes start at 0 in case the manager does not fill them in. The first entry with equal
    // width and height wins; the pixel format plays no part.
    int width = 0;
    int height = 0;
    m_cams.GetResolution(m_camera, width, height);
    for (std::size_t i = 0; i < m_resolutions.size(); ++i)
        if (m_resolutions[i].width == width && m_resolutions[i].height == height)
            return static_cast<int>(i);
    return -1;
}

std::string CamViewModel::ResolutionText(const CaptureFormat& size)
{
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

bool CamViewModel::SetResolution(int index, std::string& error)
{
    if (index < 0 || index >= static_cast<int>(m_resolutions.size()))
        return false;
    const CaptureFormat& size = m_resolutions[static_cast<std::size_t>(index)];
    if (m_cams.SetResolution(m_camera, size.width, size.height))
        return true;
    error = m_cams.GetLastError();
    return false;
}

int CamViewModel::FrameRate(int current) const
{
    // The manager keeps a pause in milliseconds, the slider a rate: 200 ms gives 5 a second.
    // Whole-number division means rates may not come back exactly: 60 is stored as 16 ms and read
    // as 62.
    const int interval = m_cams.GetFrameInterval(m_camera);
    return interval > 15 ? 1000 / interval : current;
}

void CamViewModel::SetFrameRate(int perSecond)
{
    // Zero or a negative rate is ignored, which also prevents a division by zero.
    if (perSecond > 0)
        m_cams.SetFrameInterval(m_camera, 1000 / perSecond);
}

void CamViewModel::SetGrey(bool grey)
{
    m_flags = grey ? (m_flags | CameraImagePipeline::Grey) : (m_flags & ~CameraImagePipeline::Grey);
    if (CamParams* params = m_cams.GetParams(m_camera))
        params->SetImageFlags(m_flags, 0.0);
}

void CamViewModel::SetMirror(int mirror)
{
    // Clearing both bits first makes the new choice replace the old one. With grey and a vertical
    // mirror set (66), choosing horizontal gives 64, then 65.
    m_flags &= ~MirrorBits;
    if (mirror == MirrorHorizontal || mirror == MirrorBoth)
        m_flags |= CameraImagePipeline::MirrorLeftRight;
    if (mirror == MirrorVertical || mirror == MirrorBoth)
        m_flags |= CameraImagePipeline::MirrorTopBottom;
    if (CamParams* params = m_cams.GetParams(m_camera))
        params->SetImageFlags(m_flags, 0.0);
}

bool CamViewModel::SetRotation(int rotation)
{
    // At most one turn bit is set afterwards, as all four are cleared first. RotateNone takes the
    // default branch and is sent with none of them.
    m_flags &= ~RotationBits;
    switch (rotation) {
    case Rotate90Cw:
        m_flags |= CameraImagePipeline::TurnClockwise;
        break;
    case Rotate90Ccw:
        m_flags |= CameraImagePipeline::TurnCounterClockwise;
        break;
    case Rotate180:
        m_flags |= CameraImagePipeline::Turn180;
        break;
    case RotateAdjustable:
        // The bit stays in m_flags unsent; SetAngle later sends it together with the angle. The
        // false result tells the caller that the angle is still awaited.
        m_flags |= CameraImagePipeline::TurnFree;
        return false;
    default:
        break;
    }
    if (CamParams* params = m_cams.GetParams(m_camera))
        params->SetImageFlags(m_flags, 0.0);
    return true;
}

void CamViewModel::SetAngle(const std::string& text)
{
    m_angle = Utils::TextToDouble(text);
    if (CamParams* params = m_cams.GetParams(m_camera))
        params->SetImageFlags(m_flags, m_angle);
}

std::pair<std::string, std::string> CamViewModel::MoveCross(Direction direction)
{
    CamParams* params = m_cams.GetParams(m_camera);
    if (params == nullptr)
        return {};
    double x = params->GetCrossX();
    double y = params->GetCrossY();
    int width = 0;
    int height = 0;
    m_cams.GetResolution(m_camera, width, height);
    // One press is one picture pixel.
    const double stepX = width > 0 ? static_cast<double>(100.0f / static_cast<float>(width)) : 1.0;
    const double stepY = height > 0 ? static_cast<double>(100.0f / static_cast<float>(height)) : 1.0;
    switch (direction) {
    case Left:
        // Left and up stop one step from the edge, not at 0, while right and down stop at 100.
        x = std::max(x - stepX, stepX);
        break;
    case Up:
        y = std::max(y - stepY, stepY);
        break;
    case Right:
        x = std::min(x + stepX, 100.0);
        break;
    case Down:
        y = std::min(y + stepY, 100.0);
        break;
    case Reset:
        x = y = 50.0;
        break;
    }
    params->SetCrossPosition(x, y);
    return {PercentText(x), PercentText(y)};
}

void CamViewModel::SetCross(bool shown, CamColour colour)
{
    if (CamParams* params = m_cams.GetParams(m_camera))
        params->SetCross(shown, colour);
}

void CamViewModel::SetCircle(bool shown, CamColour colour)
{
    if (CamParams* params = m_cams.GetParams(m_camera))
        params->SetCircle(shown, colour);
}

void CamViewModel::SetCircleDiameter(int value)
{
    // The halving is done in floating point, so odd slider values keep their half: 25 becomes a
    // radius of 12.5.
    if (CamParams* params = m_cams.GetParams(m_camera))
        params->SetCircleRadius(value / 2.0);
}

void CamViewModel::Rename(const std::string& name)
{
    m_cams.SetCameraName(m_camera, name);
}

bool CamViewModel::SetProperty(int id, int value)
{
    return m_cams.SetProperty(m_camera, id, value, CamProperty::Manual);
}

std::string CamViewModel::Deactivate()
{
    // The preview is released before the camera keys are cleared. The manager itself keeps
    // running, hence the request to restart.
    DetachPreview();
    m_cams.ClearConfig(m_settings);
    m_gui.camSupport = false;
    return TextCatalog::Translate("Please restart the software to deactivate\nthe camera module.");
}

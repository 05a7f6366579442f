/*
 * Opens the capture devices as numbered cameras, keeps their settings in a parameter file and
 * paints their pictures into attached windows. Callers count cameras from 1, while m_params is
 * indexed by n - 1 and m_frames and m_busy by device, so DeviceOf translates between them.
 * OpenCameras builds the list and applies the saved settings; UpdateImage, called repeatedly, then
 * grabs, draws, scales and shows. Each change of size goes through Reopen, which keeps the pixel
 * buffer in step with the device. m_busy keeps UpdateImage and OpenCameras away from a device
 * while its sizes are being probed.
 */
#include "camera/VideoCam.h"

#include "camera/CameraDisplayTarget.h"
#include "camera/CameraImagePipeline.h"
#include "foundation/Clock.h"
#include "foundation/LogMessage.h"
#include "interpreter/TextCatalog.h"
#include "parameters/Parameters.h"

#include <algorithm>
#include <cstdio>

namespace {

// `camera` counts from 0 here, so the first camera with "-ID:" gives "Cam00-ID:". A suffix too
// long for the buffer would be cut off, not written past its end.
std::string PropertyStem(int camera, const char* suffix)
{
    char stem[32];
    std::snprintf(stem, sizeof stem, "Cam%02d%s", camera, suffix);
    return stem;
}

// Per-camera keys, in the order they are saved.
const char* const CameraKeys[] = {
    "CamName:",     "CamDevName:",  "CamFlags:",     "CamAngle:",  "CamCross:",  "CamCross_R:",
    "CamCross_G:",  "CamCross_B:",  "CamCrossX:",    "CamCrossY:", "CamCircle:", "CamCircle_R:",
    "CamCircle_G:", "CamCircle_B:", "CamCircleRad:", "HWResX:",    "HWResY:",    "ParameterCnt:"};

} // namespace

VideoCam::VideoCam(CaptureBackend& backend, Clock& clock, ParaFile& settings)
    : m_capture(backend, clock), m_clock(clock), m_settings(settings)
{}

VideoCam::~VideoCam() = default;

int VideoCam::OpenCameras()
{
    // ClearConfig leaves the count at 0 and sets this flag, so a later call opens nothing.
    if (m_cleared)
        return m_count;
    // A camera whose sizes are being listed on a worker is left alone; the
    // cameras then stay as they are until the next call.
    for (const std::atomic<bool>& busy : m_busy)
        if (busy.load(std::memory_order_acquire))
            return m_count;
    // Listed anew each time: a camera plugged in since the last call is
    // taken, one pulled out goes, and the numbers follow the devices.
    for (const CamParams& p : m_params)
        m_capture.StopDevice(p.GetDeviceIndex());
    // Emptied only after the loop above, which takes the devices to stop from these entries.
    m_params.clear();
    m_count = 0;
    const int devices = std::min(m_capture.ListDevices(), MaxCameras);
    // A device that does not open gets no number, so the numbers have no gaps: if device 1 of 0, 1
    // and 2 fails, camera 1 is device 0 and camera 2 is device 2.
    for (int device = 0; device < devices; ++device) {
        if (!Reopen(device, OpenRequest, OpenRequest))
            continue;
        m_params.emplace_back(device, m_capture);
        ++m_count;
    }
    if (m_count > 0)
        LoadConfig(m_settings);
    return m_count;
}

// Does not check n: callers test InRange first, since m_params is indexed directly.
int VideoCam::DeviceOf(int n) const
{
    return m_params[static_cast<std::size_t>(n - 1)].GetDeviceIndex();
}

bool VideoCam::Reopen(int device, int width, int height)
{
    m_capture.StopDevice(device);
    const bool open = m_capture.SetupDevice(device, width, height);
    // Sized at every opening: a later size must never be copied past it.
    m_frames[static_cast<std::size_t>(device)].pixels.assign(static_cast<std::size_t>(m_capture.GetSize(device)), 0);
    return open;
}

// Returns true only when the requested size was opened. Falling back to the former size still
// returns false, so the caller learns that the request failed, and m_lastError tells the two
// outcomes apart. A former width of 0 means there is no size to go back to, and no second attempt
// is made.
bool VideoCam::ReopenOrRestore(int device, int width, int height, int formerWidth, int formerHeight)
{
    if (Reopen(device, width, height))
        return true;
    const bool restored = formerWidth > 0 && Reopen(device, formerWidth, formerHeight);
    m_lastError =
        restored ? TextCatalog::Translate("The camera did not open at the requested size; it keeps its former size.")
                 : TextCatalog::Translate("The camera did not open again.");
    LogMessage(LogWarning, "Camera %d: %s", device + 1, m_lastError.c_str());
    return false;
}

// Runs one pass over the slots. Windows on the same camera share its grabbed frame and its drawn
// picture, so a second window adds only its own scaling. A slot whose camera number is out of
// range is passed over but stays attached, and shows again once that number is valid.
void VideoCam::UpdateImage()
{
    if (m_count == 0)
        return;
    const int64_t now = m_clock.NowMicros();
    for (DisplaySlot& slot : m_slots) {
        if (!slot.inUse || !InRange(slot.camera))
            continue;
        const int device = DeviceOf(slot.camera);
        // The thread probing this device stops and restarts it and replaces its pixel buffer, so
        // nothing of it may be touched meanwhile.
        if (m_busy[static_cast<std::size_t>(device)].load(std::memory_order_acquire))
            continue;
        CameraFrame& frame = m_frames[static_cast<std::size_t>(device)];
        // At an interval of 100 ms a grab is due once more than 100000 microseconds have passed.
        // The result can be ignored: without a new frame the former picture stays, and as
        // lastGrabMicros moves only on success, the next pass tries again.
        if (frame.lastGrabMicros < 0 || now - frame.lastGrabMicros > int64_t{frame.intervalMs} * 1000)
            GrabFrame(slot.camera);
        if (!frame.hasImage)
            continue;
        int width = 0;
        int height = 0;
        slot.window->GetDisplaySize(width, height);
        const uint64_t revision = m_params[static_cast<std::size_t>(slot.camera - 1)].GetRevision();
        // A slot is left alone only if frame, window size and settings revision are all unchanged;
        // resizing the window alone is enough to show the picture again.
        if (slot.shownFrame == frame.serial && slot.shownWidth == width && slot.shownHeight == height &&
            slot.shownRevision == revision)
            continue;
        // Drawing is done on a copy, so frame.image stays as grabbed and changed settings can be
        // drawn anew without waiting for another frame.
        if (frame.drawnSerial != frame.serial || frame.drawnRevision != revision) {
            frame.drawn = frame.image;
            CameraImagePipeline::Draw(m_params[static_cast<std::size_t>(slot.camera - 1)], frame.drawn);
            frame.drawnSerial = frame.serial;
            frame.drawnRevision = revision;
        }
        // Noted before scaling, so a picture that Scaled refuses, such as one with a fitted width
        // of 0, is not tried again until the frame, the window size or the settings change.
        slot.shownFrame = frame.serial;
        slot.shownWidth = width;
        slot.shownHeight = height;
        slot.shownRevision = revision;
        int fitWidth = 0;
        int fitHeight = 0;
        CameraImagePipeline::FitSize(frame.drawn.GetWidth(), frame.drawn.GetHeight(), width, height, fitWidth,
                                     fitHeight);
        if (fitWidth == frame.drawn.GetWidth() && fitHeight == frame.drawn.GetHeight()) {
            slot.window->ShowPicture(frame.drawn); // fits as it is: no copy
            continue;
        }
        const RgbImage picture = frame.drawn.Scaled(fitWidth, fitHeight);
        if (picture.IsValid())
            slot.window->ShowPicture(picture);
    }
}

// Takes the unread frame of camera n, if there is one. Returning false for lack of a new frame
// leaves the former picture valid, whereas a failed copy clears hasImage, and UpdateImage then
// skips the camera until a later grab succeeds.
bool VideoCam::GrabFrame(int n)
{
    if (!InRange(n))
        return false;
    const int device = DeviceOf(n);
    CameraFrame& frame = m_frames[static_cast<std::size_t>(device)];
    if (!m_capture.IsFrameNew(device))
        return false;
    const int width = m_capture.GetWidth(device);
    const int height = m_capture.GetHeight(device);
    // The buffer length must match the size reported now, or SwapPixels would refuse it; 640 x 480
    // needs 921600 bytes.
    if (!m_capture.GetPixels(device, frame.pixels.data(), frame.pixels.size()) ||
        frame.pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        frame.hasImage = false;
        return false;
    }
    // The buffer becomes the image and the former image the next buffer.
    const std::size_t bytes = frame.pixels.size();
    frame.image.SwapPixels(width, height, frame.pixels);
    // On the first grab the image was still empty, so an empty buffer comes back and has to be
    // filled to size; the same goes for a change of size. Afterwards the two buffers alternate
    // without new memory.
    if (frame.pixels.size() != bytes)
        frame.pixels.assign(bytes, 0);
    frame.lastGrabMicros = m_clock.NowMicros();
    frame.hasImage = true;
    // The new number makes both the drawn picture and what the slots last showed out of date.
    ++frame.serial;
    return true;
}

// Applies the settings of camera n to a picture supplied by the caller; with a number out of range
// the picture stays as it was.
void VideoCam::ProcessImage(int n, RgbImage& image, int targetWidth, int targetHeight) const
{
    if (InRange(n))
        CameraImagePipeline::Process(m_params[static_cast<std::size_t>(n - 1)], image, targetWidth, targetHeight);
}

// Points at the live entry, which later grabs change. The caller has to look at hasImage before
// using the picture.
const CameraFrame* VideoCam::GetFrame(int n) const
{
    return InRange(n) ? &m_frames[static_cast<std::size_t>(DeviceOf(n))] : nullptr;
}

// Applies saved settings by position: index 0 in the file belongs to camera 1. It needs the
// cameras already open, as it compares and sets their sizes.
void VideoCam::LoadConfig(ParaFile& file)
{
    for (int i = 0; i < m_count && i < MaxCameras; ++i) {
        CamParams& p = m_params[static_cast<std::size_t>(i)];
        std::string name;
        std::string deviceName;
        // The first index lacking either name ends the loading, so the cameras after it keep the
        // settings they have.
        if (!Parameters::GetIndexedString(file, "CamName:", i, name) ||
            !Parameters::GetIndexedString(file, "CamDevName:", i, deviceName))
            break;
        p.SetName(name);

        int32_t shown = 0;
        int32_t r = 0;
        int32_t g = 0;
        int32_t b = 0;
        const bool crossShown = Parameters::GetIndexedInt(file, "CamCross:", i, shown);
        const bool crossR = Parameters::GetIndexedInt(file, "CamCross_R:", i, r);
        const bool crossG = Parameters::GetIndexedInt(file, "CamCross_G:", i, g);
        const bool crossB = Parameters::GetIndexedInt(file, "CamCross_B:", i, b);
        // The cross is replaced only if all four values were found; otherwise it stays as it is.
        // The circle below is instead hidden and set to green when one of its values is missing.
        if (crossShown && crossR && crossG && crossB)
            p.SetCross(shown != 0, {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});

        double x = 50.0;
        double y = 50.0;
        Parameters::GetIndexedDouble(file, "CamCrossX:", i, x);
        Parameters::GetIndexedDouble(file, "CamCrossY:", i, y);
        p.SetCrossPosition(x, y);

        const bool circle = Parameters::GetIndexedInt(file, "CamCircle:", i, shown) &&
                            Parameters::GetIndexedInt(file, "CamCircle_R:", i, r) &&
                            Parameters::GetIndexedInt(file, "CamCircle_G:", i, g) &&
                            Parameters::GetIndexedInt(file, "CamCircle_B:", i, b);
        if (circle)
            p.SetCircle(shown != 0, {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
        else
            p.SetCircle(false, {0, 255, 0});

        double radius = 10.0;
        Parameters::GetIndexedDouble(file, "CamCircleRad:", i, radius);
        p.SetCircleRadius(radius);

        int32_t flags = 0;
        double angle = 0.0;
        // Read before the angle so that both are always looked up; they are applied together or
        // not at all.
        const bool hasFlags = Parameters::GetIndexedInt(file, "CamFlags:", i, flags);
        if (Parameters::GetIndexedDouble(file, "CamAngle:", i, angle) && hasFlags)
            p.SetImageFlags(flags, angle);

        int32_t resX = OpenRequest;
        int32_t resY = OpenRequest;
        Parameters::GetIndexedInt(file, "HWResX:", i, resX);
        Parameters::GetIndexedInt(file, "HWResY:", i, resY);
        int width = 0;
        int height = 0;
        // The size in use is needed to avoid a needless reopening: a saved 640x480 is skipped if
        // the camera already runs at it, while 1280x720 stops the device and opens it again.
        GetResolution(i + 1, width, height);
        // A missing size means the one taken at opening.
        if ((resX != OpenRequest || resY != OpenRequest) && (resX != width || resY != height))
            SetResolution(i + 1, resX, resY);

        int32_t stored = 0;
        // Without a count this camera has no properties to apply, but the next one may, so the
        // loop goes on. Properties follow the size because SetResolution reopens the device.
        if (!Parameters::GetIndexedInt(file, "ParameterCnt:", i, stored))
            continue;
        for (int j = 0; j < stored; ++j) {
            int32_t id = 0;
            int32_t value = 0;
            int32_t flag = 0;
            // An entry lacking one of its three values is skipped and the others are still
            // applied.
            if (Parameters::GetIndexedInt(file, PropertyStem(i, "-ID:"), j, id) &&
                Parameters::GetIndexedInt(file, PropertyStem(i, "-val:"), j, value) &&
                Parameters::GetIndexedInt(file, PropertyStem(i, "-flag:"), j, flag))
                p.SetProperty(id, value, flag);
        }
    }
}

// Puts the settings of each open camera into `file` under the keys LoadConfig reads, then writes
// it out once. If writing fails, the values set in `file` are not taken back.
bool VideoCam::SaveConfig(ParaFile& file)
{
    for (int i = 0; i < m_count; ++i) {
        const CamParams& p = m_params[static_cast<std::size_t>(i)];
        Parameters::SetIndexedString(file, "CamName:", i, p.GetName());
        Parameters::SetIndexedString(file, "CamDevName:", i, p.GetDeviceName());
        Parameters::SetIndexedInt(file, "CamFlags:", i, p.GetImageFlags());
        Parameters::SetIndexedDouble(file, "CamAngle:", i, p.GetAngle());
        const CamColour cross = p.GetCrossColour();
        Parameters::SetIndexedInt(file, "CamCross:", i, p.IsCrossShown() ? 1 : 0);
        Parameters::SetIndexedInt(file, "CamCross_R:", i, cross.red);
        Parameters::SetIndexedInt(file, "CamCross_G:", i, cross.green);
        Parameters::SetIndexedInt(file, "CamCross_B:", i, cross.blue);
        Parameters::SetIndexedDouble(file, "CamCrossX:", i, p.GetCrossX());
        Parameters::SetIndexedDouble(file, "CamCrossY:", i, p.GetCrossY());
        const CamColour circle = p.GetCircleColour();
        Parameters::SetIndexedInt(file, "CamCircle:", i, p.IsCircleShown() ? 1 : 0);
        Parameters::SetIndexedInt(file, "CamCircle_R:", i, circle.red);
        Parameters::SetIndexedInt(file, "CamCircle_G:", i, circle.green);
        Parameters::SetIndexedInt(file, "CamCircle_B:", i, circle.blue);
        Parameters::SetIndexedDouble(file, "CamCircleRad:", i, p.GetCircleRadius());
        int width = 0;
        int height = 0;
        // Saves the size the device really runs at, which may differ from the one requested.
        GetResolution(i + 1, width, height);
        Parameters::SetIndexedInt(file, "HWResX:", i, width);
        Parameters::SetIndexedInt(file, "HWResY:", i, height);
        int j = 0;
        for (const CamProperty& property : p.GetProperties()) {
            Parameters::SetIndexedString(file, PropertyStem(i, "-Name:"), j, property.name);
            Parameters::SetIndexedInt(file, PropertyStem(i, "-ID:"), j, property.id);
            Parameters::SetIndexedInt(file, PropertyStem(i, "-val:"), j, property.value);
            Parameters::SetIndexedInt(file, PropertyStem(i, "-flag:"), j, property.flag);
            ++j;
        }
        // After the loop j is the number of properties: five of them use indices 0 to 4 and store
        // 5. LoadConfig and ClearConfig take it as their loop limit.
        Parameters::SetIndexedInt(file, "ParameterCnt:", i, j);
    }
    if (!file.Write()) {
        LogMessage(LogAlways | LogError, "Camera configuration could not be saved to %s", file.GetName().c_str());
        return false;
    }
    LogMessage(LogMessageLevel, "Camera configuration saved");
    return true;
}

// Removes the saved keys of the open cameras and forgets the cameras and their slots. It does not
// call file.Write itself.
void VideoCam::ClearConfig(ParaFile& file)
{
    for (int i = 0; i < m_count; ++i) {
        int32_t stored = 0;
        // Must be read before the keys go, because "ParameterCnt:" is one of CameraKeys and the
        // loop over the properties needs it.
        Parameters::GetIndexedInt(file, "ParameterCnt:", i, stored);
        for (const char* key : CameraKeys)
            Parameters::RemoveIndexedKey(file, key, i);
        // The display names stay: they are only ever written.
        for (int j = 0; j < stored; ++j)
            for (const char* suffix : {"-ID:", "-val:", "-flag:"})
                Parameters::RemoveIndexedKey(file, PropertyStem(i, suffix), j);
        std::string value;
        // These lists have no stored count, so they are followed until the first missing index.
        // Removing index j does not disturb the lookup of j + 1.
        for (int j = 0; Parameters::GetIndexedString(file, PropertyStem(i, "-ResX:"), j, value); ++j) {
            Parameters::RemoveIndexedKey(file, PropertyStem(i, "-ResX:"), j);
            Parameters::RemoveIndexedKey(file, PropertyStem(i, "-ResY:"), j);
        }
    }
    m_count = 0;
    m_cleared = true;
    for (DisplaySlot& slot : m_slots)
        slot = DisplaySlot{};
}

std::string VideoCam::GetCameraName(int n) const
{
    return InRange(n) ? m_params[static_cast<std::size_t>(n - 1)].GetName() : std::string();
}

// Changes the name in memory; it reaches the file with the next SaveConfig.
bool VideoCam::SetCameraName(int n, const std::string& name)
{
    if (!InRange(n))
        return false;
    m_params[static_cast<std::size_t>(n - 1)].SetName(name);
    return true;
}

std::string VideoCam::GetDeviceName(int n) const
{
    return InRange(n) ? m_params[static_cast<std::size_t>(n - 1)].GetDeviceName() : std::string();
}

// Null for a number out of range. The pointer leads into m_params, which OpenCameras empties and
// refills, so it must not be kept across that call.
CamParams* VideoCam::GetParams(int n)
{
    return InRange(n) ? &m_params[static_cast<std::size_t>(n - 1)] : nullptr;
}

const CamParams* VideoCam::GetParams(int n) const
{
    return InRange(n) ? &m_params[static_cast<std::size_t>(n - 1)] : nullptr;
}

// Returns the index of the first free slot, to be passed to DetachDisplay later, or -1 for a bad
// camera number, a null window or when all slots are taken. The slot does not own the window, so
// it must be detached before the window is destroyed.
int VideoCam::AttachDisplay(int n, CameraDisplayTarget* window, int kind)
{
    if (!InRange(n) || window == nullptr)
        return -1;
    for (int i = 0; i < MaxSlots; ++i) {
        DisplaySlot& slot = m_slots[static_cast<std::size_t>(i)];
        if (slot.inUse)
            continue;
        // Clears what the slot's former user was shown, so the next UpdateImage with a picture at
        // hand paints the new window.
        slot = DisplaySlot{};
        slot.window = window;
        slot.kind = kind;
        slot.camera = n;
        slot.inUse = true;
        return i;
    }
    return -1;
}

// An index out of range, such as the -1 of a failed AttachDisplay, is ignored.
void VideoCam::DetachDisplay(int slot)
{
    if (slot >= 0 && slot < MaxSlots)
        m_slots[static_cast<std::size_t>(slot)] = DisplaySlot{};
}

bool VideoCam::IsShowingCamera() const
{
    return std::any_of(m_slots.begin(), m_slots.end(),
                       [this](const DisplaySlot& slot) { return slot.inUse && InRange(slot.camera); });
}

int VideoCam::GetFrameInterval(int n) const
{
    return InRange(n) ? m_frames[static_cast<std::size_t>(DeviceOf(n))].intervalMs : -1;
}

// Both limits are allowed values. The interval belongs to the device's frame, so it applies to all
// windows showing that camera.
bool VideoCam::SetFrameInterval(int n, int ms)
{
    if (!InRange(n) || ms < CameraFrame::MinIntervalMs || ms > CameraFrame::MaxIntervalMs)
        return false;
    m_frames[static_cast<std::size_t>(DeviceOf(n))].intervalMs = ms;
    return true;
}

void VideoCam::GetResolution(int n, int& width, int& height) const
{
    // A number out of range thus yields 0 x 0, and ReopenOrRestore takes a width of 0 as having no
    // former size.
    width = height = 0;
    if (!InRange(n))
        return;
    width = m_capture.GetWidth(DeviceOf(n));
    height = m_capture.GetHeight(DeviceOf(n));
}

// True means the device opened, not that it took exactly this size; GetResolution tells the size
// in use.
bool VideoCam::SetResolution(int n, int width, int height)
{
    if (!InRange(n))
        return false;
    int formerWidth = 0;
    int formerHeight = 0;
    GetResolution(n, formerWidth, formerHeight);
    return ReopenOrRestore(DeviceOf(n), width, height, formerWidth, formerHeight);
}

// Ordered by falling width. EnumerateResolutions relies on this when it skips candidates wider
// than the last size found.
const std::vector<CaptureFormat>& VideoCam::ResolutionCandidates()
{
    static const std::vector<CaptureFormat> sizes{{2560, 1920, 0}, {2560, 1440, 0}, {2048, 1536, 0}, {1920, 1080, 0},
                                                  {1600, 1200, 0}, {1280, 720, 0},  {1280, 960, 0},  {1024, 768, 0},
                                                  {800, 600, 0},   {800, 450, 0},   {640, 480, 0},   {640, 360, 0},
                                                  {480, 360, 0},   {480, 270, 0},   {320, 240, 0},   {320, 180, 0}};
    return sizes;
}

// Finds the sizes by opening the device at one candidate after another and noting what it really
// delivers, then returns to the former size. The camera shows nothing new meanwhile. On false,
// `sizes` may hold part of the list.
bool VideoCam::EnumerateResolutions(int n, std::vector<CaptureFormat>& sizes, const std::function<void(int)>& progress)
{
    sizes.clear();
    if (!InRange(n))
        return false;
    const int device = DeviceOf(n);
    std::atomic<bool>& busy = m_busy[static_cast<std::size_t>(device)];
    // Set before the first stop of the device; the release store pairs with the acquire loads in
    // UpdateImage and OpenCameras.
    busy.store(true, std::memory_order_release);
    int formerWidth = 0;
    int formerHeight = 0;
    GetResolution(n, formerWidth, formerHeight);

    const auto probe = [&](int width, int height, CaptureFormat& got) {
        m_capture.StopDevice(device);
        if (!m_capture.SetupDevice(device, width, height))
            return false;
        got = {m_capture.GetWidth(device), m_capture.GetHeight(device), 0};
        m_capture.StopDevice(device);
        return true;
    };
    CaptureFormat last;
    bool ok = probe(OpenRequest, OpenRequest, last);
    if (ok)
        sizes.push_back(last);
    int step = 1;
    for (const CaptureFormat& candidate : ResolutionCandidates()) {
        if (!ok)
            break;
        // Called before the width test, so the steps count skipped candidates too and run evenly
        // from 1.
        if (progress)
            progress(step++);
        if (candidate.width > last.width)
            continue;
        CaptureFormat got;
        ok = probe(candidate.width, candidate.height, got);
        // If the first opening gave 1280x720, wider candidates are skipped. Should 1024x768 then
        // be answered with 800x600, that is listed, and the candidate 800x600 giving the same size
        // adds nothing. A failed probe ends the listing.
        if (ok && (got.width != last.width || got.height != last.height)) {
            sizes.push_back(got);
            last = got;
        }
    }
    // Done even after a failed probe, as each probe leaves the device stopped.
    const bool reopened = ReopenOrRestore(device, formerWidth, formerHeight, formerWidth, formerHeight);
    if (!ok)
        m_lastError = TextCatalog::Translate("The camera's sizes could not be listed.");
    // Cleared only after the reopening, so another thread that sees false also sees the device and
    // its buffer in their final state.
    busy.store(false, std::memory_order_release);
    return ok && reopened;
}

bool VideoCam::GetFirstProperty(int n, CamProperty& property)
{
    return InRange(n) && m_params[static_cast<std::size_t>(n - 1)].GetFirstProperty(property);
}

bool VideoCam::GetNextProperty(int n, CamProperty& property)
{
    return InRange(n) && m_params[static_cast<std::size_t>(n - 1)].GetNextProperty(property);
}

// The range test comes first and short-circuits, so m_params is never indexed with a bad number;
// the caller just gets false.
bool VideoCam::SetProperty(int n, int id, int value, int flag)
{
    return InRange(n) && m_params[static_cast<std::size_t>(n - 1)].SetProperty(id, value, flag);
}

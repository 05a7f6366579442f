// Times VideoCam::UpdateImage for two displays of a 1920 x 1080 camera: with
// a new frame (grab, overlay, and scaling for both) and without one. On a
// busy machine the times grow; compare on an idle one.
#include "FakeCaptureBackend.h"
#include "camera/CameraDisplayTarget.h"
#include "camera/RgbImage.h"
#include "camera/VideoCam.h"
#include "foundation/FakeClock.h"
#include "parameters/ParaFile.h"
#include "platform/CaptureFourccs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

class Display final : public CameraDisplayTarget {
public:
    Display(int width, int height) : m_width(width), m_height(height) {}
    void GetDisplaySize(int& width, int& height) const override
    {
        width = m_width;
        height = m_height;
    }
    // Adding the width alone is enough: main only asks whether the sum is above zero, as proof
    // that a picture arrived.
    void ShowPicture(const RgbImage& picture) override { pixels += picture.GetWidth(); }
    long pixels = 0;

private:
    int m_width;
    int m_height;
};

double Millis(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The times come by value because they are sorted here. The median is the element at half the
// size, so 40 samples give index 20. A missed goal only prints SLOW and does not reach the exit
// status.
void Report(const char* what, std::vector<double> times, double goal)
{
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("%-28s median %8.3f ms  max %8.3f ms  goal %6.2f ms  %s\n", what, median, times.back(), goal,
                median < goal ? "ok" : "SLOW");
}

} // namespace

int main()
{
    FakeClock clock;
    FakeCaptureBackend backend(clock);
    FakeDeviceScript script;
    script.defaultFormat = {1920, 1080, CaptureFourccs::Yuyv};
    script.layout = {}; // top-down RGB, as the V4L2 backend delivers
    backend.AddDevice(script);
    ParaFile settings;
    VideoCam cams(backend, clock, settings);
    if (cams.OpenCameras() != 1)
        return 1;
    // The circle gives the overlay step something to draw, so its cost is part of the new-frame
    // time.
    cams.GetParams(1)->SetCircle(true, {0, 0, 255});
    // The two sizes differ from each other and from the camera's, so neither display can reuse the
    // other's scaled picture or take the frame unscaled.
    Display small(640, 480);
    Display large(960, 600);
    cams.AttachDisplay(1, &small);
    cams.AttachDisplay(1, &large);

    std::vector<double> fresh;
    std::vector<double> idle;
    for (int i = 0; i < 40; ++i) {
        // The frame is emitted and the fake clock moved on by 250 ms before the timer starts, so
        // neither is part of the measured time.
        backend.Emit(0);
        clock.AdvanceMicros(250000);
        auto start = std::chrono::steady_clock::now();
        cams.UpdateImage();
        fresh.push_back(Millis(std::chrono::steady_clock::now() - start));
        // Neither a frame nor clock time is added between these calls, so they measure the case
        // with nothing new. The 40 rounds give 40 fresh and 400 idle samples.
        for (int j = 0; j < 10; ++j) {
            start = std::chrono::steady_clock::now();
            cams.UpdateImage();
            idle.push_back(Millis(std::chrono::steady_clock::now() - start));
        }
    }
    Report("UpdateImage, new frame", fresh, 15.0);
    Report("UpdateImage, no new frame", idle, 0.1);
    // The run fails when a display never got a picture, since the times would then not include the
    // work they are meant to measure.
    return small.pixels > 0 && large.pixels > 0 ? 0 : 1;
}

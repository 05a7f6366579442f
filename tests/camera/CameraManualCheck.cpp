// Opens the machine's real cameras and reports what they deliver. Not a test
// case: CI has no camera. See the README section "Cameras".
#include "camera/CaptureLibrary.h"
#include "camera/VideoCam.h"
#include "foundation/Clock.h"
#include "parameters/ParaFile.h"
#include "platform/V4l2CaptureBackend.h"
#include "platform/V4l2Io.h"

#include <cstdio>
#include <string>
#include <vector>

int main()
{
    V4l2CaptureBackend backend(V4l2Io::System());
    ParaFile settings;
    VideoCam cams(backend, Clock::System(), settings);
    const int count = cams.OpenCameras();
    std::printf("%d camera(s)\n", count);
    // VideoCam counts cameras from 1, while CaptureLibrary wants the device index, which is
    // fetched from the camera's parameters below.
    for (int n = 1; n <= count; ++n) {
        int width = 0;
        int height = 0;
        cams.GetResolution(n, width, height);
        std::printf("camera %d: \"%s\" %dx%d\n", n, cams.GetDeviceName(n).c_str(), width, height);
        CamProperty p;
        // GetNextProperty carries on from the property GetFirstProperty found; either returns
        // false when there is nothing more.
        for (bool more = cams.GetFirstProperty(n, p); more; more = cams.GetNextProperty(n, p))
            std::printf("  %-22s %d (%d..%d step %d, default %d, %s)\n", p.name.c_str(), p.value, p.minimum, p.maximum,
                        p.step, p.defaultValue, p.flag == CamProperty::Automatic ? "auto" : "manual");
        int grabbed = 0;
        // Ten tries, not ten frames: a try that times out is skipped and missing from the final
        // count. A silent camera can therefore take about ten seconds.
        for (int i = 0; i < 10; ++i) {
            // GetPixels waits up to a second for each frame.
            std::vector<uint8_t> frame(static_cast<std::size_t>(width) * height * 3);
            CaptureLibrary& capture = cams.GetCapture();
            const int device = cams.GetParams(n)->GetDeviceIndex();
            if (!capture.GetPixels(device, frame.data(), frame.size()))
                continue;
            // Just the first frame is saved, in the working directory. If the file can't be
            // opened, the counting goes on.
            if (grabbed++ == 0) {
                const std::string name = "camera" + std::to_string(n) + ".ppm";
                if (FILE* f = std::fopen(name.c_str(), "wb")) {
                    // Binary PPM wants RGB with the top row first, which is how GetPixels delivers
                    // it, so the bytes need no conversion.
                    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
                    std::fwrite(frame.data(), 1, frame.size(), f);
                    std::fclose(f);
                }
            }
        }
        std::printf("  %d of 10 frames, %d of another size\n", grabbed,
                    cams.GetCapture().GetMismatchCount(cams.GetParams(n)->GetDeviceIndex()));
    }
    // Finding no camera or no frame also ends with 0; the result is in the printed text.
    return 0;
}

// NCP recognition and the segment preview on large inputs. Goals: the NCP
// check's detection on a loaded 100 MB G-code program without the
// identification in under 0.1 s; the preview of 50,000 elements for a
// 1000 x 700 pane in under 100 ms (drawing calls counted, not rasterised).
#include "import/NCP_Filter.h"
#include "import/PreviewSink.h"
#include "import/SegmentPreview.h"
#include "interpreter/TextControl.h"
#include "postprocessor/PostProcessor.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

double Seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct CountingSink : PreviewSink {
    void Clear() override {}
    void SetUserScale(double) override {}
    void SetPen(uint8_t, uint8_t, uint8_t) override {}
    void Line(int, int, int, int) override { ++calls; }
    void Arc(int, int, int, int, int, int) override { ++calls; }
    void Circle(int, int, int) override { ++calls; }
    long calls = 0;
};

} // namespace

int main()
{
    std::string program;
    program.reserve(105u << 20);
    for (long i = 0; program.size() < (100u << 20); ++i)
        program += "G1 X" + std::to_string(i % 1000) + ".125 Y" + std::to_string(i % 777) + ".5 F1200\n";
    TextControl loaded(program);
    int score = -1;
    const double detect = Seconds([&] { score = NCP_Filter("/nonexistent.nc").Detect(loaded); });
    std::printf("NCP detect on %zu MB loaded: %.3f s (score %d, goal 0.1 s)\n", program.size() >> 20, detect, score);

    PostProcessor pp;
    for (int i = 0; i < 50000; ++i) {
        const double x = (i % 250) * 4.0, y = (i / 250) * 4.0;
        if (i % 5 == 0)
            pp.GCaddArc(DL_ArcData(x, y, 0, 1.5, 0, 270), "L" + std::to_string(i % 7), false);
        else
            pp.GCaddLine(DL_LineData(x, y, 0, x + 3, y + 1, 0), "L" + std::to_string(i % 7));
    }
    pp.CalcExtents();
    SegmentPreview preview;
    CountingSink sink;
    const double draw = Seconds([&] { preview.Render(pp, 0, 0, 1000, 700, sink); });
    std::printf("preview of %ld elements for 1000 x 700: %.3f s (goal 0.1 s)\n", sink.calls, draw);
    return 0;
}

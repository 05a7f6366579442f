// Memory and time of importing a large DXF: a generated drawing of about
// 100 MB (first argument: another size in MB) goes to the importers in the
// drawing import's order (the plot reader reads it whole, the Gerber reader
// its head, then the DXF reader), is taken in and its program written.
// Goal: the peak resident memory above the start stays within three times
// the file size.
#include "import/DXF_Parser.h"
#include "import/DXF_Settings.h"
#include "import/DxfImportForm.h"
#include "import/GerberImportEntry.h"
#include "import/HpglImportEntry.h"

#include "DxfDrawing.h"
#include "ResidentMemory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using ResidentMemory::Measure;
using ResidentMemory::Phase;
using ResidentMemory::ResetPeak;
using ResidentMemory::StatusBytes;

int main(int argc, char** argv)
{
    const long long target = (argc > 1 ? std::atoll(argv[1]) : 100) * 1000 * 1000;
    const std::string path = (std::filesystem::temp_directory_path() / "import_memory_bench.dxf").string();
    {
        std::ofstream out(path, std::ios::binary);
        BenchDrawing::Head(out);
        for (int i = 0; out.tellp() < target; ++i)
            BenchDrawing::Entity(out, i, 4);
        BenchDrawing::Tail(out);
    }
    const double size = static_cast<double>(std::filesystem::file_size(path));
    ResetPeak();
    const long long start = StatusBytes("VmRSS");
    std::printf("%-44s %10s %10s %10s\n", "phase", "s", "peak/file", "after/file");
    const auto show = [&](const char* name, const Phase& p) {
        std::printf("%-44s %10.2f %10.2f %10.2f\n", name, p.seconds, static_cast<double>(p.peak - start) / size,
                    static_cast<double>(p.after - start) / size);
    };

    const Phase plot = Measure([&] { HpglImportEntry(path).CheckFile(); });
    show("plot reader (declines)", plot);
    const Phase gerber = Measure([&] { GerberImportEntry(path, nullptr).CheckFile(); });
    show("Gerber reader (declines)", gerber);
    DXF_Parser parser(path);
    int score = 0;
    const Phase dxf = Measure([&] { score = parser.CheckFile(); });
    show("DXF reader", dxf);
    DXF_Settings settings;
    settings.SetDefaults();
    settings.Tool = 1;
    settings.ZTiefe = -1;
    const Phase intake = Measure([&] { DxfImportForm(settings, parser.GetPostProcessor()).Apply(); });
    show("dialog's settings taken in", intake);
    const Phase write = Measure([&] {
        if (!parser.GetPostProcessor().WriteNcFile(path, false, 0)) {
            std::fprintf(stderr, "the program could not be written to %s\n", path.c_str());
            std::exit(1);
        }
    });
    show("program written", write);

    long long peak = 0;
    double seconds = 0;
    for (const Phase* p : {&plot, &gerber, &dxf, &intake, &write}) {
        peak = std::max(peak, p->peak);
        seconds += p->seconds;
    }
    const double ratio = static_cast<double>(peak - start) / size;
    const bool ok = score > 0 && ratio <= 3;
    std::printf("%-44s %10.2f %10.2f %8s  (%.1f MB file, peak %.1f MB above %.1f MB)\n", "whole import", seconds, ratio,
                ok ? "ok" : "MISSED", size / 1e6, static_cast<double>(peak - start) / 1e6,
                static_cast<double>(start) / 1e6);
    std::error_code noSize;
    std::printf("  (program written: %.1f MB)\n",
                static_cast<double>(std::filesystem::file_size(path + ".nc", noSize)) / 1e6);
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".nc");
    return ok ? 0 : 1;
}

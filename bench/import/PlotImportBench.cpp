// Large inputs through the import. Goals: a generated 50 MB plot (about 5
// million elements) read and its program written in under 5 s; a generated
// 100 MB plot imported by the plot importer (read from its file, its program
// of about 240 MB written beside it) with a peak resident memory above the
// start of at most 1.5 times the file size; a 4000 × 3000 picture at
// 300 × 200 mm, line 0.1 mm, feed 6000 engraved in under 2 s. Peak memory
// is printed with each case. The 100 MB plot (8.4 million elements) peaked
// at 5.8 times its size when the reader took the file whole and kept 56
// bytes per element; read in pieces into packed elements the reading peaks
// at 0.7 times. Its import as a whole peaked at 5.75 times while the writer
// built the whole 257 MB program in memory before writing it; written in
// pieces as it is made, at 0.68 times.
#include "import/BmpEngraver.h"
#include "import/HPGL_Parser.h"
#include "import/HpglConfig.h"
#include "import/HpglImportEntry.h"
#include "import/HpglPenCheck.h"
#include "import/HpglWriter.h"

#include "ResidentMemory.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

namespace {

double Seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long PeakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Pen-down polylines of random points with pen changes, about `bytes` long.
std::string GeneratePlot(std::size_t bytes)
{
    std::string text = "IN;SP1;PU0,0;";
    text.reserve(bytes + 64);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, 40000);
    int n = 0;
    while (text.size() < bytes) {
        if (n % 1000 == 0)
            text += "PU;SP" + std::to_string(1 + (n / 1000) % 4) + ";PD";
        text += std::to_string(coord(rng)) + "," + std::to_string(coord(rng)) + ",";
        if (++n % 8 == 0)
            text += ";\nPD";
    }
    return text + "0,0;PU;\n";
}

} // namespace

int main()
{
    std::printf("%-44s %10s %10s %8s %8s\n", "case", "read s", "write s", "peak MB", "goal");
    const auto folder = std::filesystem::temp_directory_path() / "import-bench";
    std::filesystem::create_directories(folder);
    // First, while the heap is fresh: memory freed by the other cases would hide its growth.
    {
        const std::string source = (folder / "hundred.plt").string();
        std::ofstream(source, std::ios::binary) << GeneratePlot(100u * 1000 * 1000);
        const double size = static_cast<double>(std::filesystem::file_size(source));
        ResidentMemory::ResetPeak();
        const long long start = ResidentMemory::StatusBytes("VmRSS");
        int score = 0;
        bool written = false;
        std::string error;
        long long elements = 0;
        HpglImportEntry entry(source);
        const ResidentMemory::Phase read = ResidentMemory::Measure([&] {
            score = entry.CheckFile();
            elements = entry.Parser().ElementCount();
        });
        // With the settings the dialog starts with, as the operator's Start takes them.
        const ResidentMemory::Phase write = ResidentMemory::Measure([&] {
            const HpglSettings settings = HpglConfig::Defaults();
            std::string messages;
            HpglPenCheck::Run(entry.Parser().Pens(), settings, messages);
            written = score > 0 && entry.Convert(settings, false, error);
        });
        const long long peak = std::max(read.peak, write.peak);
        const double ratio = static_cast<double>(peak - start) / size;
        std::error_code noSize;
        const double program = static_cast<double>(std::filesystem::file_size(source + ".nc", noSize));
        char label[64];
        std::snprintf(label, sizeof label, "100 MB plot imported, %lld elements", elements);
        std::printf("%-44s %10.3f %10.3f %8.0f %8s  (peak %.2f x the file size; program %.0f MB%s%s)\n", label,
                    read.seconds, write.seconds, static_cast<double>(peak) / 1e6,
                    written && ratio <= 1.5 ? "ok" : "MISSED", ratio, program / 1e6, error.empty() ? "" : "; ",
                    error.c_str());
        std::filesystem::remove(source + ".nc", noSize);
    }
    {
        const std::string plot = GeneratePlot(50u << 20);
        const std::string source = (folder / "big.plt").string();
        HPGL_Parser parser;
        const double read = Seconds([&] { parser.ReadText(plot); });
        parser.m_settings.lineNumbers = true;
        parser.m_settings.metric = true;
        parser.m_settings.safeZ = 5;
        for (HpglPen& pen : parser.Pens()) {
            pen.tool = 1;
            pen.feed = pen.zFeed = 1000;
            pen.spindleSpeed = 10000;
        }
        bool ok = false;
        std::string error;
        const double write = Seconds([&] { ok = HpglWriter(parser, {}).WriteNcFile(source, error); });
        char label[64];
        std::snprintf(label, sizeof label, "50 MB plot, %lld elements", static_cast<long long>(parser.ElementCount()));
        std::printf("%-44s %10.3f %10.3f %8ld %8s\n", label, read, write, PeakMegabytes(),
                    ok && read + write < 5 ? "ok" : "MISSED");
    }
    {
        BmpSettings s;
        s.workpieceX = 300;
        s.workpieceY = 200;
        s.lineDist = 0.1;
        s.workFeed = 6000;
        BmpEngraver engraver(s, 1000, 1000);
        const auto grid = engraver.SampleGrid(4000, 3000);
        GreyRaster picture(grid.columns, grid.rows);
        std::mt19937 rng(3);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                picture.At(x, y) = static_cast<std::uint8_t>(((x / 40 + y / 30) % 2) ? rng() % 64 : 255);
        std::string text, error;
        bool ok = false;
        const double t = Seconds([&] { ok = engraver.Program(picture, "/bench/picture.png", text, error); });
        char label[64];
        std::snprintf(label, sizeof label, "4000 x 3000 picture (%d x %d samples)", grid.columns, grid.rows);
        std::printf("%-44s %10s %10.3f %8ld %8s\n", label, "-", t, PeakMegabytes(), ok && t < 2 ? "ok" : "MISSED");
    }
    std::filesystem::remove_all(folder);
    return 0;
}

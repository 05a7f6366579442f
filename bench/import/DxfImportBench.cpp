// DXF import of large drawings. Goals: a generated drawing of 100,000
// entities (lines, arcs, circles, polylines and block inserts) read, taken in
// and written in under 1 s; the settings, layer table and extents behind one
// refresh of the import dialog with 500 layers in under 100 ms.
#include "import/DXF_Parser.h"
#include "import/DXF_Settings.h"
#include "import/DxfImportForm.h"
#include "import/LayerTable.h"

#include "DxfDrawing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// The processor time of all threads; beside the wall time it shows how much
// of a slow run went to waiting on a loaded machine.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(const std::function<void()>& f, double* cpu = nullptr)
{
    const double c0 = ProcessSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (cpu != nullptr)
        *cpu = ProcessSeconds() - c0;
    return wall;
}

} // namespace

int main()
{
    const auto folder = std::filesystem::temp_directory_path();
    const std::string path = (folder / "import_bench.dxf").string();
    std::printf("%-44s %10s %8s\n", "case", "s", "goal");
    bool missed = false;
    {
        std::ofstream(path, std::ios::binary) << BenchDrawing::Text(100000, 4);
        DXF_Settings settings;
        settings.SetDefaults();
        settings.Tool = 1;
        settings.ZTiefe = -1;
        DXF_Parser parser(path);
        double readCpu = 0, writeCpu = 0;
        const double read = Seconds([&] { parser.CheckFile(); }, &readCpu);
        const double write = Seconds(
            [&] {
                DxfImportForm(settings, parser.GetPostProcessor()).Apply();
                if (!parser.GetPostProcessor().WriteNcFile(path, false, 0)) {
                    std::fprintf(stderr, "the program could not be written to %s\n", path.c_str());
                    std::exit(1);
                }
            },
            &writeCpu);
        const double t = read + write;
        std::printf("  read and intake %.3f s, write %.3f s (processor %.3f s and %.3f s)\n", read, write, readCpu,
                    writeCpu);
        std::printf("%-44s %10.3f %8s\n", "100000 entities read, taken in, written", t, t < 1 ? "ok" : "MISSED");
        missed = missed || t >= 1;
    }
    {
        std::ofstream(path, std::ios::binary) << BenchDrawing::Text(5000, 500);
        DXF_Parser parser(path);
        parser.CheckFile();
        DXF_Settings settings;
        settings.SetDefaults();
        DxfImportForm form(settings, parser.GetPostProcessor());
        std::size_t rows = 0;
        const double t = Seconds([&] {
            form.Apply();
            rows = LayerTable::Rows(parser.GetPostProcessor()).size();
            form.Extremas();
        });
        std::printf("%-44s %10.3f %8s  (%zu rows)\n", "dialog refresh behind 500 layers", t, t < 0.1 ? "ok" : "MISSED",
                    rows);
        missed = missed || t >= 0.1;
    }
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".nc");
    return missed ? 1 : 0;
}

// DXF import of large drawings. Goals: a generated drawing of 100,000
// entities (lines, arcs, circles, polylines and block inserts) read, taken in
// and written in under 1 s; the settings, layer table and extents behind one
// refresh of the import dialog with 500 layers in under 100 ms.
#include "import/DXF_Parser.h"
#include "import/DXF_Settings.h"
#include "import/DxfImportForm.h"
#include "import/LayerTable.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

double Seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Entities spread over `layers` layers on a grid, every tenth one an INSERT
// of a two-entity block.
std::string Drawing(int entities, int layers)
{
    std::ostringstream d;
    d << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n"
      << "0\nLINE\n8\nL0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n"
      << "0\nCIRCLE\n8\nL0\n10\n0.5\n20\n1\n30\n0\n40\n0.25\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
      << "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < entities; ++i) {
        const double x = (i % 300) * 3.0, y = (i / 300) * 3.0;
        const int layer = i % layers;
        switch (i % 10) {
        case 0:
            d << "0\nINSERT\n8\nL" << layer << "\n2\nB\n10\n" << x << "\n20\n" << y << "\n30\n0\n";
            break;
        case 1:
        case 2:
            d << "0\nARC\n8\nL" << layer << "\n10\n" << x << "\n20\n" << y << "\n30\n0\n40\n1\n50\n0\n51\n90\n";
            break;
        case 3:
            d << "0\nCIRCLE\n8\nL" << layer << "\n10\n" << x << "\n20\n" << y << "\n30\n0\n40\n1\n";
            break;
        case 4:
            d << "0\nLWPOLYLINE\n8\nL" << layer << "\n90\n3\n70\n0\n10\n"
              << x << "\n20\n"
              << y << "\n10\n"
              << x + 1 << "\n20\n"
              << y << "\n42\n0.5\n10\n"
              << x + 1 << "\n20\n"
              << y + 1 << "\n";
            break;
        default:
            d << "0\nLINE\n8\nL" << layer << "\n10\n"
              << x << "\n20\n"
              << y << "\n30\n0\n11\n"
              << x + 1 << "\n21\n"
              << y + 1 << "\n31\n0\n";
        }
    }
    d << "0\nENDSEC\n0\nEOF\n";
    return d.str();
}

} // namespace

int main()
{
    const auto folder = std::filesystem::temp_directory_path();
    const std::string path = (folder / "import_bench.dxf").string();
    std::printf("%-44s %10s %8s\n", "case", "s", "goal");
    bool missed = false;
    {
        std::ofstream(path, std::ios::binary) << Drawing(100000, 4);
        DXF_Settings settings;
        settings.SetDefaults();
        settings.Tool = 1;
        settings.ZTiefe = -1;
        DXF_Parser parser(path);
        const double read = Seconds([&] { parser.CheckFile(); });
        const double write = Seconds([&] {
            DxfImportForm(settings, parser.GetPostProcessor()).Apply();
            parser.GetPostProcessor().WriteNcFile(path, false, 0);
        });
        const double t = read + write;
        std::printf("  read and intake %.3f s, write %.3f s\n", read, write);
        std::printf("%-44s %10.3f %8s\n", "100000 entities read, taken in, written", t, t < 1 ? "ok" : "MISSED");
        missed = missed || t >= 1;
    }
    {
        std::ofstream(path, std::ios::binary) << Drawing(5000, 500);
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

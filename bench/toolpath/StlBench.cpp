// Reading a 1,000,000-facet STL model (--facets N for another size), binary
// and ASCII: throughput and the peak memory the read adds, against the mesh.
#include "toolpath/StlReader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Steady = std::chrono::steady_clock;

// Peak resident size of the process in bytes.
size_t PeakRss()
{
    // The kernel gives VmHWM in kB, hence the factor 1024; strtoull skips the blanks after the
    // colon.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    // Reached when the status cannot be opened or has no such line.
    return 0;
}

// Lets the next PeakRss start from the current size.
void ResetPeak()
{
    // On Linux a 5 written here sets the peak back to the current resident size. The temporary
    // stream closes at the semicolon, so the reset is done before the caller goes on.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A strip of triangles over a wavy sheet, written facet by facet.
void Corners(size_t i, float out[9])
{
    // A thousand facets to a row: facet 2500 starts at x 500, y 2.
    const float x = static_cast<float>(i % 1000), y = static_cast<float>(i / 1000);
    const float px[3] = {x, x + 1, x};
    const float py[3] = {y, y, y + 1};
    for (int v = 0; v < 3; ++v) {
        out[3 * v] = px[v];
        out[3 * v + 1] = py[v];
        // Heights repeat within 0 to 0.99: facet 15 has 105 % 100 = 5 at its first corner, so z is
        // 0.05.
        out[3 * v + 2] = 0.01f * static_cast<float>((i * 7 + static_cast<size_t>(v)) % 100);
    }
}

void WriteBinary(const std::string& path, size_t facets)
{
    std::ofstream out(path, std::ios::binary);
    char header[80] = "bench";
    out.write(header, 80);
    const uint32_t n = static_cast<uint32_t>(facets);
    out.write(reinterpret_cast<const char*>(&n), 4);
    for (size_t i = 0; i < facets; ++i) {
        // The normal comes first, then nine corner coordinates: 48 bytes. With the two attribute
        // bytes below a facet takes 50, so 1,000,000 facets make 50,000,084 bytes with header and
        // count.
        float rec[12] = {0, 0, 1};
        Corners(i, rec + 3);
        out.write(reinterpret_cast<const char*>(rec), sizeof rec);
        out.write("\0\0", 2);
    }
}

void WriteAscii(const std::string& path, size_t facets)
{
    std::ofstream out(path);
    out << "solid bench\n";
    char line[128];
    for (size_t i = 0; i < facets; ++i) {
        float c[9];
        Corners(i, c);
        out << "  facet normal 0 0 1\n    outer loop\n";
        for (int v = 0; v < 3; ++v) {
            std::snprintf(line, sizeof line, "      vertex %.6e %.6e %.6e\n", c[3 * v], c[3 * v + 1], c[3 * v + 2]);
            out << line;
        }
        out << "    endloop\n  endfacet\n";
    }
    out << "endsolid bench\n";
}

bool Measure(const char* what, const std::string& path, size_t facets)
{
    // Opened at its end, so the position is the file's size.
    std::ifstream probe(path, std::ios::binary | std::ios::ate);
    const double mb = static_cast<double>(probe.tellg()) / 1e6;
    ResetPeak();
    // Must follow the reset: otherwise an earlier, higher peak would hide what this read adds.
    const size_t before = PeakRss();
    const auto t0 = Steady::now();
    const StlMesh mesh = StlReader::ReadFile(path);
    const double s = std::chrono::duration<double>(Steady::now() - t0).count();
    const size_t added = PeakRss() - before;
    const size_t meshBytes = mesh.Bytes();
    // The added peak includes the mesh itself, so twice its size leaves one more mesh size for the
    // reader's buffers: a 50 MB mesh may add 100 MB.
    const bool ok = mesh.FacetCount() == facets && added <= 2 * meshBytes;
    std::printf("%-8s %9.1f MB in %6.3f s: %7.1f MB/s, peak +%6.1f MB for a %6.1f MB mesh (goal <= 2x) %s\n", what, mb,
                s, mb / s, static_cast<double>(added) / 1e6, static_cast<double>(meshBytes) / 1e6,
                ok ? "ok" : "MISSED");
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    size_t facets = 1000000;
    // A --facets without a value after it is ignored.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--facets") == 0)
            facets = std::strtoull(argv[i + 1], nullptr, 10);
    const std::string dir = "/tmp/stl_bench_" + std::to_string(::getpid());
    const std::string bin = dir + "-binary.stl", ascii = dir + "-ascii.stl";
    WriteBinary(bin, facets);
    WriteAscii(ascii, facets);
    bool ok = Measure("binary", bin, facets);
    // Measure stands before the &&, so the ASCII file is measured even when the binary one missed
    // its goal.
    ok = Measure("ASCII", ascii, facets) && ok;
    std::remove(bin.c_str());
    std::remove(ascii.c_str());
    return ok ? 0 : 1;
}

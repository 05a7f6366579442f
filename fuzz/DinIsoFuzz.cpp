// The DIN/ISO pre-filter on arbitrary programs: detection and conversion
// with options taken from the first byte. A converted copy holds the header
// and exactly the program's lines.
#include "FuzzFolder.h"
#include "QuietLog.h"
#include "import/ImportDinIso.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Set once at start-up and shared by every run: each input overwrites the same prog.nc, so runs in
// one process must not overlap.
std::string g_folder;

// Counts as getline does: "a\nb" and "a\nb\n" both give 2, and an empty text gives 0.
std::size_t Lines(const std::string& text)
{
    std::size_t n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    g_folder = MakeFuzzFolder("fuzz-diniso");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t mode = size > 0 ? data[0] : 0;
    const std::string text = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string();
    const std::string path = g_folder + "/prog.nc";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // filter is built.
    std::ofstream(path, std::ios::binary) << text;

    ImportDinIso filter(
        path,
        [mode](void*, ConstruCamOptions& o) {
            // The choices share bits: mode 13 gives feed mode 1, constSpeed true and a false
            // return.
            o.feedMode = static_cast<ConstruCamOptions::Feed>(mode % 3);
            o.feed = 700;
            o.constSpeed = (mode & 4) != 0;
            o.speed = 12000;
            return (mode & 8) == 0;
        },
        {}, g_folder);
    filter.Detect();
    filter.Convert(nullptr);
    const std::string out = filter.GetOutputFileName();
    if (out != path) {
        std::ifstream in(out, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        // The extra line is the header.
        if (Lines(s.str()) != Lines(text) + 1)
            std::abort();
        std::remove(out.c_str());
    }
    // Testing eof before reading gives the search an empty line too, for empty text or after a
    // final newline.
    for (std::istringstream lines(text); !lines.eof();) {
        std::string line;
        std::getline(lines, line);
        double v = 0;
        const int pos = ImportDinIso::FindWordValue(line, 'F', v);
        if (pos > static_cast<int>(line.size()))
            std::abort();
    }
    std::remove(path.c_str());
    return 0;
}

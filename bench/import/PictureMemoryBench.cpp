// Memory of refusing oversized pictures: each file of the folder (first
// argument; default the tests' oversized pictures) is decoded alone, then a
// generated GIF of 200,000 one-pixel frames (about 3 MB), which decodes.
// Goal: every oversized one is refused, and the peak resident memory of each
// decode stays within 8 MB above the start.
#include "pictures/PictureDecoder.h"

#include "ResidentMemory.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using ResidentMemory::Measure;
using ResidentMemory::Phase;
using ResidentMemory::StatusBytes;

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : DZ_OVERSIZED_PICTURES;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    constexpr double GoalMb = 8;
    bool ok = !files.empty();
    std::printf("%-36s %9s %9s %12s  %s\n", "file", "kB", "s", "peak MB", "result");
    // One decode alone: its peak above the start, and whether it came out as expected.
    const auto decode = [&](const std::filesystem::path& file, const std::string& name, bool expectDecoded) {
        PictureDecoder::Picture picture;
        std::string error;
        bool decoded = false;
        const long long start = StatusBytes("VmRSS");
        const Phase p = Measure([&] { decoded = PictureDecoder::DecodeFile(file.string(), picture, error); });
        const double peak = static_cast<double>(p.peak - start) / 1e6;
        const bool fine = decoded == expectDecoded && peak <= GoalMb;
        ok = ok && fine;
        std::printf("%-36s %9.1f %9.3f %12.2f  %s%s\n", name.c_str(),
                    static_cast<double>(std::filesystem::file_size(file)) / 1e3, p.seconds, peak,
                    fine ? "" : "MISSED: ", decoded ? "decoded" : error.c_str());
    };
    for (const auto& file : files)
        decode(file, file.filename().string(), false);
    // Frames of one pixel each (a clear code, colour 0, the end code).
    const std::filesystem::path many = std::filesystem::temp_directory_path() / "picture_memory_bench.gif";
    {
        std::string gif("GIF89a\1\0\1\0\x80\0\0\0\0\0\xff\xff\xff", 19);
        const std::string frame("\x2c\0\0\0\0\1\0\1\0\0\x02\x02\x44\x01\0", 15);
        for (int i = 0; i < 200'000; ++i)
            gif += frame;
        gif += ';';
        std::ofstream(many, std::ios::binary) << gif;
    }
    decode(many, "generated: 200,000 frames of 1 x 1", true);
    std::filesystem::remove(many);
    std::printf("%s (goal: every oversized file refused, peak at most %.0f MB above the start)\n", ok ? "ok" : "MISSED",
                GoalMb);
    return ok ? 0 : 1;
}

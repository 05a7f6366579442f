// Memory and time of reading drawings whose blocks insert blocks: each .dxf
// of the folder given (first argument), or generated ones where block Ln
// inserts block Ln-1 ten times over n levels (10^6, 10^9 and 10^12 lines in
// a few kB), a block inserting itself and two inserting each other.
// Goal: each is read or refused within 300 MB above the start and 5 s.
#include "import/DXF_Parser.h"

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

namespace {

void Put(std::ofstream& out, std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        out << line << '\n';
}

void Block(std::ofstream& out, const std::string& name)
{
    Put(out, {"0", "BLOCK", "8", "0", "2"});
    out << name << '\n';
    Put(out, {"70", "0", "10", "0", "20", "0", "30", "0", "3"});
    out << name << '\n';
}

void Insert(std::ofstream& out, const std::string& name, int x)
{
    Put(out, {"0", "INSERT", "8", "0", "2"});
    out << name << "\n10\n" << x << '\n';
    Put(out, {"20", "0", "30", "0"});
}

void Line(std::ofstream& out)
{
    Put(out, {"0", "LINE", "8", "0", "10", "0", "20", "0", "30", "0", "11", "1", "21", "1", "31", "0"});
}

// L0 holds a line, each further level ten inserts of the one below.
void Write(const std::filesystem::path& path, int levels)
{
    std::ofstream out(path, std::ios::binary);
    Put(out, {"0", "SECTION", "2", "BLOCKS"});
    Block(out, "L0");
    Line(out);
    Put(out, {"0", "ENDBLK"});
    for (int i = 1; i <= levels; ++i) {
        Block(out, "L" + std::to_string(i));
        for (int k = 0; k < 10; ++k)
            Insert(out, "L" + std::to_string(i - 1), 2 * k);
        Put(out, {"0", "ENDBLK"});
    }
    Put(out, {"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"});
    Insert(out, "L" + std::to_string(levels), 0);
    Put(out, {"0", "ENDSEC", "0", "EOF"});
}

// A block with a line that inserts itself, or two that insert each other.
void WriteLoop(const std::filesystem::path& path, bool mutual)
{
    std::ofstream out(path, std::ios::binary);
    Put(out, {"0", "SECTION", "2", "BLOCKS"});
    Block(out, "A");
    Line(out);
    Insert(out, mutual ? "B" : "A", 1);
    Put(out, {"0", "ENDBLK"});
    if (mutual) {
        Block(out, "B");
        Line(out);
        Insert(out, "A", 1);
        Put(out, {"0", "ENDBLK"});
    }
    Put(out, {"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"});
    Insert(out, "A", 0);
    Put(out, {"0", "ENDSEC", "0", "EOF"});
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> files;
    std::filesystem::path made;
    if (argc > 1) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
            if (entry.path().extension() == ".dxf")
                files.push_back(entry.path());
    } else {
        made = std::filesystem::temp_directory_path() / "dxf_blocks_bench";
        std::filesystem::create_directories(made);
        for (int levels : {6, 9, 12}) {
            files.push_back(made / ("fanout_10^" + std::to_string(levels) + ".dxf"));
            Write(files.back(), levels);
        }
        files.push_back(made / "self_insert.dxf");
        WriteLoop(files.back(), false);
        files.push_back(made / "mutual_insert.dxf");
        WriteLoop(files.back(), true);
    }
    std::sort(files.begin(), files.end());
    constexpr double GoalMb = 300, GoalSeconds = 5;
    bool ok = !files.empty();
    std::printf("%-24s %9s %9s %10s  %s\n", "file", "kB", "s", "peak MB", "result");
    for (const auto& file : files) {
        DXF_Parser parser(file.string());
        int score = 0;
        const long long start = StatusBytes("VmRSS");
        const Phase p = Measure([&] { score = parser.CheckFile(); });
        const double peak = static_cast<double>(p.peak - start) / 1e6;
        const bool fine = peak <= GoalMb && p.seconds <= GoalSeconds;
        ok = ok && fine;
        std::printf("%-24s %9.1f %9.3f %10.2f  %s%s\n", file.filename().string().c_str(),
                    static_cast<double>(std::filesystem::file_size(file)) / 1e3, p.seconds, peak,
                    fine ? "" : "MISSED: ", score > 0 ? "read" : parser.LastError().c_str());
    }
    if (!made.empty())
        std::filesystem::remove_all(made);
    std::printf("%s (goal: each read or refused within %.0f MB above the start and %.0f s)\n", ok ? "ok" : "MISSED",
                GoalMb, GoalSeconds);
    return ok ? 0 : 1;
}

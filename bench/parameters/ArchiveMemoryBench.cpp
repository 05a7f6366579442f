// Memory and time of importing a settings archive as large as a settings
// file may be (16 MiB), in several shapes a hostile archive may take: what
// File > Import Settings does with it (the dialog's look at its sections,
// then the import of every group into the live tables and their files).
// Goal: the peak resident memory above the start stays within a small
// multiple of the file size (four times).
// Run: parameters_archive_memory_bench [shape]
#include "parameters/GuiParameters.h"
#include "parameters/GuiParametersSection.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterArchive.h"
#include "parameters/ParameterSections.h"
#include "parameters/Parameters.h"
#include "parameters/SectionBoxes.h"
#include "parameters/SettingsStore.h"
#include "parameters/StandardArchiveSections.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"

#include "foundation/Folders.h"
#include "foundation/LogFilter.h"

#include "../import/ResidentMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace PS = ParameterSections;

namespace {

constexpr std::uintmax_t Size = ParaFile::MaxFileBytes;

// Writes lines from `line(i)` after `head` until the file is as large as a
// settings file may be. Lines of 17 bytes: as many as a settings file may
// have lines.
void Fill(const std::string& path, const std::string& head, const std::function<std::string(long)>& line)
{
    std::ofstream out(path, std::ios::binary);
    out << head;
    std::uintmax_t size = head.size();
    // The header's lines and one to spare below the line bound.
    const long most = static_cast<long>(ParaFile::MaxFileLines) - 4;
    for (long i = 0; i < most; ++i) {
        const std::string next = line(i);
        if (size + next.size() > Size)
            break;
        out << next;
        size += next.size();
    }
}

// A distinct key of a 17-byte line.
std::string Key(long i)
{
    char line[32];
    std::snprintf(line, sizeof line, "K%013ld=1\n", i);
    return line;
}

struct Shape {
    const char* name;
    const char* what;
    std::function<void(const std::string&)> write;
};

const Shape Shapes[] = {
    {"gui-keys", "[GuiParameters], a distinct key a line",
     [](const std::string& p) { Fill(p, "[GuiParameters]\n", [](long i) { return Key(i); }); }},
    {"machine-keys", "[MachineParameters], a distinct key a line",
     [](const std::string& p) { Fill(p, "[MachineParameters]\n", [](long i) { return Key(i); }); }},
    {"tool-lines", "[ToolList], 16-character lines",
     [](const std::string& p) { Fill(p, "[ToolList]\n", [](long) { return std::string(16, 'x') + "\n"; }); }},
    {"mapping-lines", "[ioMapping], 16-character lines",
     [](const std::string& p) { Fill(p, "[ioMapping]\n", [](long) { return std::string(16, 'x') + "\n"; }); }},
    {"macro", "[Macros], one macro file of short lines",
     [](const std::string& p) {
         const long lines = static_cast<long>(Size / 17);
         Fill(p, "[Macros]\nFilename=M7.txt\nNumLines=" + std::to_string(lines) + "\n",
              [](long) { return std::string(16, 'x') + "\n"; });
     }},
    {"sections", "empty [ToolList] sections",
     [](const std::string& p) { Fill(p, "", [](long) { return std::string("[ToolList]\n"); }); }},
    {"long-line", "[GuiParameters], one line",
     [](const std::string& p) { Fill(p, "[GuiParameters]\nK=", [](long) { return std::string(4096, 'x'); }); }},
};

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    LogFilter::SetMask(0);
    char tmpl[] = "/tmp/dz_bench_archive_XXXXXX";
    const std::string root = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    fs::create_directories(Utils::GetConfigFolder());
    fs::create_directories(root + "/macros");
    fs::create_directories(root + "/icons");

    // Each shape in a process of its own: the tables of one do not count in the next.
    if (argc < 2) {
        std::printf("%-14s %-44s %8s %10s %10s\n", "shape", "archive", "s", "peak MB", "peak/file");
        std::fflush(stdout);
        fs::remove_all(root);
        for (const Shape& shape : Shapes)
            if (std::system((std::string(argv[0]) + " " + shape.name).c_str()) != 0)
                return 1;
        return 0;
    }
    for (const Shape& shape : Shapes) {
        if (std::strcmp(argv[1], shape.name) != 0)
            continue;
        const std::string path = root + "/archive.ini";
        shape.write(path);
        const double size = static_cast<double>(fs::file_size(path));
        {
            Parameters view;
            Parameters::OpenParameterFiles();
            SettingsStore store;
            UseSettingsStore(&store);
            store.Load(ParameterTableFile, true);
            ToolTable tools;
            StandardArchiveSections sections(store, tools, view);
            GuiParameters gui;
            GuiParametersSection guiSection(gui);
            ParameterArchive archive;
            sections.RegisterWith(archive);
            archive.Register(PS::GuiParameters, &guiSection);
            archive.SetFolders(root + "/macros", root + "/icons");
            ResidentMemory::ResetPeak();
            const long long start = ResidentMemory::StatusBytes("VmRSS");
            const ResidentMemory::Phase phase = ResidentMemory::Measure([&] {
                const int found = SectionBoxes::SectionsInFile(path);
                archive.Import(path, found);
            });
            const double peak = static_cast<double>(phase.peak - start);
            std::printf("%-14s %-44s %8.2f %10.1f %10.2f\n", shape.name, shape.what, phase.seconds, peak / 1e6,
                        peak / size);
            std::fflush(stdout);
            UseSettingsStore(nullptr);
        }
    }
    fs::remove_all(root);
    return 0;
}

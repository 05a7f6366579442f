// The hole-job import on arbitrary hole lists and "horse_" values: the text
// before a line "---" is the settings file, the rest the hole list. Every
// input must end in bounded time; an import that succeeds leaves its program.
#include "FuzzFolder.h"
#include "QuietLog.h"
#include "import/HoleModelView.h"
#include "import/Horseshoe_Import.h"
#include "parameters/ParaFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;

class FixedModelView : public HoleModelView {
public:
    bool ReadModel(const std::string&) override { return true; }
    void ShowModel() override {}
    void SetModelTool(int) override {}
    bool GetModelExtents(XyzVector& min, XyzVector& max) override
    {
        min = XyzVector(-5, -10, 0);
        max = XyzVector(95, 50, 12);
        return true;
    }
    void SetModelOffset(const XyzVector&) override {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    g_folder = MakeFuzzFolder("fuzz-holejob");
    std::ofstream(g_folder + "/job.din") << "%\nG90 G64\nG00 X1 Y2\nG00 X3 Y4\nM05\nM30\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t split = text.find("\n---\n");
    const std::string settings = split == std::string::npos ? std::string() : text.substr(0, split + 1);
    const std::string holes = split == std::string::npos ? text : text.substr(split + 5);
    const std::string settingsPath = g_folder + "/GuiSettings.txt";
    std::ofstream(settingsPath, std::ios::binary) << settings;
    std::ofstream(g_folder + "/job.txt", std::ios::binary) << holes;

    ParaFile file;
    if (!file.Open(settingsPath))
        std::abort();
    FixedModelView view;
    Horseshoe_Import job(g_folder + "/job.txt", view, file);
    if (job.CheckFile() == 100 && job.Import(nullptr) && ::access((g_folder + "/job.txt.nc").c_str(), F_OK) != 0)
        std::abort();
    std::remove((g_folder + "/job.txt.nc").c_str());
    return 0;
}

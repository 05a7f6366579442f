// The DXF import on arbitrary bytes: the reader with its block placement,
// the assignment of the default settings and the written NC program.
#include "QuietLog.h"
#include "foundation/CallBackHook.h"
#include "import/DXF_Parser.h"
#include "import/DXF_Settings.h"
#include "import/DxfLayerAssignment.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

std::string g_folder;

// Drawings that only grow (block arrays, deep nesting) are stopped early: the
// reader and the chaining have seen all there is to see of them by then, and
// the run stays at many inputs a second.
constexpr long Budget = 20000;

struct Enough {};

class IntakeBudget : public CallBackHook {
public:
    int CheckBreak(int progress) override
    {
        if (progress > Budget)
            throw Enough{};
        return 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    char name[] = "/tmp/fuzz-dxf-XXXXXX";
    if (::mkdtemp(name) == nullptr)
        std::abort();
    g_folder = name;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string drawing = g_folder + "/part.dxf";
    DxfImportContext context;
    context.progress = [](long entities, int) { return entities < Budget; };
    DXF_Parser parser(drawing, context);
    IntakeBudget budget;
    parser.GetPostProcessor().BindProgress(&budget);
    try {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        if (!parser.ReadDxf(in) || parser.GetPostProcessor().IsEmpty())
            return 0;
        DXF_Settings settings([] { return int64_t{0}; });
        settings.SetDefaults();
        // Large drawings would only slow the run down; the reader has seen them.
        if (parser.GetPostProcessor().m_layers.size() > 64)
            return 0;
        DxfLayerAssignment(settings, parser.GetPostProcessor()).ApplySettings();
        // The writer is what is exercised; whether the program was written does not matter here.
        static_cast<void>(parser.GetPostProcessor().WriteNcFile(drawing, false, 0));
    } catch (const Enough&) {}
    std::remove((drawing + ".nc").c_str());
    return 0;
}

// The SmartWOP reader on arbitrary bytes, in the mode the first byte picks:
// reading, the tool assignment and the program text never crash.
#include "FuzzFolder.h"
#include "QuietLog.h"
#include "import/ImportNotifier.h"
#include "import/SmartWOP_Parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Filled once by LLVMFuzzerInitialize, which libFuzzer calls before the first input; every run
// then reuses the same file names in it.
std::string g_folder;

struct SilentNotifier : ImportNotifier {
    void Message(const std::string&) override {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    g_folder = MakeFuzzFolder("fuzz-smartwop");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Only bit 0 counts: 3 picks the DODIZOR marker, 2 the plain one, and empty input acts as 0.
    const uint8_t mode = size > 0 ? data[0] : 0;
    const std::string marker = (mode & 1) != 0 ? "999\nDODIZOR-SMARTWOP\n" : "999\nSMARTWOP\n";
    // The size test keeps size - 1 from wrapping on empty input.
    const std::string text =
        marker + (size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string());
    const std::string path = g_folder + "/drawing.dxf";
    // The temporary stream closes at the semicolon, so the text is on file before the parser gets
    // the path.
    std::ofstream(path, std::ios::binary) << text;

    SilentNotifier notifier;
    SmartWOP_Parser parser(path, notifier);
    if (parser.CheckFile() != 100)
        std::abort();
    const bool imported = parser.Import(nullptr);
    if (imported != (parser.GetOutputFileName() == path + ".nc"))
        std::abort();
    // After a refused import this may find nothing; the result is ignored.
    std::remove((path + ".nc").c_str());
    std::remove(path.c_str());
    return 0;
}

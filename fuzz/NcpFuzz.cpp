// The NCP pre-filter on arbitrary programs: detection on the file and on the
// text agree, and the check file holds only start and error marks, one error
// mark per counted line at most.
#include "FuzzFolder.h"
#include "QuietLog.h"
#include "import/NCP_Filter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string g_folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    g_folder = MakeFuzzFolder("fuzz-ncp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = g_folder + "/prog.ncp";
    std::ofstream(path, std::ios::binary) << text;

    NCP_Filter onText(path, g_folder);
    NCP_Filter filter(path, g_folder);
    const int score = filter.Detect();
    if (onText.Detect(std::string_view(text)) != score)
        std::abort();
    if (filter.Convert(nullptr) && score != 0) {
        std::ifstream in(filter.GetOutputFileName(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        std::string marks = s.str();
        int errors = 0;
        int starts = 0;
        for (std::size_t at = 0; at < marks.size();) {
            if (marks.compare(at, 5, "Error") == 0) {
                ++errors;
                at += 5;
            } else if (marks.compare(at, 2, "%\n") == 0) {
                ++starts;
                at += 2;
            } else {
                std::abort();
            }
        }
        if (errors != filter.ErrorLines() || starts > 1)
            std::abort();
        std::remove(filter.GetOutputFileName().c_str());
    }
    std::remove(path.c_str());
    return 0;
}

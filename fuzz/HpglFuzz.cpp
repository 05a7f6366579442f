// The plot reader on arbitrary bytes, then the program writer into memory.
// Every kept path holds elements, no more elements are kept than were
// counted, and a written program never holds an exponent or a non-number.
#include "QuietLog.h"
#include "import/HPGL_Parser.h"
#include "import/HpglWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HPGL_Parser parser;
    parser.ReadText(text);
    std::int64_t kept = 0;
    for (const HpglPath& path : parser.Paths()) {
        if (path.elements.empty())
            std::abort();
        kept += static_cast<std::int64_t>(path.elements.size());
    }
    if (kept > parser.ElementCount() || parser.ContentRatio() < 0)
        std::abort();

    // The input's first byte picks the switches, so every branch is reached.
    const unsigned pick = size > 0 ? data[0] : 0;
    parser.m_settings.zeroOffset = static_cast<int>(pick % 4);
    parser.m_settings.corel = (pick & 4) != 0;
    parser.m_settings.metric = (pick & 8) != 0;
    parser.m_settings.lineNumbers = (pick & 16) != 0;
    parser.m_settings.safeZ = 5;
    for (HpglPen& pen : parser.Pens()) {
        pen.active = (pen.number & 1) == 0 || (pick & 32) != 0;
        pen.tool = 1;
        pen.feed = pen.zFeed = 100;
    }
    HpglWriter::Options options;
    options.arcCentreAbsolute = (pick & 64) != 0;
    HpglWriter writer(parser, options);
    std::string program, error;
    if (!writer.Program("fuzz.plt", program, error))
        return 0;
    for (const char* bad : {"e+", "e-", "inf", "nan"})
        if (program.find(bad) != std::string::npos)
            std::abort();
    return 0;
}

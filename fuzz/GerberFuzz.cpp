// The Gerber reader on arbitrary bytes, then the dispenser writer into
// memory. Every pad names an aperture or lies beyond the list only by the
// reader's own start index, and a program never holds an exponent or a
// non-number.
#include "QuietLog.h"
#include "import/DispenserWriter.h"
#include "import/GERBER_Parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    MessageTally messages;
    GERBER_Parser parser(messages);
    if (!parser.Parse(in))
        return 0;
    for (const GerberPad& pad : parser.Pads())
        if (pad.aperture >= parser.Apertures().size() && pad.aperture != 0)
            std::abort();
    for (const auto& [text, count] : messages.Messages())
        if (count < 1 || text.empty())
            std::abort();

    DispenserSettings settings;
    const unsigned pick = size > 0 ? data[0] : 0;
    settings.needleDiameter = 0.05 + (pick % 8) * 0.1;
    settings.dotRetract = static_cast<int>(pick & 8);
    settings.retract = static_cast<int>(pick & 48);
    // Fuzzed layers may hold huge pads; a fine needle would make the grid
    // enormous, so only a bounded number of small pads is written.
    std::vector<GerberPad> pads;
    for (const GerberPad& pad : parser.Pads()) {
        const bool known = pad.aperture < parser.Apertures().size();
        if (pads.size() < 200 &&
            (!known || (parser.Apertures()[pad.aperture].width < 5 && parser.Apertures()[pad.aperture].height < 5)))
            pads.push_back(pad);
    }
    const std::string program = DispenserWriter(settings, parser.Apertures()).Program(pads);
    for (const char* bad : {"e+", "e-", "inf", "nan"})
        if (program.find(bad) != std::string::npos)
            std::abort();
    return 0;
}

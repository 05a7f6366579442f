#pragma once

#include "import/BmpSettings.h"

#include <wx/image.h>

#include <functional>
#include <string>

class Clock;
class wxWindow;

// Turns a picture into its engraving program on a worker thread while a
// progress window shows how far it got; the GUI keeps handling events.
// Abort stops the conversion and leaves no program behind.
class ImageConversionJob {
public:
    struct Machine {
        double maxS = 0;         // S of full laser power
        double acceleration = 0; // smallest work acceleration of X, Y and Z (mm/s²)
    };

    // The conversion itself, for any thread: grid check, rescale, program.
    // progress gets the percentage after each scan line.
    static bool Convert(const wxImage& image, const BmpSettings& settings, const Machine& machine,
                        const std::string& inputPath, const std::string& outputPath, std::string& error,
                        const std::function<void(int)>& progress = nullptr);

    // Runs Convert on a worker and returns when it ended; false with the
    // reason when it failed or was aborted.
    static bool Run(wxWindow* parent, Clock& clock, const wxImage& image, const BmpSettings& settings,
                    const Machine& machine, const std::string& inputPath, const std::string& outputPath,
                    std::string& error);
};

#pragma once

#include "postprocessor/NcTravelCheck.h"

#include <cstdint>
#include <functional>
#include <optional>

class DxfImportUi;
class ParaFile;

// The user right "Setup DXF-Import Filter" that opens the settings dialog.
inline constexpr int SetupDxfFilterRight = 13110000;

// What a DXF import needs from the application.
struct DxfImportContext {
    DxfImportUi* ui = nullptr;
    // The GUI settings file with the "DXF_" keys; null gives the defaults.
    ParaFile* guiSettings = nullptr;
    // Whether the operator may open the settings dialog.
    std::function<bool()> setupAllowed;
    // Seconds of the local clock for the layer memory.
    std::function<int64_t()> secondsNow;
    // Polled while reading with the number of entities so far and how far
    // through the text the reading is (0..100); false stops the reading (the
    // drawing is then refused). Called on the reading thread.
    std::function<bool(long entities, int percent)> progress;
    // The machine's Z travel when the program is written; none: not checked.
    std::function<std::optional<ZTravel>()> zTravel;
};

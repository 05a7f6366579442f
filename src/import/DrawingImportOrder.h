#pragma once

#include "import/Importer.h"

#include <memory>
#include <string>

class GerberImportUi;
class HpglImportUi;

// Which importer the drawing import gives a file to. A foam cutter opens the
// hot-wire dialog instead of any importer; otherwise the plot importer is
// asked first, then the Gerber importer, and the first that claims the file
// takes it (the DXF filters come after these).
class DrawingImportOrder {
public:
    struct Uis {
        HpglImportUi* hpgl = nullptr;
        GerberImportUi* gerber = nullptr;
        bool arcCentreAbsolute = false;
    };

    static bool OpensHotwireDialog(int machineKind);
    // The importer that claims the file, or null when none does.
    static std::unique_ptr<Importer> Claim(const std::string& path, const Uis& uis);
};

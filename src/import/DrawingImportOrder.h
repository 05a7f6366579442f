#pragma once

#include "import/Importer.h"

#include <functional>
#include <memory>
#include <string>

class GerberImportUi;
class HpglImportUi;

// Which importer the drawing import gives a file to. A foam cutter opens the
// hot-wire dialog instead of any importer; otherwise the picture importer is
// asked first, then the plot importer, then the Gerber importer, and the
// first that claims the file takes it (the DXF filters come after these).
class DrawingImportOrder {
public:
    struct Uis {
        HpglImportUi* hpgl = nullptr;
        GerberImportUi* gerber = nullptr;
        bool arcCentreAbsolute = false;
        // Makes the picture importer for a path (it needs the toolkit's
        // image loaders, so the GUI supplies it); none: pictures are not asked.
        std::function<std::unique_ptr<Importer>(const std::string&)> picture;
    };

    static bool OpensHotwireDialog(int machineKind);
    // The importer that claims the file, or null when none does.
    static std::unique_ptr<Importer> Claim(const std::string& path, const Uis& uis);
};

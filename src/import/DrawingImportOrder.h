#pragma once

#include "import/Importer.h"
#include "postprocessor/NcTravelCheck.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class GerberImportUi;
class HoleModelView;
class HpglImportUi;
class ParaFile;

// Which importer the drawing import gives a file to. A foam cutter opens the
// hot-wire dialog instead of any importer; otherwise the picture importer is
// asked first, then the plot importer, the Gerber importer, the CAM's DXF
// reader, the DXF reader and last the hole-job import, and the first that
// claims the file takes it.
class DrawingImportOrder {
public:
    using Factory = std::function<std::unique_ptr<Importer>(const std::string&)>;
    struct Uis {
        HpglImportUi* hpgl = nullptr;
        GerberImportUi* gerber = nullptr;
        bool arcCentreAbsolute = false;
        // Makes the picture importer for a path (it needs the toolkit's
        // image loaders, so the GUI supplies it); none: pictures are not asked.
        Factory picture;
        // The two DXF readers need the GUI's dialogs; none: not asked.
        Factory smartWop;
        Factory dxf;
        // The hole job shows its model in this view and keeps its hole sizes
        // in guiSettings; without both it is not asked.
        HoleModelView* holeView = nullptr;
        ParaFile* guiSettings = nullptr;
        // Whether the plot and Gerber importers are asked (false for a pass
        // that asks only the hole job).
        bool plots = true;
        // The machine's Z travel the plot's program must stay in; none: not checked.
        std::optional<ZTravel> zTravel;
        // Told how far the plot and Gerber readers are (percent), and with 0
        // before the next importer is asked; false stops the reading and the
        // claim.
        std::function<bool(int percent)> progress;
        // Where the claiming importer writes its program; none: right there.
        Importer::Runner write;
        // Asked before the program replaces a file that is there; none: never replaced.
        FileReplace::Question replace;
    };

    static bool OpensHotwireDialog(int machineKind);
    // The importer that claims the file, or null when none does; then
    // refusal (if given) holds the reason of the first importer that knew
    // the file as its kind but could not take it, or stays empty. Null too
    // when the progress stopped the claim.
    static std::unique_ptr<Importer> Claim(const std::string& path, const Uis& uis, std::string* refusal = nullptr);
};

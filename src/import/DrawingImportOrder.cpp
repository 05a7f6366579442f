#include "import/DrawingImportOrder.h"

#include "import/GerberImportEntry.h"
#include "import/Horseshoe_Import.h"
#include "import/HpglImportEntry.h"
#include "parameters/MachineKinds.h"

bool DrawingImportOrder::OpensHotwireDialog(int machineKind)
{
    return machineKind == MachineKinds::FoamCutter;
}

std::unique_ptr<Importer> DrawingImportOrder::Claim(const std::string& path, const Uis& uis, std::string* refusal)
{
    if (refusal != nullptr)
        refusal->clear();
    // Each importer is made only when the ones before declined: the hole job
    // loads its model into the view as it is made.
    const Factory order[] = {
        uis.picture,
        [&uis](const std::string& p) -> std::unique_ptr<Importer> {
            if (!uis.plots)
                return nullptr;
            auto plot = std::make_unique<HpglImportEntry>(p, uis.hpgl, uis.arcCentreAbsolute);
            plot->SetZTravel(uis.zTravel);
            plot->SetProgress(uis.progress);
            return plot;
        },
        [&uis](const std::string& p) -> std::unique_ptr<Importer> {
            if (!uis.plots)
                return nullptr;
            auto gerber = std::make_unique<GerberImportEntry>(p, uis.gerber);
            gerber->SetProgress(uis.progress);
            return gerber;
        },
        uis.smartWop,
        uis.dxf,
        [&uis](const std::string& p) -> std::unique_ptr<Importer> {
            if (uis.holeView == nullptr || uis.guiSettings == nullptr)
                return nullptr;
            return std::make_unique<Horseshoe_Import>(p, *uis.holeView, *uis.guiSettings);
        },
    };
    for (const Factory& make : order) {
        if (!make)
            continue;
        std::unique_ptr<Importer> importer = make(path);
        if (!importer)
            continue;
        importer->SetWriteRunner(uis.write);
        importer->SetReplaceQuestion(uis.replace);
        if (importer->CheckFile() > 0)
            return importer;
        // An aborted reading asks no further importer.
        if (uis.progress && !uis.progress(0))
            return nullptr;
        // The first importer that knew the file as its own says why it refused it.
        if (refusal != nullptr && refusal->empty())
            *refusal = importer->LastError();
    }
    return nullptr;
}

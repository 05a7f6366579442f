#include "import/DrawingImportOrder.h"

#include "import/GerberImportEntry.h"
#include "import/Horseshoe_Import.h"
#include "import/HpglImportEntry.h"
#include "parameters/MachineKinds.h"

bool DrawingImportOrder::OpensHotwireDialog(int machineKind)
{
    return machineKind == MachineKinds::FoamCutter;
}

std::unique_ptr<Importer> DrawingImportOrder::Claim(const std::string& path, const Uis& uis)
{
    // Each importer is made only when the ones before declined: the hole job
    // loads its model into the view as it is made.
    const Factory order[] = {
        uis.picture,
        [&uis](const std::string& p) { return std::make_unique<HpglImportEntry>(p, uis.hpgl, uis.arcCentreAbsolute); },
        [&uis](const std::string& p) { return std::make_unique<GerberImportEntry>(p, uis.gerber); },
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
        if (std::unique_ptr<Importer> importer = make(path); importer && importer->CheckFile() > 0)
            return importer;
    }
    return nullptr;
}

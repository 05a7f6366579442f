#include "import/DrawingImportOrder.h"

#include "import/GerberImportEntry.h"
#include "import/HpglImportEntry.h"
#include "parameters/MachineKinds.h"

bool DrawingImportOrder::OpensHotwireDialog(int machineKind)
{
    return machineKind == MachineKinds::FoamCutter;
}

std::unique_ptr<Importer> DrawingImportOrder::Claim(const std::string& path, const Uis& uis)
{
    if (uis.picture)
        if (auto importer = uis.picture(path); importer && importer->CheckFile() > 0)
            return importer;
    std::unique_ptr<Importer> candidates[] = {std::make_unique<HpglImportEntry>(path, uis.hpgl, uis.arcCentreAbsolute),
                                              std::make_unique<GerberImportEntry>(path, uis.gerber)};
    for (auto& importer : candidates)
        if (importer->CheckFile() > 0)
            return std::move(importer);
    return nullptr;
}

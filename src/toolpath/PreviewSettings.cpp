#include "toolpath/PreviewSettings.h"

#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"

PreviewSettings PreviewSettings::FromCurrent()
{
    PreviewSettings s;
    const GuiParameters& gui = TheGuiParameters();
    s.optFlag = gui.optFlag;
    s.optDist = gui.optDist;
    s.previewMaxLines = gui.previewMaxLines;
    s.previewCutMode = gui.previewCutMode;
    const auto general = TheGeneralSettings();
    s.machineType = general->MachineType;
    s.defaultFeed = general->DefaultFeed;
    s.maxS = general->MaxS;
    s.foamWireLen = general->FoamWireLen;
    return s;
}

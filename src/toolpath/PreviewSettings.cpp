/*
 * Fills one plain struct by value from the GUI record, the general settings and the axis mapping;
 * modelToolMode and modelTool keep their defaults here.
 */
#include "toolpath/PreviewSettings.h"

#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "toolpath/FoamWire.h"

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
    // The wire channels depend on the general settings and the axis mapping together, as they
    // stand at this call.
    const FoamWire wire = FoamWire::From(*general, *TheAxisMapping());
    s.wireAxis1 = wire.axis1;
    s.wireAxis2 = wire.axis2;
    return s;
}

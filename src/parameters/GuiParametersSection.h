#pragma once

#include "parameters/ArchiveSection.h"

class GuiParameters;

// "GuiParameters": registered by the GUI while its record is in use, so an
// import before the main window exists leaves the GUI settings alone.
class GuiParametersSection : public ArchiveSection {
public:
    explicit GuiParametersSection(GuiParameters& gui) : m_gui(gui) {}
    void Export(ParaFile& archive, bool withModules) override;
    bool Import(ParaFile& body, bool withModules) override;

private:
    GuiParameters& m_gui;
};

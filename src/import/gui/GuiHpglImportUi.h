#pragma once

#include "import/HpglImportUi.h"

class ParaFile;
class ToolTable;

// The plot import's settings dialog on screen; settings are loaded from and
// stored in the GUI parameter file.
class GuiHpglImportUi : public HpglImportUi {
public:
    GuiHpglImportUi(ToolTable& tools, ParaFile& guiSettings) : m_tools(tools), m_file(guiSettings) {}
    bool RunSettings(void* parent, HPGL_Parser& parser, HpglSettings& settings) override;
    void ShowMessages(void* parent, const std::string& text) override;
    std::string ChooseProgramPath(void* parent, const std::string& drawing) override;

private:
    ToolTable& m_tools;
    ParaFile& m_file;
};

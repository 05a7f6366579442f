/*
 * Declares the on-screen implementation of DxfImportUi, whose only own state is a tool table
 * pointer.
 */
#pragma once

#include "import/DxfImportUi.h"

class ToolTable;

// The DXF import's dialogs on screen.
class GuiDxfImportUi : public DxfImportUi {
public:
    explicit GuiDxfImportUi(ToolTable* tools = nullptr) : m_tools(tools) {}

    SetupAnswer RunSetup(void* parent, const SetupInfo& info) override;
    bool RunImportDialog(void* parent, DXF_Parser& parser, DXF_Settings& settings, bool& save) override;
    void ShowMessage(void* parent, const std::string& text, bool error) override;
    void TellSaveFailure(void* parent, const std::string& path, const std::string& consequence) override;
    std::string ChooseProgramPath(void* parent, const std::string& drawing) override;

private:
    // Borrowed, so the table must outlive this object; null by default and passed on unchanged to
    // DXF_Import.
    ToolTable* m_tools;
};

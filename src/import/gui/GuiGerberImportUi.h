/*
 * Declares a GerberImportUi without data members of its own, so nothing carries over between
 * calls.
 */
#pragma once

#include "import/GerberImportUi.h"

// The Gerber import's dialogs on screen.
class GuiGerberImportUi : public GerberImportUi {
public:
    bool RunSettings(void* parent, DispenserSettings& settings) override;
    void ShowMessages(void* parent, const std::string& text) override;
    std::string ChooseProgramPath(void* parent, const std::string& drawing) override;
};

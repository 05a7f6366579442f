#pragma once

#include "import/gui/GuiDxfImportUi.h"
#include "import/gui/GuiGerberImportUi.h"
#include "import/gui/GuiHpglImportUi.h"
#include "import/gui/GuiImportNotifier.h"
#include "postprocessor/NcTravelCheck.h"

#include <memory>
#include <optional>
#include <string>

class GraficHoleModelView;
class Importer;
class MainMenuBar;
class MenuHost;

// "Close NC-File" and "Import Drawing": a drawing goes to the first import
// filter that claims it, and the program the filter writes is loaded with
// the drawing as its source.
class FileMenuHandlers {
public:
    FileMenuHandlers(MenuHost& host, MainMenuBar& menus);
    ~FileMenuHandlers();
    void Bind();

    void OnClose();
    // Asks for the drawing when path is empty.
    void ImportDrawing(std::string path);

private:
    // The filter that claims the drawing, in the fixed order; null when none
    // does (refusal: the reason of a filter that knew the file) or when the
    // operator aborted the reading (cancelled).
    std::unique_ptr<Importer> ClaimDrawing(const std::string& path, std::string& refusal, bool& cancelled);
    // The operator reads that the import ended without a program.
    void ReportAborted(const std::string& path);
    // The machine's Z travel as an imported program will meet it.
    std::optional<ZTravel> ZTravelNow();

    MenuHost& m_host;
    MainMenuBar& m_menus;
    GuiHpglImportUi m_hpglUi;
    GuiGerberImportUi m_gerberUi;
    GuiDxfImportUi m_dxfUi;
    GuiImportNotifier m_notifier;
    // The tool-path view as the hole-job import sees it, while a claim or import runs.
    std::unique_ptr<GraficHoleModelView> m_holeView;
    // Whether the operator aborted the writing of the program.
    bool m_writeAborted = false;
};

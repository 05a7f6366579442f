#pragma once

#include <string>

class DXF_Parser;
class DXF_Settings;

// The dialogs of a DXF import, behind an interface so the sequence runs
// headless in tests and the GUI supplies the real dialogs.
class DxfImportUi {
public:
    struct SetupInfo {
        std::string fileName;
        int layerCount = 0;
        // "ELLIPSE: 2, SPLINE: 1"; empty when every entity was taken.
        std::string skipped;
        bool setupAllowed = false;
    };
    struct SetupAnswer {
        bool ok = false;
        bool setupRequested = false;
    };

    virtual ~DxfImportUi() = default;
    virtual SetupAnswer RunSetup(void* parent, const SetupInfo& info) = 0;
    // Shows the settings dialog; on OK the dialog has put its values into
    // settings and the parser's post processor, and save tells whether the
    // settings are to be stored. False when cancelled.
    virtual bool RunImportDialog(void* parent, DXF_Parser& parser, DXF_Settings& settings, bool& save) = 0;
    virtual void ShowMessage(void* parent, const std::string& text, bool error) = 0;
    // Tells that `path` could not be written; `consequence` says what became of the change.
    virtual void TellSaveFailure(void* parent, const std::string& path, const std::string& consequence) = 0;
    // Where the program of the drawing goes when it cannot go beside it;
    // empty when the operator cancelled.
    virtual std::string ChooseProgramPath(void* parent, const std::string& drawing) = 0;
};

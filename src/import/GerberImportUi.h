#pragma once

#include <string>

struct DispenserSettings;

// The operator's side of a Gerber import, behind an interface so the import
// runs headless in tests and the GUI supplies the real dialogs.
class GerberImportUi {
public:
    virtual ~GerberImportUi() = default;
    // Shows the dispenser settings; on OK settings holds the operator's
    // values, all of them usable. False when cancelled.
    virtual bool RunSettings(void* parent, DispenserSettings& settings) = 0;
    // Shows what the reader or the writer had to say, once per import.
    virtual void ShowMessages(void* parent, const std::string& text) = 0;
    // Where the program of the file goes when it cannot go beside it; empty
    // when the operator cancelled.
    virtual std::string ChooseProgramPath(void* parent, const std::string& drawing) = 0;
};

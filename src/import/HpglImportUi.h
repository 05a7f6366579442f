#pragma once

#include <string>

class HPGL_Parser;
struct HpglSettings;

// The settings dialog of a plot import, behind an interface so the import
// runs headless in tests and the GUI supplies the real dialog.
class HpglImportUi {
public:
    virtual ~HpglImportUi() = default;
    // Shows the pens and settings; on OK the pens are checked, settings
    // holds the operator's choices and the dialog has stored them if asked.
    // False when cancelled.
    virtual bool RunSettings(void* parent, HPGL_Parser& parser, HpglSettings& settings) = 0;
    // Shows what the reader had to say about the plot, once per import.
    virtual void ShowMessages(void* parent, const std::string& text) = 0;
    // Where the program of the plot goes when it cannot go beside it; empty
    // when the operator cancelled.
    virtual std::string ChooseProgramPath(void* parent, const std::string& drawing) = 0;
};

#pragma once

#include "parameters/RgbColour.h"

#include <array>
#include <optional>
#include <string>

class GuiParameters;

// One row of the lexer page: its name, the style it shows and edits, and
// the twin style that always follows it (-1 for none).
struct LexerRow {
    const char* name;
    int style;
    int twin;
};

// The values of the GUI-settings dialog's controls (all pages but the
// lexer rows) and how they map to and from the GUI settings record.
class GuiSettingsForm {
public:
    static constexpr int NumLexerRows = 21;
    static constexpr int OptSliderMin = 1, OptSliderMax = 2000;         // micrometres
    static constexpr int RefreshMin = 100, RefreshMax = 1500;           // ms
    static constexpr int PreviewMin = 10, PreviewMax = 10000;           // thousands of lines
    static constexpr int ToolPathMin = 10, ToolPathMax = 1000;          // thousands of points
    static constexpr int DelayMin = 100, DelayMax = 20000;              // ms
    static constexpr int EditLimitMin = 1000, EditLimitMax = 100000000; // lines

    static const std::array<LexerRow, NumLexerRows>& LexerRows();
    // The check boxes of a font-style kind (0 plain, 1 italic, 2 bold, 3 both);
    // none for any other kind, which leaves the box as it is.
    static std::optional<bool> BoldBox(int kind);
    static std::optional<bool> ItalicBox(int kind);
    static int StyleKind(bool bold, bool italic);
    // Writes into the record at once (the preview follows), twin included.
    static void SetRowStyle(GuiParameters& record, int row, bool bold, bool italic);
    static void SetRowColour(GuiParameters& record, int row, const RgbColour& colour);

    static GuiSettingsForm FromRecord(const GuiParameters& record);
    // Everything but colours and font styles, which are in the record already.
    void ApplyTo(GuiParameters& record) const;

    bool AutoOptEnabled() const { return optFlag; }
    bool OptSliderEnabled() const { return optFlag && !autoOpt; }

    bool optFlag = false;
    bool autoOpt = false;
    int optSlider = OptSliderMin;
    int refreshSlider = 500;
    int previewSlider = 1000;
    int cutMode = 0; // -1: nothing selected
    int toolPathSlider = 500;
    bool toolTips = false;
    std::array<int, 3> delays{}; // initial delay, display time, re-show delay
    bool powerButton = false;
    bool externalEditor = false;
    std::string editorPath;
    int editLimit = 0; // 0 or less keeps the record's
    // Program update: the server's https base address (empty: no check) and
    // the authority file its certificate is checked with (empty: the system's).
    std::string updateServer;
    std::string updateCaFile;
    // Remote support: the same pair for its server.
    std::string supportServer;
    std::string supportCaFile;
};

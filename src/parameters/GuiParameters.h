#pragma once

#include <string>

#include "parameters/RgbColour.h"
#include "parameters/WindowRect.h"

class ParaFile;
class WindowPlacement;

// What the operator's desktop remembers between runs, kept in "GuiSettings.txt".
class GuiParameters {
public:
    static constexpr int NumRecentFiles = 10;
    static constexpr int NumTokenClasses = 24;
    static constexpr int NumExtraColours = 6;
    static constexpr int NumColours = NumTokenClasses + NumExtraColours;
    static constexpr int NumWindowSizeIDs = 13;
    static constexpr int NumMsgBoxIDs = 8;

    // Token classes of the program editor, in field order.
    enum TokenClass {
        StyleDefault,
        StyleActive,
        StyleComment,
        StyleString,
        StyleLineNr,
        StyleLabel,
        StyleFeed,
        StyleSpindle,
        StyleTool,
        StyleParam,
        StyleKeyword1,
        StyleKeyword2,
        StyleMovingGs,
        StyleNoneMovingGs,
        StyleControlMs,
        StyleMs,
        StyleCoord,
        StyleNumber,
        StyleOperator,
        StyleIdentifier,
        StyleInput,
        StyleOutput,
        StyleVariable,
        StyleSpecial,
    };
    // Colours after the 24 token colours.
    enum ExtraColour {
        SelForeColor = NumTokenClasses,
        SelBackColorN,
        SelBackColorR,
        SelBackColorE,
        BackColorRun,
        BackColorNorm,
    };

    GuiParameters();

    int logLevel;
    int logMask;
    std::string ncFilePath;
    std::string exportParaPath;
    int jogSpeedIndex;
    double jogSpeedValue;
    int jogStepIndex;
    bool jogRound;
    int jogOnlyXY;
    std::string recentFiles[NumRecentFiles];
    bool fullBackupDone;
    bool toolTipsEnabled;
    int toolTipDelay;
    int toolTipAutoPop;
    int toolTipReShow;
    bool camSupport;
    bool powerButtonShow;
    bool externalEditor;
    std::string externalEditorPath;
    int fontSize;
    int rulerWidth;
    int marginLineNumbers;
    // Programs with more lines open read-only in the program display's row view.
    int editLimitLines;
    // The update server ("https://host[:port][/path]", empty: no update
    // check) and the authority file its certificate is checked against
    // (empty: the system's).
    std::string updateServer;
    std::string updateCaFile;
    // The remote-support server ("https://host[:port][/path]", empty: no
    // remote support); its relay runs on the same host. Authority file as above.
    std::string supportServer;
    std::string supportCaFile;
    int tokenStyles[NumTokenClasses]; // 0 normal, 1 italic, 2 bold, 3 bold italic
    RgbColour colours[NumColours];
    int viewMode;
    std::string glVendor;
    std::string glVersion;
    std::string glRenderer;
    int graficMode;
    bool showToolPath;
    bool showMainObject;
    bool showCoordSys;
    bool showMachine;
    bool simpleMachine;
    double coordScale;
    float machineFrameColor[3];
    bool optFlag;
    bool autoOpt;
    double optDist; // mm; stored in thousandths
    int refreshCut;
    int previewMaxLines;
    int previewCutMode;
    int toolPathMaxLines;
    WindowRect windowRects[NumWindowSizeIDs];
    bool dontAnoyFlags[NumMsgBoxIDs];

    // Reads every key; the flags and "FullBackupDone" only from the settings
    // file itself, never from an imported archive.
    void Load(ParaFile& file);
    // Writes every key, then writes the file; false when that failed.
    [[nodiscard]] bool Save(ParaFile& file);

    bool GetDontAnoyFlag(int id) const;
    // Sets the flag and saves into the settings file.
    bool SetDontAnoyFlag(int id, bool value);
    void ClearDontAnoyFlags();
    void ResetWindowPositions();

    // Window geometry by window id 0 to 12. A stored rectangle is applied
    // only when it is valid, its position still lies on a display, and not
    // while the window is already shown and was stored maximised. False
    // (nothing changed) otherwise and for an id out of range.
    bool LoadWindowPos(WindowPlacement& window, int id) const;
    // As LoadWindowPos, also applying the size unless the stored state is
    // maximised; a stored maximised state maximises the window afterwards,
    // also when the rectangle is not used. False when nothing was applied.
    bool LoadWindowPosAndSize(WindowPlacement& window, int id) const;
    // Stores the maximised state, and position and size when the position is
    // on a display and both sides are above 9 pixels (else the rectangle
    // becomes invalid). Written with the other GUI parameters.
    void SaveWindowPosAndSize(const WindowPlacement& window, int id);

    // The file this record is kept in: "GuiSettings.txt" unless another is set.
    void SetSettingsFile(ParaFile* file) { m_settingsFile = file; }
    ParaFile& GetSettingsFile() const;

    // The displays the window rectangles are checked against when loaded,
    // saved and applied; not owned. Null: every position counts as shown.
    void BindDisplayLayout(const DisplayLayout* displays) { m_displays = displays; }
    const DisplayLayout* GetDisplayLayout() const { return m_displays; }

    static const char* TokenClassName(int tokenClass);
    static const char* ColourKey(int colour);
    static const char* WindowKeyName(int id); // empty for windows kept for the run only
    static RgbColour DefaultColour(int colour);
    static int DefaultStyle(int tokenClass);

private:
    ParaFile* m_settingsFile;
    const DisplayLayout* m_displays = nullptr;
};

// The record of the application context that lives now, or a default one in a
// program without one. Read and changed on the GUI thread only.
GuiParameters& TheGuiParameters();
// Set by the application context for its lifetime (null: the default one).
void UseGuiParameters(GuiParameters* gui);

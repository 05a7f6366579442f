/*
 * Keeps the operator's desktop settings in one GuiParameters record and moves them between memory
 * and a ParaFile of named keys. The constructor fills in the defaults from the tables at the top,
 * Load then replaces what the file holds, and Save puts the fields back under the same keys and
 * writes the file. Key names, default colours and styles are looked up by index, so those tables
 * must stay in step with the enums in the header. Window rectangles are checked against the bound
 * display layout, which therefore has to be bound before Load. TheGuiParameters hands out the
 * record the application registered, or a default one.
 */
#include "parameters/GuiParameters.h"

#include <atomic>
#include <cmath>

#include "foundation/LogMessage.h"

#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"
#include "parameters/TableFiles.h"
#include "parameters/TextLines.h"
#include "parameters/WindowPlacement.h"

namespace {

// Not owned: whoever registers a record also has to withdraw it before the record is destroyed.
std::atomic<GuiParameters*> g_gui{nullptr};

} // namespace

GuiParameters& TheGuiParameters()
{
    // The acquire load pairs with the release store in UseGuiParameters, so a caller that sees the
    // pointer also sees the fields that were filled in before it was published.
    if (GuiParameters* gui = g_gui.load(std::memory_order_acquire))
        return *gui;
    // Created on the first call made without a registered record and deliberately never deleted,
    // so references to it stay valid even while other static objects are destroyed at exit.
    // Changes made to it stay in this object and do not pass to a record registered later.
    static GuiParameters& fallback = *new GuiParameters;
    return fallback;
}

void UseGuiParameters(GuiParameters* gui)
{
    g_gui.store(gui, std::memory_order_release);
}

namespace {

// Indexed by TokenClass. The texts are also parts of file keys: index 2 gives "StyleCOMMENT" and
// "ColorCOMMENT". Changing a spelling makes Load miss values that were stored under the old one.
const char* const kTokenNames[GuiParameters::NumTokenClasses] = {
    "DEFAULT", "ACTIVE", "COMMENT",  "STRING",     "LINENR",   "LABEL",        "FEED",      "SPINDLE",
    "TOOL",    "PARAM",  "KEYWORD1", "KEYWORD2",   "MOVINGGS", "NONEMOVINGGS", "CONTROLMS", "MS",
    "COORD",   "NUMBER", "OPERATOR", "IDENTIFIER", "INPUT",    "OUTPUT",       "VARIABLE",  "SPECIAL",
};

// Indexed by TokenClass with the codes described at tokenStyles; for example index 2
// (StyleComment) holds 1, italic, and index 5 (StyleLabel) holds 2, bold.
const int kTokenStyles[GuiParameters::NumTokenClasses] = {
    0, 0, 1, 0, 0, 2, 0, 0, 2, 0, 2, 2, 2, 0, 2, 0, 2, 1, 0, 0, 0, 0, 0, 0,
};

// The first 24 rows follow TokenClass, the last 6 follow ExtraColour. A row inserted in the middle
// would shift the default of each colour after it.
const RgbColour kColours[GuiParameters::NumColours] = {
    {112, 112, 112, 255},
    {1, 1, 223, 255},
    {112, 112, 112, 255},
    {60, 60, 255, 255},
    {0, 80, 0, 255},
    {128, 128, 128, 255},
    {0, 128, 0, 255},
    {255, 0, 0, 255},
    {159, 0, 143, 255},
    {255, 128, 0, 255},
    {174, 0, 0, 255},
    {174, 0, 0, 255},
    {0, 0, 255, 255},
    {146, 0, 223, 255},
    {255, 128, 0, 255},
    {128, 128, 0, 255},
    {0, 0, 0, 255},
    {0, 0, 0, 255},
    {223, 0, 0, 255},
    {1, 1, 223, 255},
    {0, 223, 0, 255},
    {215, 180, 0, 255},
    {0, 202, 202, 255},
    {0, 3, 132, 255},
    // selection and background colours
    {240, 240, 240, 255},
    {128, 128, 0, 255},
    {0, 159, 0, 255},
    {255, 0, 0, 255},
    {0, 128, 0, 255},
    // White: the token colours (black axis words and numbers among them) are for a light ground.
    {255, 255, 255, 255},
};

// Indexed by the colour number minus NumTokenClasses, in the order of ExtraColour. These are
// complete keys and get no "Color" prefix.
const char* const kExtraColourKeys[GuiParameters::NumExtraColours] = {
    "SelForeColor", "SelBackColorN", "SelBackColorR", "SelBackColorE", "BackColorRun", "BackColorNorm",
};

// The order in which the style keys are written.
const int kStyleSaveOrder[GuiParameters::NumTokenClasses] = {
    GuiParameters::StyleDefault,    GuiParameters::StyleComment,  GuiParameters::StyleActive,
    GuiParameters::StyleIdentifier, GuiParameters::StyleString,   GuiParameters::StyleLineNr,
    GuiParameters::StyleLabel,      GuiParameters::StyleFeed,     GuiParameters::StyleSpindle,
    GuiParameters::StyleTool,       GuiParameters::StyleParam,    GuiParameters::StyleKeyword1,
    GuiParameters::StyleKeyword2,   GuiParameters::StyleMovingGs, GuiParameters::StyleNoneMovingGs,
    GuiParameters::StyleControlMs,  GuiParameters::StyleMs,       GuiParameters::StyleCoord,
    GuiParameters::StyleNumber,     GuiParameters::StyleOperator, GuiParameters::StyleInput,
    GuiParameters::StyleOutput,     GuiParameters::StyleVariable, GuiParameters::StyleSpecial,
};

// Indexed by window id. Each text is a prefix for five keys, such as "mainWindowWidth" and
// "mainWindowMax". Load and Save skip the empty entries, ids 10 to 12, so those rectangles last
// only as long as the record.
const char* const kWindowKeys[GuiParameters::NumWindowSizeIDs] = {
    "mainWindow",
    "editorWindow",
    "mdiWindow",
    "macroWindow",
    "userLogin",
    "userModify",
    "userPassword",
    "userManagement",
    "camConfig",
    "camDisplay",
    "",
    "",
    "",
};

constexpr int kMinLines = 10000;
constexpr int kMaxPreviewLines = 10000000;
constexpr int kMaxToolPathLines = 1000000;
constexpr int kDefaultLines = 100000;
// The preview draws whole programs unless the operator sets a limit.
constexpr int kDefaultPreviewLines = kMaxPreviewLines;

// Brings a line limit read from the file into the range kMinLines to maxLines, both included. With
// maxLines 1000000, a stored 500 becomes 10000, 2000000 becomes 1000000 and 250000 stays as it is.
// Zero and negative values also end at 10000, so they cannot be used to mean "no limit".
int ClampLines(int value, int maxLines)
{
    if (value <= kMinLines - 1)
        return kMinLines;
    if (value > maxLines)
        return maxLines;
    return value;
}

// Indexes the name table without a range check; the callers here pass only valid token classes.
std::string StyleKey(int tokenClass)
{
    return std::string("Style") + kTokenNames[tokenClass];
}

// Takes over a colour only when all three components can be read. They are collected in a local
// array first, so a key with a missing component leaves the previous colour whole instead of
// mixing old and new parts.
void LoadColour(ParaFile& file, const std::string& key, RgbColour& colour)
{
    int32_t c[3];
    for (int i = 0; i < 3; ++i)
        if (!Parameters::GetIndexedInt(file, key, i, c[i]))
            return;
    // Masking keeps the low 8 bits and does not clamp: a stored 300 becomes 44 and -1 becomes 255.
    // Alpha is not part of the file and is set to opaque.
    colour = RgbColour{static_cast<uint8_t>(c[0] & 255), static_cast<uint8_t>(c[1] & 255),
                       static_cast<uint8_t>(c[2] & 255), 255};
}

// Writes red, green and blue at indices 0 to 2, the order LoadColour expects. Alpha is dropped.
void SaveColour(ParaFile& file, const std::string& key, const RgbColour& colour)
{
    Parameters::SetIndexedInt(file, key, 0, colour.r);
    Parameters::SetIndexedInt(file, key, 1, colour.g);
    Parameters::SetIndexedInt(file, key, 2, colour.b);
}

// Raw values are written as they stand; one with a line break would split
// its line, so it is left out (written empty) instead.
std::string RawLine(const std::string& text, const char* key)
{
    if (TextLines::IsSingleLine(text))
        return text;
    LogMessage(LogUserActions | LogWarning, "GuiSettings: %s holds a line break and is not stored", key);
    return std::string();
}

bool IsValidWindowId(int id)
{
    return id >= 0 && id < GuiParameters::NumWindowSizeIDs;
}
bool IsValidMsgBoxId(int id)
{
    return id >= 0 && id < GuiParameters::NumMsgBoxIDs;
}

// A caller passed an id outside the table: report it and touch nothing.
bool CheckId(bool valid, const char* check, int id, const char* function)
{
    if (!valid)
        LogMessage(LogUserActions | LogError, "%s: check failed: %s (id %d)", function, check, id);
    // Handing the result back lets callers report and branch in one condition.
    return valid;
}

bool CheckMsgBoxId(int id, const char* function)
{
    return CheckId(IsValidMsgBoxId(id), "id >= 0 && id < NumMsgBoxIDs", id, function);
}

bool CheckWindowId(int id, const char* function)
{
    return CheckId(IsValidWindowId(id), "id >= 0 && id < NumWindowSizeIDs", id, function);
}

// The stored rectangle when it may be applied to the window now.
const WindowRect* UsableRect(const WindowRect& r, const WindowPlacement& window, const DisplayLayout* displays)
{
    // The result points into the caller's record, not to a copy, so it must not be kept beyond a
    // change of that rectangle.
    if (!r.valid || (window.IsShownOnScreen() && r.maximised))
        return nullptr;
    // Only the top left corner is tested, so a window may still reach past the edge of its
    // display.
    return WindowRect::OnDisplay(displays, r.x, r.y) ? &r : nullptr;
}

// Keys read and written from one table each, so the two lists cannot drift apart.
struct ViewFlagKey {
    const char* key;
    // A pointer to member: Load and Save apply it to their own object with this->*field, so a new
    // row in the table is enough to have a flag both read and written.
    bool GuiParameters::*field;
};
constexpr ViewFlagKey kViewFlags[] = {
    {"ShowMachine", &GuiParameters::showMachine},       {"ShowCoordSys", &GuiParameters::showCoordSys},
    {"ShowMainObject", &GuiParameters::showMainObject}, {"ShowToolPath", &GuiParameters::showToolPath},
    {"simpleMachine", &GuiParameters::simpleMachine},
};
struct RendererTextKey {
    const char* key;
    std::string GuiParameters::*field;
};
constexpr RendererTextKey kRendererTexts[] = {
    {"Vendor", &GuiParameters::glVendor},
    {"Version", &GuiParameters::glVersion},
    {"Renderer", &GuiParameters::glRenderer},
};

} // namespace

const char* GuiParameters::TokenClassName(int tokenClass)
{
    return tokenClass >= 0 && tokenClass < NumTokenClasses ? kTokenNames[tokenClass] : "";
}

// Gives the file key of a colour: index 2 yields "ColorCOMMENT", index 26 yields entry 26 - 24 = 2
// of the extra keys, "SelBackColorR". Outside 0 to 29 it returns an empty text, never null. The
// pointers stay valid because the strings are built once and not changed afterwards.
const char* GuiParameters::ColourKey(int colour)
{
    static std::string keys[NumColours];
    if (colour < 0 || colour >= NumColours)
        return "";
    if (colour >= NumTokenClasses)
        return kExtraColourKeys[colour - NumTokenClasses];
    // Initialising a local static runs the lambda exactly once, even when several threads arrive
    // together, so no caller can see a half-built key.
    static const bool built = [] {
        for (int i = 0; i < NumTokenClasses; ++i)
            keys[i] = std::string("Color") + kTokenNames[i];
        return true;
    }();
    (void)built;
    return keys[colour].c_str();
}

// An empty result has two meanings: the id is out of range, or the window is one whose geometry is
// not stored.
const char* GuiParameters::WindowKeyName(int id)
{
    return IsValidWindowId(id) ? kWindowKeys[id] : "";
}

RgbColour GuiParameters::DefaultColour(int colour)
{
    return colour >= 0 && colour < NumColours ? kColours[colour] : RgbColour{};
}

int GuiParameters::DefaultStyle(int tokenClass)
{
    return tokenClass >= 0 && tokenClass < NumTokenClasses ? kTokenStyles[tokenClass] : 0;
}

// Sets the state a missing file would leave. Strings start empty, and the null m_settingsFile
// makes GetSettingsFile fall back to GuiSettingsFile.
GuiParameters::GuiParameters()
    : logLevel(3), logMask(16), jogSpeedIndex(0), jogSpeedValue(1000.0), jogStepIndex(0), jogRound(false), jogOnlyXY(0),
      fullBackupDone(false), toolTipsEnabled(true), toolTipDelay(1000), toolTipAutoPop(3000), toolTipReShow(1000),
      camSupport(false), powerButtonShow(false), externalEditor(false), fontSize(10), rulerWidth(16),
      marginLineNumbers(0), editLimitLines(1000000), viewMode(0), graficMode(8), showToolPath(true),
      showMainObject(true), showCoordSys(true), showMachine(true), simpleMachine(true),
      coordScale(0.7), machineFrameColor{0.2f, 0.2f, 0.2f}, optFlag(true), autoOpt(true), optDist(0.3), refreshCut(500),
      previewMaxLines(kDefaultPreviewLines), previewCutMode(0), toolPathMaxLines(kDefaultLines), dontAnoyFlags{},
      m_settingsFile(nullptr)
{
    for (int i = 0; i < NumTokenClasses; ++i)
        tokenStyles[i] = kTokenStyles[i];
    for (int i = 0; i < NumColours; ++i)
        colours[i] = kColours[i];
}

// Reads into the existing record, so it can run again on a filled one. Some settings keep their
// present value when their key is missing, while others, such as the line limits and the external
// editor, are put back to a fixed default.
void GuiParameters::Load(ParaFile& file)
{
    Parameters::GetInt(file, "LogLevel", logLevel);
    Parameters::GetInt(file, "LogMask", logMask);
    Parameters::GetString(file, "NcFilePath", ncFilePath);
    Parameters::GetString(file, "ExportParaPath", exportParaPath);
    Parameters::GetInt(file, "JogSpeedIndex", jogSpeedIndex);
    Parameters::GetDouble(file, "JogSpeedValue", jogSpeedValue);
    Parameters::GetInt(file, "JogStepIndex", jogStepIndex);
    Parameters::GetBool(file, "JogRound", jogRound);
    Parameters::GetInt(file, "JogOnlyXY", jogOnlyXY);
    for (int i = 0; i < NumRecentFiles; ++i)
        Parameters::GetIndexedString(file, "recentFiles", i, recentFiles[i]);
    Parameters::GetBool(file, "CAMSUPPORT", camSupport);
    Parameters::GetInt(file, "RULER_WIDTH", rulerWidth);
    Parameters::GetInt(file, "MARGIN_LINE_NUMBERS", marginLineNumbers);
    Parameters::GetInt(file, "EDIT_LIMIT_LINES", editLimitLines);
    Parameters::GetString(file, "UpdateServer", updateServer);
    Parameters::GetString(file, "UpdateCaFile", updateCaFile);
    Parameters::GetString(file, "SupportServer", supportServer);
    Parameters::GetString(file, "SupportCaFile", supportCaFile);
    Parameters::GetInt(file, "FONTSIZE", fontSize);

    for (int c = 0; c < NumColours; ++c)
        LoadColour(file, ColourKey(c), colours[c]);
    for (int t = 0; t < NumTokenClasses; ++t)
        Parameters::GetInt(file, StyleKey(t), tokenStyles[t]);

    Parameters::GetDouble(file, "CoordScale", coordScale);
    for (int i = 0; i < 3; ++i) {
        // Unlike the colours above, each component is taken over on its own, so one missing index
        // leaves just that component as it was. The double is a temporary because the field holds
        // floats.
        double component;
        if (Parameters::GetIndexedDouble(file, "MachineFrameColor", i, component))
            machineFrameColor[i] = static_cast<float>(component);
    }
    Parameters::GetInt(file, "GraficMode", graficMode);
    for (const RendererTextKey& k : kRendererTexts)
        Parameters::GetString(file, k.key, this->*k.field);
    for (const ViewFlagKey& k : kViewFlags)
        Parameters::GetBool(file, k.key, this->*k.field);
    Parameters::GetInt(file, "ViewMode", viewMode);
    Parameters::GetBool(file, "Opt_Flag", optFlag);
    Parameters::GetBool(file, "Auto_Opt", autoOpt);

    // Stored as whole thousandths: 300 in the file becomes 0.3. Dividing by 1000.0 rather than
    // 1000 keeps the fraction.
    int32_t thousandths;
    if (Parameters::GetInt(file, "Opt_Dist", thousandths))
        optDist = thousandths / 1000.0;

    Parameters::GetInt(file, "RefreshCut", refreshCut);
    int32_t lines = kDefaultPreviewLines;
    // The fallback is assigned again on failure, so the outcome does not depend on what a failed
    // read leaves in the variable. Clamping comes afterwards and covers both cases.
    if (!Parameters::GetInt(file, "PreviewMaxLines", lines))
        lines = kDefaultPreviewLines;
    previewMaxLines = ClampLines(lines, kMaxPreviewLines);
    Parameters::GetInt(file, "PreviewCutMode", previewCutMode);
    lines = kDefaultLines;
    if (!Parameters::GetInt(file, "ToolPathMaxLines", lines))
        lines = kDefaultLines;
    toolPathMaxLines = ClampLines(lines, kMaxToolPathLines);

    Parameters::GetBool(file, "Tool_Enable", toolTipsEnabled);
    Parameters::GetInt(file, "Tool_Delay", toolTipDelay);
    Parameters::GetInt(file, "Tool_AutoPop", toolTipAutoPop);
    Parameters::GetInt(file, "Tool_ReShow", toolTipReShow);

    // A missing key switches this off instead of keeping the present value, which matters when a
    // file is loaded over a record already in use. The next two settings follow the same rule.
    if (!Parameters::GetBool(file, "PowerButtonShow", powerButtonShow))
        powerButtonShow = false;
    if (!Parameters::GetBool(file, "ExternerEditor", externalEditor))
        externalEditor = false;
    if (!Parameters::GetRawString(file, "ExternEditorPath", externalEditorPath))
        externalEditorPath.clear();

    for (int id = 0; id < NumWindowSizeIDs; ++id) {
        const std::string name = kWindowKeys[id];
        if (name.empty())
            continue;
        // The -1 sides stand for "no usable size" and reach Set unless both stored sides are
        // present and positive, which makes the rectangle invalid.
        int32_t w = -1, h = -1, px = 0, py = 0;
        int32_t sizeW, sizeH;
        if (Parameters::GetInt(file, name + "Width", sizeW) && Parameters::GetInt(file, name + "Height", sizeH) &&
            sizeW > 0 && sizeH > 0) {
            w = sizeW;
            h = sizeH;
            int32_t posX, posY;
            // The position counts only as a pair and only with a usable size. A file with 800 by
            // 600 and PosX but no PosY puts the window at 0, 0, not at the stored x.
            if (Parameters::GetInt(file, name + "PosX", posX) && Parameters::GetInt(file, name + "PosY", posY)) {
                px = posX;
                py = posY;
            }
        }
        bool max = false;
        if (!Parameters::GetBool(file, name + "Max", max))
            max = false;
        // The maximised state is passed on even without a usable size, since LoadWindowPosAndSize
        // can act on it alone. The rectangle is judged against the displays bound at this moment.
        windowRects[id].Set(w, h, px, py, max, m_displays);
    }

    // The files are compared by address, not by name or content. A caller that uses another
    // settings file must therefore call SetSettingsFile before Load, or the flags are skipped.
    if (&file == &GetSettingsFile()) {
        for (int i = 0; i < NumMsgBoxIDs; ++i)
            Parameters::GetIndexedBool(file, "doNotAnoy", i, dontAnoyFlags[i]);
        if (!Parameters::GetBool(file, "FullBackupDone", fullBackupDone))
            fullBackupDone = false;
    }
}

// Fills the in-memory file from the record first and writes it in one go at the end. Texts are
// normalised or checked for line breaks on the way, because a stray break would damage the line
// structure. The record itself is not changed, so a text left out of the file is still there in
// memory.
bool GuiParameters::Save(ParaFile& file)
{
    Parameters::SetInt(file, "LogLevel", logLevel);
    Parameters::SetInt(file, "LogMask", logMask);
    Parameters::SetString(file, "NcFilePath", TextLines::NormaliseLineBreaks(ncFilePath));
    Parameters::SetString(file, "ExportParaPath", TextLines::NormaliseLineBreaks(exportParaPath));
    Parameters::SetInt(file, "JogSpeedIndex", jogSpeedIndex);
    Parameters::SetDouble(file, "JogSpeedValue", jogSpeedValue);
    Parameters::SetInt(file, "JogStepIndex", jogStepIndex);
    Parameters::SetBool(file, "JogRound", jogRound);
    Parameters::SetInt(file, "JogOnlyXY", jogOnlyXY);
    for (int i = 0; i < NumRecentFiles; ++i)
        Parameters::SetIndexedString(file, "recentFiles", i, RawLine(recentFiles[i], "recentFiles"));
    Parameters::SetBool(file, "CAMSUPPORT", camSupport);
    Parameters::SetInt(file, "RULER_WIDTH", rulerWidth);
    Parameters::SetInt(file, "MARGIN_LINE_NUMBERS", marginLineNumbers);
    Parameters::SetInt(file, "EDIT_LIMIT_LINES", editLimitLines);
    Parameters::SetString(file, "UpdateServer", RawLine(updateServer, "UpdateServer"));
    Parameters::SetString(file, "UpdateCaFile", RawLine(updateCaFile, "UpdateCaFile"));
    Parameters::SetString(file, "SupportServer", RawLine(supportServer, "SupportServer"));
    Parameters::SetString(file, "SupportCaFile", RawLine(supportCaFile, "SupportCaFile"));
    Parameters::SetInt(file, "FONTSIZE", fontSize);

    for (int c = 0; c < NumColours; ++c)
        SaveColour(file, ColourKey(c), colours[c]);
    // The order table has to name each token class exactly once; a class left out of it would be
    // loaded but not saved.
    for (int t : kStyleSaveOrder)
        Parameters::SetInt(file, StyleKey(t), tokenStyles[t]);

    Parameters::SetDouble(file, "CoordScale", coordScale);
    Parameters::SetIndexedFloat3(file, "MachineFrameColor", machineFrameColor);
    Parameters::SetInt(file, "GraficMode", graficMode);
    for (const RendererTextKey& k : kRendererTexts)
        Parameters::SetString(file, k.key, TextLines::NormaliseLineBreaks(this->*k.field));
    for (const ViewFlagKey& k : kViewFlags)
        Parameters::SetBool(file, k.key, this->*k.field);
    Parameters::SetInt(file, "ViewMode", viewMode);
    Parameters::SetBool(file, "Opt_Flag", optFlag);
    Parameters::SetBool(file, "Auto_Opt", autoOpt);
    // Rounded rather than cut off, because a product such as 0.3 * 1000.0 may land just below the
    // whole number. Anything finer than a thousandth is lost: 0.3004 is stored as 300 and comes
    // back as 0.3.
    Parameters::SetInt(file, "Opt_Dist", static_cast<int32_t>(std::lround(optDist * 1000.0)));

    Parameters::SetInt(file, "RefreshCut", refreshCut);
    Parameters::SetInt(file, "PreviewMaxLines", previewMaxLines);
    Parameters::SetInt(file, "PreviewCutMode", previewCutMode);
    Parameters::SetInt(file, "ToolPathMaxLines", toolPathMaxLines);

    Parameters::SetBool(file, "Tool_Enable", toolTipsEnabled);
    Parameters::SetInt(file, "Tool_Delay", toolTipDelay);
    Parameters::SetInt(file, "Tool_AutoPop", toolTipAutoPop);
    Parameters::SetInt(file, "Tool_ReShow", toolTipReShow);

    Parameters::SetBool(file, "PowerButtonShow", powerButtonShow);
    Parameters::SetBool(file, "ExternerEditor", externalEditor);
    Parameters::SetRawString(file, "ExternEditorPath", RawLine(externalEditorPath, "ExternEditorPath"));

    for (int id = 0; id < NumWindowSizeIDs; ++id) {
        const std::string name = kWindowKeys[id];
        if (name.empty())
            continue;
        const WindowRect& r = windowRects[id];
        // Written for invalid rectangles too, since the maximised state is meaningful without a
        // position.
        Parameters::SetBool(file, name + "Max", r.maximised);
        if (r.valid) {
            Parameters::SetInt(file, name + "Width", r.width);
            Parameters::SetInt(file, name + "Height", r.height);
            Parameters::SetInt(file, name + "PosX", r.x);
            Parameters::SetInt(file, name + "PosY", r.y);
        }
    }

    // Written to whichever file is given, including one that is not the settings file; Load is the
    // side that ignores them there.
    for (int i = 0; i < NumMsgBoxIDs; ++i)
        Parameters::SetIndexedInt(file, "doNotAnoy", i, dontAnoyFlags[i] ? 1 : 0);
    Parameters::SetBool(file, "FullBackupDone", fullBackupDone);
    return file.Write();
}

// Does not take ownership: a file set with SetSettingsFile must outlive its use here.
ParaFile& GuiParameters::GetSettingsFile() const
{
    return m_settingsFile ? *m_settingsFile : GuiSettingsFile;
}

bool GuiParameters::GetDontAnoyFlag(int id) const
{
    // The check comes first so that a bad id never reaches the array. Such an id gives false, the
    // same answer as a flag that is not set.
    return CheckMsgBoxId(id, "GetDontAnoyFlag") && dontAnoyFlags[id];
}

bool GuiParameters::SetDontAnoyFlag(int id, bool value)
{
    if (!CheckMsgBoxId(id, "SetDontAnoyFlag"))
        return false;
    dontAnoyFlags[id] = value;
    // Saves the whole record, so other changes still pending in memory go to the file as well.
    // False can mean a bad id or a failed write; after a failed write the flag stays changed in
    // memory.
    return Save(GetSettingsFile());
}

// Changes memory only; the cleared flags reach the file with the next Save.
void GuiParameters::ClearDontAnoyFlags()
{
    for (bool& f : dontAnoyFlags)
        f = false;
}

// Marks all rectangles as unusable, including those of windows kept for the run only. Windows
// already open are not moved.
void GuiParameters::ResetWindowPositions()
{
    for (WindowRect& r : windowRects)
        r.Invalidate();
}

bool GuiParameters::LoadWindowPos(WindowPlacement& window, int id) const
{
    if (!CheckWindowId(id, "LoadWindowPos"))
        return false;
    const WindowRect* r = UsableRect(windowRects[id], window, m_displays);
    if (!r)
        return false;
    window.Move(r->x, r->y);
    return true;
}

bool GuiParameters::LoadWindowPosAndSize(WindowPlacement& window, int id) const
{
    if (!CheckWindowId(id, "LoadWindowPosAndSize"))
        return false;
    const WindowRect* r = UsableRect(windowRects[id], window, m_displays);
    // A window stored maximised gets its position but not its size. Stored at 100, 50 and
    // maximised, a window not yet shown is first moved there and then maximised below.
    if (r != nullptr) {
        if (!r->maximised)
            window.SetSize(r->width, r->height);
        window.Move(r->x, r->y);
    }
    // A window last closed maximised opens maximised, even on a display
    // layout where its rectangle no longer fits.
    if (windowRects[id].maximised)
        window.Maximise();
    // True as well when only the maximised state was applied, for instance when the stored
    // position lies on a display that is gone.
    return r != nullptr || windowRects[id].maximised;
}

// Updates the record only; a later Save puts it in the file. Set checks the geometry against the
// present displays, so a window off all of them leaves an invalid rectangle in place of the
// earlier one.
void GuiParameters::SaveWindowPosAndSize(const WindowPlacement& window, int id)
{
    if (!CheckWindowId(id, "SaveWindowPosAndSize"))
        return;
    int x = 0, y = 0, w = 0, h = 0;
    window.GetRect(x, y, w, h);
    windowRects[id].Set(w, h, x, y, window.IsMaximised(), m_displays);
}

/*
 * Builds the fixed tree of rights and lists the grants the five built-in users start with. The
 * constructor turns flat rows into definitions in one pass and looks for each row's parent among
 * the rows already added, so the order of the table matters. Definitions and parent list share one
 * row index, which the rights view reuses for its nodes. A grant on a row covers the rows below
 * it, which keeps the default grants short.
 */
#include "users/RightsTree.h"

#include "foundation/TextMark.h"

#include <stdexcept>
#include <string>

namespace {

// Depth and parent by the position rule: the next-higher non-zero position.
int RuleParent(int id)
{
    // The tests run from the lowest position upwards and clear the first one that is not zero:
    // 10010101 gives 10010100, that gives 10010000, that gives 10000000, and a bare group gives 0,
    // the root.
    if (id == 0)
        return -1;
    // The order of the tests matters: with the 10000 test first, 10010101 would get 10010000 as
    // its parent and skip the level of 10010100.
    if (id % 100 != 0)
        return id / 100 * 100;
    if (id % 10000 != 0)
        return id / 10000 * 10000;
    if (id % 1000000 != 0)
        return id / 1000000 * 1000000;
    return 0;
}

} // namespace

RightsTree::RightsTree(const std::vector<Row>& rows)
{
    m_rows.reserve(rows.size());
    m_parents.reserve(rows.size());
    for (const Row& row : rows) {
        RightDefinition def;
        def.id = row.id;
        def.key = row.key;
        def.text = row.text;
        // The root gets no parent whatever its row says. Elsewhere a stored parent id wins and -1
        // asks for the position rule. Row 65312192 names 13000000 itself, because the rule would
        // give 65312100, which is no row.
        def.parentId = row.id == 0 ? -1 : (row.parentId >= 0 ? row.parentId : RuleParent(row.id));
        // parentId holds an id, but this is an index into m_rows; -1 marks the root in both.
        int parent = -1;
        if (def.parentId >= 0) {
            // IndexOf sees only the rows added so far, and the current one is not among them yet.
            // A parent placed later in the table therefore counts as missing, and a row cannot be
            // its own parent.
            parent = IndexOf(def.parentId);
            // Rows come in tree order; a missing parent is a broken table.
            if (parent < 0)
                throw std::logic_error("rights row " + std::to_string(row.id) + " has no parent row");
            // The depth follows the parent chain, not the id: 13000000 has depth 1, so 65312192
            // below it has depth 2. RightNode has ancestor slots for depths 0 to 3 only, so no row
            // may lie deeper than 4.
            def.depth = m_rows[static_cast<size_t>(parent)].depth + 1;
        }
        // Both vectors grow together, so that entry i of each describes the same row. The
        // definition is moved from here and must not be read afterwards.
        m_rows.push_back(std::move(def));
        m_parents.push_back(parent);
    }
}

int RightsTree::IndexOf(int id) const
{
    // A duplicate id would resolve to its first row, leaving the later one out of reach by id.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return static_cast<int>(i);
    // Callers test for -1: the constructor throws on it, and UserManagement::Holds falls back to
    // the positions within the id.
    return -1;
}

const RightsTree& RightsTree::Standard()
{
    // Built on the first call and shared from then on, so references to it stay valid. A new row
    // has to follow its parent row, or that first call throws. Saved grants hold these ids, so
    // changing an id cuts existing grants off from their row.
    static const RightsTree tree({
        {0, -1, "GlobalRights", TextMark("Security Rights")},
        {1000000, -1, "SuperuserRights", TextMark("Superuser functions")},
        {1010000, -1, "SU_Keyviewer", TextMark("Keyviewer")},
        {10000000, -1, "Menu", TextMark("Menu group")},
        {10010000, -1, "MenuFile", TextMark("File menu")},
        {10010100, -1, "OpenNCFiles", TextMark("NC-File-Options")},
        {10010101, -1, "MenuFileOpenNC", TextMark("Open NC-File")},
        {10010102, -1, "MenuFileEditNC", TextMark("Edit NC-File")},
        {10010103, -1, "MenuFileCreateNC", TextMark("Create NC-File")},
        {10010104, -1, "MenuFileRescentNC", TextMark("Open recent NC-Files")},
        {10010200, -1, "MenuFileOpenDrawing", TextMark("Open Drawing")},
        {10010300, -1, "MenuFileOpenJob", TextMark("Open Job")},
        {10010400, -1, "MenuFileSaveJob", TextMark("Save Job")},
        {10010500, -1, "MenuFileImportSettings", TextMark("Import Settings")},
        {10010600, -1, "MenuFileExportSettings", TextMark("Export Settings")},
        {10010700, -1, "MenuFileQuit", TextMark("Quit")},
        {10020000, -1, "MenuConfig", TextMark("Config menu")},
        {10020100, -1, "MenuConfigMachine", TextMark("Machine Settings")},
        {10020200, -1, "MenuConfigOffsets", TextMark("Offsets")},
        {10020300, -1, "MenuConfigTools", TextMark("Tools")},
        {10020400, -1, "MenuConfigHardware", TextMark("Hardware")},
        {10020500, -1, "MenuConfigCamera", TextMark("Cameras")},
        {10020600, -1, "MenuConfigHotKey", TextMark("Hotkeys")},
        {10020700, -1, "MenuConfigMacros", TextMark("Macros")},
        {10020800, -1, "MenuConfigUser", TextMark("User")},
        {10021000, -1, "MenuConfigLanguage", TextMark("Language")},
        {10021100, -1, "MenuConfigPWM", TextMark("Calibration PWM")},
        {10021200, -1, "MenuConfigAxisScale", TextMark("Axis Scale ")},
        {10021300, -1, "MenuConfigMapping", TextMark("Spindle Mapping")},
        {10021400, -1, "MenuConfigCheckPol", TextMark("Check polarity")},
        {10021500, -1, "MenuConfigGUISet", TextMark("GUI-Settings")},
        {10030000, -1, "MenuUser", TextMark("User Menu")},
        {10030100, -1, "MenuUserLogin", TextMark("Login")},
        {10030200, -1, "MenuUserLogout", TextMark("Logout")},
        {10040000, -1, "MenuSupport", TextMark("Support Menu")},
        {10040100, -1, "MenuSupportUpdates", TextMark("Updates")},
        {10040200, -1, "MenuSupportRequest", TextMark("Send Request")},
        {10040300, -1, "MenuSupportLogfile", TextMark("Logfile Options")},
        {10050000, -1, "MenuHelp", TextMark("Help Menu")},
        {10050100, -1, "MenuHelpUsermanual", TextMark("User manual")},
        {10050200, -1, "MenuHelpReferenzmanual", TextMark("Reference manual")},
        {10050300, -1, "MenuHelpAbout", TextMark("About")},
        {10060000, -1, "Screen", TextMark("Display Pages")},
        {10060100, -1, "ScreenSetup", TextMark("Setup page")},
        {10060200, -1, "ScreenDiagnose", TextMark("Diagnosis page")},
        {10060300, -1, "ScreenCustom", TextMark("Custom page")},
        {11000000, -1, "Actions", TextMark("Interaction")},
        {11010000, -1, "ActionJog", TextMark("Jog")},
        {11010100, -1, "ActionJogX", TextMark("Jog Axis X")},
        {11010200, -1, "ActionJogY", TextMark("Jog Axis Y")},
        {11010300, -1, "ActionJogZ", TextMark("Jog Axis Z")},
        {11010400, -1, "ActionJogA", TextMark("Jog Axis A")},
        {11010500, -1, "ActionJogB", TextMark("Jog Axis B")},
        {11010600, -1, "ActionJogC", TextMark("Jog Axis C")},
        {11010700, -1, "ActionJogU", TextMark("Jog Axis U")},
        {11010800, -1, "ActionJogV", TextMark("Jog Axis V")},
        {11010900, -1, "ActionJogW", TextMark("Jog Axis W")},
        {11020000, -1, "ActionHoming", TextMark("Homing")},
        {11020100, -1, "ActionHomingX", TextMark("Homing Axis X")},
        {11020200, -1, "ActionHomingY", TextMark("Homing Axis Y")},
        {11020300, -1, "ActionHomingZ", TextMark("Homing Axis Z")},
        {11020400, -1, "ActionHomingA", TextMark("Homing Axis A")},
        {11020500, -1, "ActionHomingB", TextMark("Homing Axis B")},
        {11020600, -1, "ActionHomingC", TextMark("Homing Axis C")},
        {11020700, -1, "ActionHomingU", TextMark("Homing Axis U")},
        {11020800, -1, "ActionHomingV", TextMark("Homing Axis V")},
        {11020900, -1, "ActionHomingW", TextMark("Homing Axis W")},
        {11030000, -1, "ActionExecuteProg", TextMark("Execute NC-Program")},
        {11040000, -1, "ActionTrajectory", TextMark("Change Trajectory Settings")},
        {11040100, -1, "ActionTrajectoryActivateDrum", TextMark("Active drum engraving")},
        {11040200, -1, "ActionTrajectoryCV", TextMark("Change CV-Mode")},
        {11040300, -1, "ActionTrajectoryReplaceF", TextMark("Replace F")},
        {11040400, -1, "ActionTrajectoryReplaceS", TextMark("Replace S")},
        {11040500, -1, "ActionTrajectoryChangeToolAssign", TextMark("Change Tool Assignment")},
        {11050000, -1, "ActionOverride", TextMark("Override Feed/Speed/Jog Settings")},
        {11050100, -1, "ActionOverrideFeed", TextMark("Override Feed")},
        {11050200, -1, "ActionOverrideSpindle", TextMark("Override Spindle")},
        {11050300, -1, "ActionOverrideOffsets", TextMark("Change Offsets")},
        {11050400, -1, "ActionOverrideJogSpeed", TextMark("Change Jogspeed")},
        {11060000, -1, "ActionOutputs", TextMark("Change Outputs Spindle/Cooling")},
        {11060100, -1, "ActionOutputsSpindleCW", TextMark("Spindle CW")},
        {11060200, -1, "ActionOutputsSpindleCCW", TextMark("Spindle CCW")},
        {11060300, -1, "ActionOutputsFlood", TextMark("Flood")},
        {11060400, -1, "ActionOutputsMist", TextMark("Mist")},
        {11060500, -1, "ActionOutputsChangeOutputs", TextMark("Change Outputs")},
        {12000000, -1, "UserManagment", TextMark("User management")},
        {12010000, -1, "UserManagmentDelete", TextMark("Delete User")},
        {12020000, -1, "UserManagmentCopy", TextMark("Copy User")},
        {12030000, -1, "UserManagmentChangePassword", TextMark("Change Password")},
        {12040000, -1, "UserManagmentEdit", TextMark("Edit User")},
        {13000000, -1, "Special", TextMark("Special")},
        {13010000, -1, "SpecialOpenMDI", TextMark("Open MDI Line")},
        {13020000, -1, "SpecialSoftLimits", TextMark("Turn off soft limits")},
        {13030000, -1, "SpecialManualToolChange", TextMark("Manual Tool Change")},
        {13040000, -1, "SpecialResetTimer", TextMark("Reset Timer")},
        {13050000, -1, "SpecialResetPartCounter", TextMark("Reset Partcounter")},
        {13060000, -1, "SpecialMoveToPark", TextMark("Move to Parkposition")},
        {13070000, -1, "SpecialMoveToZero", TextMark("Move to Zero-Position")},
        {65312192, 13000000, "SpecialChangeOffsets", TextMark("Change Offsets")},
        {13090000, -1, "SpecialStartMacros", TextMark("Start Macros")},
        {13100000, -1, "Maintenance", TextMark("Maintenance Mode")},
        {13110000, -1, "SetupDXFFilter", TextMark("Setup DXF-Import Filter")},
    });
    return tree;
}

const std::vector<RightGrant>& RightsTree::DefaultGrants()
{
    // The lambda fills the list once; UserManagement::ReadSecuritydb copies it before it adds the
    // grants from the file.
    static const std::vector<RightGrant> grants = [] {
        std::vector<RightGrant> list;
        auto add = [&list](int user, std::initializer_list<int> ids) {
            for (int id : ids)
                list.push_back({user, id});
        };
        // User 1 passes CheckRight by its level without a lookup, but the rights view reads this
        // list. The five groups together cover every row below the root, so its whole tree shows
        // as checked.
        add(1, {1000000, 10000000, 11000000, 12000000, 13000000});
        // Users 2 and 5 hold the same groups as user 1 except 1000000, the superuser functions.
        add(2, {10000000, 11000000, 12000000, 13000000});
        add(5, {10000000, 11000000, 12000000, 13000000});
        // User 3 holds no grant on 10000000 or 10020000, so of the config menu only the listed
        // entries are open: 10020200 is, 10020100 is not. Ids such as 10010000 still cover
        // everything below them.
        add(3, {10010000, 10030000, 10040000, 10050000, 10060000, 10020200, 10020300,
                10020400, 10020800, 10021000, 10021500, 11000000, 13010000, 13020000,
                13030000, 13040000, 13050000, 13060000, 13070000, 65312192, 13090000});
        // User 4 has the menus of user 3 without 10020800, and nothing from groups 11 and 13.
        add(4, {10010000, 10030000, 10040000, 10050000, 10060000, 10020200, 10020300, 10020400, 10021000, 10021500});
        return list;
    }();
    return grants;
}

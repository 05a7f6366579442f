/*
 * Runs the configuration dialogs on the shared settings store, tool table and GUI record, then
 * tells the host what has to follow. A handler first asks the host whether the machine is busy,
 * then holds an input gate section while its dialog is open. After a confirmed dialog it stores
 * the data, and most failures to write a file are reported while the new values stay in use. The
 * host is then asked to refresh what depends on them, such as offsets, the selected tool or the
 * preview.
 */
#include "mainwindow/gui/ConfigMenuHandlers.h"

#include "config/ConfigModel.h"
#include "config/ConfigSaver.h"
#include "config/gui/ConfigDialog.h"
#include "coordinates/gui/MatrixDialog.h"
#include "coordinates/gui/OffsetDialog.h"
#include "coordinates/gui/SpindleMapDialog.h"
#include "foundation/LogMessage.h"
#include "interpreter/MachineState.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "mainwindow/gui/MenuHost.h"
#include "mainwindow/gui/MenuRights.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/SettingsStore.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"
#include "settings/gui/AxisOptionsDialog.h"
#include "settings/gui/GUISettings.h"
#include "tools/gui/ToolListDialog.h"
#include "widgets/gui/SaveFailure.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <wx/intl.h>

ConfigMenuHandlers::ConfigMenuHandlers(MenuHost& host, MainMenuBar& menus) : m_host(host), m_menus(menus)
{}

void ConfigMenuHandlers::Bind()
{
    using I = MainMenuBar::Item;
    m_menus.Bind(I::ConfigMachine, [this] { OnMachine(); });
    m_menus.Bind(I::Offsets, [this] { OnOffsets(); });
    m_menus.Bind(I::Tools, [this] { ShowToolList(false); });
    m_menus.Bind(I::GuiSettings, [this] { OnGuiSettings(); });
    m_menus.Bind(I::AxisCompensation, [this] { OnAxisCompensation(); });
    m_menus.Bind(I::SpindleMapping, [this] { OnSpindleMapping(); });
    // The label depends on the machine type, so it is set once here and again after each saved
    // machine configuration.
    LabelToolsFor(TheGeneralSettings()->MachineType);
}

void ConfigMenuHandlers::LabelToolsFor(int machineKind)
{
    // Kinds 5 and 6 get the materials label; any other number, known or not, falls back to tools.
    const bool materials = machineKind == 5 || machineKind == 6;
    m_menus.SetLabel(MainMenuBar::Item::Tools, materials ? _("Materials...") : _("Tools..."));
}

void ConfigMenuHandlers::OnMachine()
{
    LogMessage(19, "UserAction: MenuConfigMachine");
    if (m_host.RefuseWhenBusy())
        return;
    OperatorInputGate::Section modal(m_host.Inputs());
    SettingsStore& store = TheSettingsStore();
    ConfigModel model(*store.Current());
    MachineState& state = m_host.State();
    // The variables page is filled from the live machine state; typed values come back through the
    // saver's callback below.
    model.Variables().Load([&state](int n) { return state.GetVar(n); });
    model.Variables().ShowAll(m_showAllVariables);
    model.SetShownAxisItem(m_shownAxisItem);
    ConfigDialog dialog(&m_host.Window(), model, TheGuiParameters());
    // Captured by reference, which holds because the dialog lives only within this method and the
    // binding is a member.
    const auto& binding = m_configBinding;
    dialog.BindAxisOptions([&store, &binding](wxWindow* parent, int row, const wxString& label) -> std::optional<int> {
        AxisOptionsDialog options(parent, wxID_ANY, store, ParameterTableFile);
        if (binding.bindAxisOptions)
            binding.bindAxisOptions(options);
        options.SetAxis(row, label);
        // ApplySettings is tried only after OK. Cancel and a failed apply both return no value, so
        // the caller cannot tell them apart.
        if (options.ShowModal() != wxID_OK || !options.ApplySettings())
            return std::nullopt;
        return store.Current()->axes->AbsEncType;
    });
    if (m_configBinding.bind)
        m_configBinding.bind(dialog);
    // Saved while the dialog is open: a refused or failed save leaves the
    // operator in the dialog with every edit.
    ConfigSaver saver(store, ParameterTableFile, MappingTableFile, m_configBinding.writeMapping,
                      [&state](const std::vector<std::pair<int, double>>& typed) {
                          // All typed variables are set before the single save, so the file is
                          // written once for the whole list.
                          for (const auto& [n, value] : typed)
                              state.SetVar(n, value);
                          state.SaveChangedVariables();
                      });
    // The dialog gets the address of a local object, so the saver has to stay in scope until
    // ShowModal has returned.
    dialog.BindSaver(&saver);
    // Must be read before the dialog opens: saving happens inside ShowModal, and afterwards the
    // store already holds the new address.
    const std::string controllerBefore = TheGeneralSettings()->ControllerAdr;
    const bool saved = dialog.ShowModal() == wxID_OK;
    // Read back before the test for a save, so the page state is remembered after Cancel too.
    m_showAllVariables = model.Variables().ShowsAll();
    m_shownAxisItem = model.ShownAxisItem();
    if (!saved)
        return;
    LabelToolsFor(TheGeneralSettings()->MachineType);
    // The flag tells the host whether the controller address itself differs. Saving other settings
    // passes false.
    m_host.MachineConfigChanged(TheGeneralSettings()->ControllerAdr != controllerBefore);
    m_host.SetSoftLimits(true);
    m_host.RunStartupMacroAgain();
}

void ConfigMenuHandlers::OnOffsets()
{
    LogMessage(19, "UserAction: MenuOffset");
    if (m_host.RefuseWhenBusy())
        return;
    OperatorInputGate::Section modal(m_host.Inputs());
    OffsetDialog dialog(&m_host.Window(), TheSettingsStore(), m_host.Offsets());
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Saves the table and selects the offset marked in use again from it.
    if (!dialog.ApplyChanges(ParameterTableFile))
        ShowSaveFailure(&m_host.Window(), {ParameterTableFile.GetName()},
                        _("The new offsets are in use until the program ends."));
    // Reached after a failed save as well, because the new offsets are in use in memory and the
    // display has to match them.
    m_host.OffsetsChanged();
    m_host.RebuildPreview();
}

void ConfigMenuHandlers::ShowToolList(bool usedOnly)
{
    LogMessage(19, "UserAction: MenuTools");
    if (m_host.RefuseWhenBusy())
        return;
    OperatorInputGate::Section modal(m_host.Inputs());
    ToolTable& tools = TheToolTable();
    ToolListDialog dialog(&m_host.Window(), tools, m_changer, &m_colours);
    dialog.SetUsedToolsOnly(usedOnly);
    if (dialog.ShowModal() == wxID_OK) {
        bool written = false;
        {
            // The file's guard is held for the write only. The block ends before the failure
            // message, so nobody waits for the file while the operator reads it.
            std::lock_guard<std::mutex> lock(ToolTableFile.Guard());
            written = tools.Save(ToolTableFile);
        }
        if (!written)
            ShowSaveFailure(&m_host.Window(), {ToolTableFile.GetName()},
                            _("The tool data are in use until the program ends."));
        MachineState& state = m_host.State();
        // The tool table may have changed under the current tool, so the T and P variables are set
        // again from the machine state.
        state.SetLetterVar('T', state.GetCurrTool());
        state.SetLetterVar('P', state.GetCurrToolPlace());
        // An edited length of the tool in the spindle counts for the next move.
        m_host.ReselectTool();
        m_host.RebuildPreview();
    } else if (dialog.IsTableChanged()) {
        // The file changed while the dialog was open: its content counts.
        std::lock_guard<std::mutex> lock(ToolTableFile.Guard());
        tools.Load(ToolTableFile);
        m_host.RebuildPreview();
    }
}

void ConfigMenuHandlers::OnGuiSettings()
{
    if (m_host.RefuseWhenBusy())
        return;
    {
        // The inner block destroys the dialog and releases the input gate before the host applies
        // the GUI settings.
        OperatorInputGate::Section modal(m_host.Inputs());
        GUISettings dialog(&m_host.Window(), wxID_ANY, TheGuiParameters(), GuiSettingsFile);
        // The two rights are checked separately, so a user may be allowed one of these choices and
        // find the other locked.
        if (!m_host.HasRight(MenuRights::ConfigMachine))
            dialog.LockEditorChoice();
        if (!m_host.HasRight(MenuRights::RemoteSupport))
            dialog.LockSupportServer();
        if (dialog.ShowModal() == wxID_OK)
            dialog.ApplySettings();
    }
    // Colours are written into the record while the dialog is open, so the
    // window follows even without Save.
    m_host.GuiSettingsChanged();
}

void ConfigMenuHandlers::OnAxisCompensation()
{
    if (m_host.RefuseWhenBusy())
        return;
    OperatorInputGate::Section modal(m_host.Inputs());
    MatrixDialog::Edit(&m_host.Window(), TheSettingsStore(), ParameterTableFile);
}

void ConfigMenuHandlers::OnSpindleMapping()
{
    if (m_host.RefuseWhenBusy())
        return;
    OperatorInputGate::Section modal(m_host.Inputs());
    // The dialog edits copies, so Cancel leaves the live tables as they were.
    SpindleMapDialog dialog(&m_host.Window(), TheSettingsStore());
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The returned list names the files that could not be written; an empty list means that both
    // tables were stored.
    if (const std::vector<std::string> failed = dialog.ApplyChanges(SpindleMappingFile, ParameterTableFile);
        !failed.empty())
        ShowSaveFailure(&m_host.Window(), failed, _("The new tables are in use until the program ends."));
}

/*
 * Shows the machine configuration as a notebook of pages and moves values between the controls and
 * the working model. The Build methods create the controls and register many of them in lists with
 * a pointer to their value; the axes page instead shows one axis record at a time, loaded by
 * ShowAxis and stored by CheckAxis. Save runs AcceptRanges, then ReadBack, then the saver, and
 * closes the dialog only when all went well. Cancel asks first if CollectModified finds an edit.
 * The Bind methods supply services such as languages, step modes and I/O after construction.
 */
#include "config/gui/ConfigDialog.h"

#include "config/AxisCheck.h"
#include "config/ConfigLimits.h"
#include "config/ConfigModel.h"
#include "config/ConfigSaver.h"
#include "config/JogTables.h"
#include "config/gui/IoSignalsPage.h"
#include "foundation/LanguageNames.h"
#include "foundation/NumberText.h"
#include "foundation/UnitText.h"
#include "parameters/AxisNames.h"
#include "parameters/GuiParameters.h"
#include "parameters/MachineKinds.h"
#include "settings/gui/CalcDrive.h"
#include "settings/gui/StepCalcDlg.h"
#include "widgets/gui/AxisCross.h"
#include "widgets/gui/DontAnoyMsgBox.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <algorithm>

namespace {

// The same number selects the advice box and its "don't show again" flag in SaveSettings. The two
// uses have to agree, or the flag cleared there would belong to another message.
constexpr int kBackupAdviceId = 5;

// The descriptions the shipped machine sets store: shown in the operator's
// language, stored in English while the operator leaves them as shown. Any
// other description is the operator's own and shown as written.
const char* const kShippedDescriptions[] = {
    wxTRANSLATE("Desktop mill 600 x 400, 3 axes"),
    wxTRANSLATE("Desktop mill 600 x 400 with rotary axis A"),
    wxTRANSLATE("Plasma table 1500 x 3000 with torch height control"),
};

// The match is on the whole stored text. What comes back is the English literal from the table,
// which is also the key for wxGetTranslation, while nullptr marks a text of the operator's own.
const char* ShippedDescription(const std::string& stored)
{
    for (const char* shipped : kShippedDescriptions)
        if (stored == shipped)
            return shipped;
    return nullptr;
}

// BuildGeneral fills the description field with this result and ReadBack compares the field with
// it again. Equal texts leave the stored description alone, which is how a shipped one stays
// English in the settings while the operator reads a translation.
wxString ShownDescription(const std::string& stored)
{
    const char* shipped = ShippedDescription(stored);
    return shipped ? wxGetTranslation(shipped) : wxString::FromUTF8(stored);
}

wxString Number(double value)
{
    // The checks before Save recognise an untouched field by its text, so the same value has to
    // give the same text each time it is shown.
    return wxString::FromUTF8(Utils::FormatNumber(value, 9, true));
}

// As the checks before Save read it; no number reads as 0, which they refuse.
double ReadNumber(const wxTextCtrl* field)
{
    return ConfigLimits::Read(field->GetValue().utf8_string()).value_or(0);
}

// The refusal of a value that another one bounds.
wxString BoundRefusal(const wxString& label, double typed, double bound, const wxString& why)
{
    // Only the side on which `typed` lies is tested, so callers pass values that differ. An
    // acceleration of 50 with a bound of 100 is reported as below the least it may be; 120 against
    // 100 takes the other sentence.
    wxString text = wxString::Format(typed < bound ? _("\"%s\": %s is below %s, the least it may be")
                                                   : _("\"%s\": %s is above %s, the most it may be"),
                                     label, Number(typed), Number(bound));
    if (!why.empty())
        text += " (" + why + ")";
    return text + ".";
}

// Units of rotary axes carry the degree sign.
wxString WithDegrees(const wxString& unit)
{
    return wxString::FromUTF8(ShownUnit(unit.utf8_string()));
}

wxChoice* NewChoice(wxWindow* parent, std::initializer_list<wxString> items)
{
    auto* choice = new wxChoice(parent, wxID_ANY);
    for (const wxString& item : items)
        choice->Append(item);
    // A filled choice starts on its first item, so GetSelection is not -1 before a stored value is
    // set. Choices created without items are filled later, for instance by ShowAssignment, which
    // selects their item there.
    if (items.size() > 0)
        choice->SetSelection(0);
    return choice;
}

// The unit after a field, in a grid of label, field and unit.
void AddUnit(wxWindow* page, wxSizer* grid, const wxString& text)
{
    grid->Add(new wxStaticText(page, wxID_ANY, text), wxSizerFlags().CenterVertical());
}

// `Item` may be a window or a sizer, as with the watch folder row, since wxSizer::Add accepts
// both. The pair fills two cells; a grid of three columns needs a third from AddUnit or a spacer,
// otherwise the following rows slip sideways.
template <class Item> void AddLabelled(wxWindow* page, wxSizer* grid, const wxString& label, Item* item)
{
    grid->Add(new wxStaticText(page, wxID_ANY, label), wxSizerFlags().CenterVertical());
    grid->Add(item, wxSizerFlags().Expand());
}

// Clear drops the selection together with the items, so a caller that wants one has to select
// again afterwards.
void SetItems(wxItemContainer* control, const std::vector<std::string>& items)
{
    control->Clear();
    for (const std::string& item : items)
        control->Append(wxString::FromUTF8(item));
}

// Items of a masked name choice: the set bits of the mask, "-" for none.
void FillNames(wxChoice* choice, uint32_t mask, int name)
{
    // The list closes the gaps of the mask. With bits 0, 1 and 3 set it holds "-" and the names 1
    // and 3, and name 3 sits at position 2. A name outside the mask leaves `selection` at -1, so
    // nothing is selected rather than a wrong name.
    choice->Clear();
    int selection = -1;
    for (int n = 0; n < AxisMapping::NumNames; ++n) {
        if ((mask & (1u << n)) == 0)
            continue;
        if (n == name)
            selection = static_cast<int>(choice->GetCount());
        choice->Append(n == 0 ? wxString("-") : wxString(AxisNames[n]));
    }
    choice->SetSelection(selection);
}

// Undoes FillNames and needs the same mask that filled the list. With bits 0, 1 and 3 set,
// position 2 asks for the third set bit and gives name 3. No selection, or no such bit, gives 0,
// the "-" item.
int SelectedName(const wxChoice* choice, uint32_t mask)
{
    const int selection = choice->GetSelection();
    if (selection < 0)
        return 0;
    const int n = MachineKinds::NthBitPosition(mask, selection + 1);
    return n < 0 ? 0 : n;
}

} // namespace

ConfigDialog::ConfigDialog(wxWindow* parent, ConfigModel& model, GuiParameters& gui)
    : BaseDialog(parent, wxID_ANY, wxTheApp->GetAppDisplayName() + " " + _("Configuration")), m_model(model), m_gui(gui)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_notebook = new wxNotebook(this, wxID_ANY);
    top->Add(m_notebook, wxSizerFlags(1).Expand().Border(wxALL, 6));
    BuildGeneral();
    BuildAssign();
    BuildAxes();
    BuildExtras();
    BuildIo();
    BuildJog();
    BuildSpecial();
    BuildSafety();
    BuildVariables();
    // This call has to stay last. It ends with ShowAssignment, which fills the assignment choices,
    // the axis selector with the axis fields, and the input names of the I/O page, so all these
    // controls must exist by then. The sequence of the Build calls is also the order of the tabs.
    BuildMaintenance();

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, _("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, wxSizerFlags().Expand().Border(wxALL, 6));
    SetSizerAndFit(top);

    // The dialog ends only when nothing was edited or the operator agreed to lose the edits.
    // EndCancelled then also puts back the I/O page, which the default handling of wxID_CANCEL
    // would not do.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (AskDiscard())
                EndCancelled();
        },
        wxID_CANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, wxID_OK);
    // Asked once: after Yes the dialog ends here, not through another Cancel.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (AskDiscard())
            EndCancelled();
        else if (event.CanVeto())
            event.Veto();
    });
    m_displayOverride->Enable(m_model.General().DisplayF);
    // Read after the pages are built because AddIndexChoice marks the model as modified when a
    // stored index had to be clamped. Taken earlier, such a correction would be missed and Cancel
    // would not ask about it.
    m_modified = m_model.IsModified();
}

// The page is handed the model's mapping, the same object ConfigSaver::Save reads.
void ConfigDialog::BindIo(IoAssignDialog::Services services, IoSignalEditor::SessionOpener opener)
{
    m_ioPage->BindMapping(std::move(services), m_model.Mapping(), std::move(opener));
}

void ConfigDialog::BindLanguages(const std::vector<std::string>& names, LanguageLoad load)
{
    m_loadLanguage = std::move(load);
    // Kept in the same order as the items appended below: the language handler in BuildGeneral
    // uses the picked position as an index into this list. The items show the language's own name,
    // while the loader gets the entry from here.
    m_languageNames = names;
    m_language->Clear();
    for (const std::string& name : names)
        m_language->Append(wxString::FromUTF8(LanguageOwnName(name)));
    m_language->SetSelection(ConfigModel::LanguageIndex(names, m_model.General().Language));
    // The handler calls m_loadLanguage without testing it, and an empty std::function throws when
    // called. Keeping the choice disabled while there are no names or no loader prevents that.
    m_language->Enable(!names.empty() && m_loadLanguage);
}

void ConfigDialog::EndCancelled()
{
    m_ioPage->Restore();
    EndModal(wxID_CANCEL);
}

void ConfigDialog::BindStepModes(StepModeOf stepModes)
{
    m_stepModes = std::move(stepModes);
    // The constructor already showed the signals, at that time without a callback and so all as
    // the first item. Filling them again makes the real modes appear.
    ShowSignals();
}

void ConfigDialog::BindAxisOptions(AxisOptionsOpener opener)
{
    m_axisOptions = std::move(opener);
    // The buttons start disabled in BuildAssign and open only when there is an opener to call.
    // Passing an empty one disables them again.
    for (wxButton* button : m_rowAdvanced)
        button->Enable(static_cast<bool>(m_axisOptions));
}

wxPanel* ConfigDialog::AddPage(const wxString& title)
{
    // The page is a child of the notebook, which destroys it along with the dialog, so nobody else
    // deletes it.
    auto* page = new wxPanel(m_notebook, wxID_ANY);
    m_notebook->AddPage(page, title);
    return page;
}

// Registers the field three times: m_numbers lets ReadBack write the number through `value`,
// m_trackedTexts lets CollectModified notice typing, and CheckRange lets AcceptRanges refuse bad
// input under `key`. `value` is kept as a pointer, so it must stay valid as long as the dialog;
// the callers pass members of the model's records. Label and field take two grid cells and the
// unit is left to the caller.
wxTextCtrl* ConfigDialog::AddNumber(wxWindow* page, wxSizer* grid, const wxString& label, double* value,
                                    const char* key)
{
    auto* field = new myTextCtrl(page, wxID_ANY, Number(*value), wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
    AddLabelled(page, grid, label, field);
    m_numbers.push_back({field, value, key});
    m_trackedTexts.push_back(field);
    CheckRange(field, key, label);
    return field;
}

// Stores the field's present text as the reference for "not touched", so the field must already be
// filled. AcceptRanges skips a field whose text still equals it, which lets a stored value outside
// the limits pass as long as nobody edits it.
void ConfigDialog::CheckRange(wxTextCtrl* field, const std::string& key, const wxString& label)
{
    m_checked.push_back({field, key, label, field->GetValue()});
}

wxTextCtrl* ConfigDialog::NumberFieldOf(const std::string& key) const
{
    for (const NumberField& n : m_numbers)
        if (n.key == key)
            return n.field;
    // Fields registered by CheckRange alone, such as the safe Z level and the maintenance
    // intervals, are not in m_numbers and are found only here.
    for (const CheckedField& c : m_checked)
        if (c.key == key)
            return c.field;
    return nullptr;
}

wxCheckBox* ConfigDialog::FlagBoxOf(const std::string& key) const
{
    for (const FlagBox& f : m_flags)
        if (f.key == key)
            return f.box;
    return nullptr;
}

wxChoice* ConfigDialog::IndexChoiceOf(const std::string& key) const
{
    for (const IndexChoice& c : m_indexChoices)
        if (c.key == key)
            return c.choice;
    return nullptr;
}

wxRadioButton* ConfigDialog::DrumAxisButton(int drumAxis) const
{
    // A stored 1 is the first button, 0 the second and anything else the third, "No turning Axis".
    // ReadBack applies the reverse and writes -1 for the third, so the two mappings must be
    // changed together.
    return m_drumAxis[drumAxis == 1 ? 0 : drumAxis == 0 ? 1 : 2];
}

// Shows the page that holds `window`.
static void ShowPageOf(wxNotebook* notebook, wxWindow* window)
{
    // IsDescendant finds the page however deeply the control is nested. Callers show the page
    // before they set the focus, because the operator could not see it on a control of a hidden
    // page.
    for (size_t page = 0; page < notebook->GetPageCount(); ++page)
        if (notebook->GetPage(page)->IsDescendant(window)) {
            notebook->SetSelection(page);
            return;
        }
}

// Runs before anything is read back and stops at the first refusal, with the page shown, the field
// focused and one message. The shown axis goes first, then the variables and keep-out fields, the
// registered number fields, the hand-wheel boxes and last the pair of torch voltages. ReadNumber
// turns text without a number into 0, so skipping this step would store such zeros.
bool ConfigDialog::AcceptRanges()
{
    if (!AcceptAxisRanges() || !AcceptVariablesPage())
        return false;
    for (const CheckedField& c : m_checked) {
        const wxString text = c.field->GetValue();
        if (text == c.shown)
            continue; // as loaded: the operator did not touch it
        const std::string refusal = ConfigLimits::Refusal(c.key, c.label.utf8_string(), text.utf8_string());
        if (refusal.empty())
            continue;
        ShowPageOf(m_notebook, c.field);
        c.field->SetFocus();
        wxMessageBox(wxString::FromUTF8(refusal) + "\n" + _("Please correct the value; nothing was saved."),
                     _("Save Configuration"), wxOK | wxICON_ERROR, this);
        return false;
    }
    // Even positions are speeds and odd ones steps, in the order of the labels in BuildJog.
    // FillJog noted each box's text in m_wheelShown, so a value it put there itself is not judged,
    // only what was picked or typed since.
    for (int k = 0; k < 8; ++k) {
        wxComboBox* combo = m_wheelCombos[k];
        if (combo->GetValue() == m_wheelShown[k])
            continue; // as the dialog put it there
        const std::string refusal = JogTables::ComboRefusal(combo->GetSelection(), combo->GetValue().utf8_string(),
                                                            k % 2 == 0, m_wheelLabels[k].utf8_string());
        if (refusal.empty())
            continue;
        ShowPageOf(m_notebook, combo);
        combo->SetFocus();
        wxMessageBox(wxString::FromUTF8(refusal) + "\n" + _("Please correct the value; nothing was saved."),
                     _("Save Configuration"), wxOK | wxICON_ERROR, this);
        return false;
    }
    // The store would raise a max. voltage below the min. one.
    const double minVolt = ReadNumber(m_thcVolts[0]);
    const double maxVolt = ReadNumber(m_thcVolts[1]);
    // Looks the field up in the checked list and compares its text with the one first shown. A
    // pair already inverted in the stored settings thus does not block a save in which nobody
    // touched either voltage.
    const auto edited = [this](const wxTextCtrl* field) {
        return std::any_of(m_checked.begin(), m_checked.end(),
                           [field](const CheckedField& c) { return c.field == field && field->GetValue() != c.shown; });
    };
    // Equal voltages pass. With a minimum of 120 and a maximum of 100 the message names the
    // maximum and gives 120 as the least it may be, even if it was the minimum that was edited.
    if (maxVolt < minVolt && (edited(m_thcVolts[0]) || edited(m_thcVolts[1]))) {
        ShowPageOf(m_notebook, m_thcVolts[1]);
        m_thcVolts[1]->SetFocus();
        wxMessageBox(BoundRefusal(_("THC max. Voltage"), maxVolt, minVolt, _("not below the THC min. Voltage")) + "\n" +
                         _("Please correct the value; nothing was saved."),
                     _("Save Configuration"), wxOK | wxICON_ERROR, this);
        return false;
    }
    return true;
}

bool ConfigDialog::AcceptVariablesPage()
{
    const auto refuse = [this](wxWindow* field, const std::string& refusal) {
        ShowPageOf(m_notebook, field);
        field->SetFocus();
        wxMessageBox(wxString::FromUTF8(refusal) + "\n" + _("Please correct the value; nothing was saved."),
                     _("Save Configuration"), wxOK | wxICON_ERROR, this);
        return false;
    };
    VariableList& v = m_model.Variables();
    if (const int n = v.FirstRefused(); n >= 0) {
        // Its row is selected, so the field shows the text typed.
        if (n < v.FirstShown() || n >= v.EndShown()) {
            // SetValue on a wxCheckBox sends no event, so the handler of this box does not run.
            // The model's range and the list are switched by the two calls that follow, in this
            // order, since FillVariables reads the range from the model.
            m_showAll->SetValue(true);
            v.ShowAll(true);
            FillVariables();
        }
        // Row numbers depend on the range shown. Variable 960 is row 9 in the macro list, which
        // starts at 951, and row 860 in the full list, which starts at 100. FirstShown is
        // therefore read only after a possible switch above.
        const long row = n - v.FirstShown();
        m_variableList->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        m_variableList->EnsureVisible(row);
        const wxString label = wxString::Format("#%d %s", n, wxGetTranslation(VariableList::Description(n)));
        return refuse(m_variableField, ConfigLimits::Refusal("Variable", label.utf8_string(), v.TypedText(n)));
    }
    // Each face is checked by itself here. Whether a lower face lies above its upper one is
    // decided later by KeepoutArea::Store, for which ConfigSaver::Save gives its own reason.
    for (int face = 0; face < KeepoutArea::NumFaces; ++face) {
        wxTextCtrl* field = m_keepoutFields[face];
        const wxString text = field->GetValue();
        if (!m_model.Keepout().IsExplicit(face) || text == m_keepoutShown[face])
            continue; // following its travel limit, or as loaded
        const std::string refusal =
            ConfigLimits::Refusal("AtcKeepout", m_keepoutLabels[face].utf8_string(), text.utf8_string());
        if (!refusal.empty())
            return refuse(field, refusal);
    }
    return true;
}

void ConfigDialog::OnSave()
{
    // Has to come first: SaveSettings reads the controls back into the model, where bad text would
    // already have become 0.
    if (!AcceptRanges())
        return;
    // With no saver set, the && skips SaveSettings altogether: the dialog ends with wxID_OK and
    // the controls are not read back here.
    if (m_saver && !SaveSettings(*m_saver))
        return; // told; the dialog stays open with the edits
    EndModal(wxID_OK);
}

// A click only reports a modification; the bool behind `value` changes in ReadBack, when the
// registered boxes are written together. Until then, code that needs the current state has to ask
// the box, as UpdateSpecialEnabling does with m_thcLimits.
wxCheckBox* ConfigDialog::AddFlag(wxWindow* page, wxSizer* sizer, const wxString& label, bool* value, const char* key)
{
    auto* box = new wxCheckBox(page, wxID_ANY, label);
    box->SetValue(*value);
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnModified(); });
    sizer->Add(box, wxSizerFlags().Border(wxALL, 2));
    m_flags.push_back({box, value, key});
    return box;
}

wxChoice* ConfigDialog::AddIndexChoice(wxWindow* page, wxSizer* grid, const wxString& label,
                                       std::initializer_list<wxString> items, int32_t* value, const char* key)
{
    wxChoice* choice = NewChoice(page, items);
    bool clamped = false;
    // The stored number is the item position, so the order of `items` is fixed by what is stored.
    // An index outside the list is brought into range, and the model is marked modified so that
    // Cancel asks about the correction.
    choice->SetSelection(AxisAssignment::ClampIndex(*value, static_cast<int>(items.size()), clamped));
    if (clamped)
        m_model.SetModified(true);
    choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnModified(); });
    AddLabelled(page, grid, label, choice);
    m_indexChoices.push_back({choice, value, key});
    return choice;
}

void ConfigDialog::BuildGeneral()
{
    GeneralSettings& g = m_model.General();
    wxPanel* page = AddPage(_("General"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    m_language = NewChoice(page, {});
    // Stays disabled until BindLanguages has brought names and a loader.
    m_language->Disable();
    AddLabelled(page, grid, _("Language"), m_language);
    m_language->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        // Loaded at once: texts created from now on follow it.
        const int picked = m_language->GetSelection();
        if (picked < 0 || picked >= static_cast<int>(m_languageNames.size()))
            return;
        m_loadLanguage(m_languageNames[static_cast<size_t>(picked)]);
        m_languageChanged = true;
        OnModified();
    });
    m_kind = NewChoice(page, {});
    // Items are appended in the order of the kind numbers, so the selected position can be passed
    // to SetKind as the kind itself. Skipping or sorting a kind here would break that.
    for (int k = 0; k < MachineKinds::GetNumKinds(); ++k)
        m_kind->Append(wxGetTranslation(wxString::FromUTF8(MachineKinds::GetKindName(k))));
    m_kind->SetSelection(m_model.Kind());
    AddLabelled(page, grid, _("Machine type"), m_kind);
    m_description = new myTextCtrl(page, wxID_ANY, ShownDescription(g.MachineDescr));
    // Wide enough for the whole description and a few more words; a very
    // long one scrolls in a wide field.
    const int described = m_description->GetTextExtent(m_description->GetValue()).x + page->FromDIP(40);
    // The width is the text plus 40, held between 280 and 520 device-independent pixels: at normal
    // scaling a text of 300 pixels gets 340, one of 100 gets 280 and one of 600 gets 520. FromDIP
    // scales these numbers on high-resolution screens.
    m_description->SetMinSize(wxSize(std::clamp(described, page->FromDIP(280), page->FromDIP(520)), -1));
    AddLabelled(page, grid, _("Description"), m_description);
    m_trackedTexts.push_back(m_description);
    m_displayInch = NewChoice(page, {_("mm"), _("inch")});
    m_displayInch->SetSelection(g.DisplayInch ? 1 : 0);
    m_displayInch->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnModified(); });
    AddLabelled(page, grid, _("Display units"), m_displayInch);
    m_watchMode = NewChoice(page, {_("never"), _("ask if same file is modified"), _("ask for any new file"),
                                   _("always without asking"), _("spool mode")});
    // A stored mode outside 0 to 4 shows as the nearest item, and ReadBack stores that item. A
    // stored 7 therefore appears as "spool mode" and is saved as 4.
    m_watchMode->SetSelection(std::clamp(g.WatchFileMode, 0, 4));
    AddLabelled(page, grid, _("Automatic reload"), m_watchMode);
    auto* watchRow = new wxBoxSizer(wxHORIZONTAL);
    m_watchFolder = new myTextCtrl(page, wxID_ANY, wxString::FromUTF8(g.WatchFileDir), wxDefaultPosition, wxDefaultSize,
                                   wxTE_READONLY);
    m_watchBrowse = new wxButton(page, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    watchRow->Add(m_watchFolder, wxSizerFlags(1));
    watchRow->Add(m_watchBrowse);
    AddLabelled(page, grid, _("watch path"), watchRow);
    m_watchBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Without a folder yet, start where the last program came from.
        const wxString start = wxString::FromUTF8(
            ConfigModel::WatchChooserStart(m_watchFolder->GetValue().utf8_string(), m_gui.ncFilePath));
        wxDirDialog chooser(this, _("Select watch folder"), start, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (chooser.ShowModal() != wxID_OK)
            return;
        m_watchFolder->ChangeValue(wxString::FromUTF8(ConfigModel::WatchFolderText(chooser.GetPath().utf8_string())));
        // ChangeValue sends no text event and leaves the field marked as unmodified, and this
        // read-only field is not among the tracked texts. The flag is therefore set by hand.
        m_modified = true;
    });
    m_generalChoices[TransformRestoreChoice] =
        AddIndexChoice(page, grid, _("Restore coordinate transformation from last session"),
                       {_("on request"), _("always"), _("never")}, &g.RestoreTransformation2, "RestoreTransformation2");
    m_generalChoices[SurfaceRestoreChoice] =
        AddIndexChoice(page, grid, _("Restore surface mapping from last session"),
                       {_("on request"), _("always"), _("never")}, &g.RestoreTransformation, "RestoreTransformation");
    m_generalChoices[ToolChangeChoice] =
        AddIndexChoice(page, grid, _("Tool change"), {_("manually"), _("automatic"), _("ignore")}, &g.ToolChangeMode,
                       "ToolChangeMode");
    m_generalChoices[G53Choice] =
        AddIndexChoice(page, grid, _("G53 behaviour"), {_("always modal"), _("always non-modal"), _("automatic")},
                       &g.ModalG53, "ModalG53");
    m_generalChoices[G53Choice]->SetToolTip(
        _("Modal means G53 stays active until a G54..G59 is invoked (compatible with older versions).\nNon-modal "
          "means G53 is effective only for the current line of code (compatible with the RS274 standard)."));
    m_generalChoices[G53Choice]->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        // Macros written for the other mode would move differently.
        if (m_generalChoices[G53Choice]->GetSelection() != 2)
            wxMessageBox(_("Changing the G53 behaviour mode affects\nall macros. Make sure you have installed\nmacros "
                           "that are compatible with the selected\nmode and software version!"),
                         _("Warning"), wxOK | wxCENTRE, this);
        // wxWidgets runs the handler bound last first. Skip passes the event on to the one from
        // AddIndexChoice, which reports the modification; without it this edit would go unnoticed.
        event.Skip();
    });
    m_generalChoices[UpdateChoice] =
        AddIndexChoice(page, grid, _("Update behavior:"), {_("never"), _("official releases"), _("beta versions")},
                       &g.UpdateType, "UpdateType");
    m_generalChoices[UpdateChoice]->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        if (m_generalChoices[UpdateChoice]->GetSelection() == 2)
            wxMessageBox(_("Beta versions give early access to software that is not fully tested yet.\nUnforeseen "
                           "faults are possible and may endanger machine and operator.\n\nInstall beta updates only "
                           "outside production and only when there is\nenough time for testing. Expect broken tools "
                           "or damaged machines.\n\nUse at your own risk. Beta versions are not supported."),
                         _("Warning - beta versions"), wxOK | wxICON_EXCLAMATION, this);
        event.Skip();
    });
    column->Add(grid, wxSizerFlags().Border(wxALL, 8));
    AddFlag(page, column, _("Stop preview at first error"), &g.StopOnError, "StopOnError");
    AddFlag(page, column, _("Load last job at start-up"), &g.LoadLastJob, "LoadLastJob");
    AddFlag(page, column, _("Ignore Z in preview"), &g.ignoreZPreview, "ignoreZPreview");
    AddFlag(page, column, _("Always measure tool length after manual toolchange"), &g.AlwaysG79, "AlwaysG79");
    page->SetSizer(column);

    // Changing the kind rebuilds the assignment and reloads the axes page, which would overwrite
    // what is typed there. The shown axis is therefore checked and stored first. If it is refused,
    // the old kind is selected again; SetSelection sends no event, so this does not call the
    // handler a second time.
    m_kind->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        if (!AcceptAxisRanges()) {
            m_kind->SetSelection(m_model.Kind());
            return;
        }
        CheckAxis();
        m_model.SetKind(m_kind->GetSelection());
        ShowAssignment();
        UpdateSpecialEnabling();
        m_modified = true;
    });
}

void ConfigDialog::ShowOrientation()
{
    const int orient = m_model.Axes().OrientXY;
    // A stored value outside the four corners shows no picture rather than a wrong one.
    m_orientationPicture->SetBitmap(orient >= 0 && orient < 4 ? AxisCross::Draw(orient) : wxBitmap());
}

void ConfigDialog::BuildAssign()
{
    AxisParameters& a = m_model.Axes();
    GeneralSettings& g = m_model.General();
    wxPanel* page = AddPage(_("Assign Axes"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    m_layout = NewChoice(page, {});
    AddLabelled(page, grid, _("Configuration"), m_layout);
    m_gantry = NewChoice(page, {});
    AddLabelled(page, grid, _("Gantry"), m_gantry);
    m_homingOrder =
        NewChoice(page, {_("Z first, X next, then Y"), _("Z first, Y next, then X"), _("Z first, ABC before XY"),
                         _("X first, Z last"), _("Z first, X+Y simultaneously"), _("X first, Z next, then Y"),
                         _("custom macro")});
    AddLabelled(page, grid, _("Homing order"), m_homingOrder);
    m_gantryHoming = NewChoice(page, {_("interlocked"), _("individual")});
    AddLabelled(page, grid, _("Gantry homing mode"), m_gantryHoming);
    m_backlash = NewChoice(page, {_("off"), _("on, Z up/down"), _("on, Z always up"), _("spindle mapping")});
    AddLabelled(page, grid, _("Backlash compensation"), m_backlash);
    m_treatW = NewChoice(page, {_("independent axis"), _("second Z axis")});
    AddLabelled(page, grid, _("Treat W axis as"), m_treatW);
    left->Add(grid, wxSizerFlags().Border(wxALL, 8));

    // Origin corner: 0 lower left, 1 lower right, 2 upper right, 3 upper left. Each button sits in its
    // corner around the picture, which shows where X and Y point for the chosen corner.
    auto* origin = new wxStaticBoxSizer(wxHORIZONTAL, page, _("Origin / Orientation"));
    auto* corners = new wxGridSizer(3, 3, 2, 2);
    const wxString cornerNames[] = {_("lower left"), _("lower right"), _("upper right"), _("upper left")};
    // Corner 0, lower left, goes to cell 6: third row, first column. Corner 2, upper right, goes
    // to cell 2, the end of the first row. Cell 4 in the middle takes the picture, and the four
    // cells left over get spacers.
    const int cornerCell[] = {6, 8, 2, 0}; // cells of the 3 x 3 grid, row by row
    const char* cornerIds[] = {"ID_RADIO_DL", "ID_RADIO_DR", "ID_RADIO_UR", "ID_RADIO_UL"};
    std::array<wxWindow*, 9> cells{};
    // The group starts with the top left button, the first in tab order.
    for (int k : {3, 2, 0, 1}) {
        // wxWidgets joins radio buttons to the wxRB_GROUP button created before them, so only the
        // first one created, k == 3, carries the style. Setting it on another as well would split
        // the corners into two groups, each with a button of its own set.
        m_origin[k] = new wxRadioButton(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, k == 3 ? wxRB_GROUP : 0,
                                        wxDefaultValidator, cornerIds[k]);
        m_origin[k]->SetToolTip(cornerNames[k]);
        cells[cornerCell[k]] = m_origin[k];
        m_origin[k]->Bind(wxEVT_RADIOBUTTON, [this, k](wxCommandEvent&) {
            // Written to the model on the click, as ShowOrientation draws from there. ReadBack has
            // no line for the orientation, so without this assignment the choice would not be
            // stored.
            m_model.Axes().OrientXY = k;
            ShowOrientation();
            OnModified();
        });
    }
    m_orientationPicture =
        new wxStaticBitmap(page, wxID_ANY, AxisCross::Draw(0), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICBITMAP1");
    cells[4] = m_orientationPicture;
    // wxGridSizer places its children one after another, so an empty cell needs a spacer. Without
    // it the following buttons would move up and no longer stand at their corners.
    for (wxWindow* cell : cells) {
        if (cell)
            corners->Add(cell, wxSizerFlags().Center());
        else
            corners->AddSpacer(1);
    }
    origin->Add(corners, wxSizerFlags().Border(wxALL, 3));
    if (a.OrientXY >= 0 && a.OrientXY < 4)
        m_origin[a.OrientXY]->SetValue(true);
    ShowOrientation();
    left->Add(origin, wxSizerFlags().Border(wxALL, 8));
    row->Add(left);

    auto* rows = new wxFlexGridSizer(5, 4, 8);
    rows->Add(new wxStaticText(page, wxID_ANY, ""));
    rows->Add(new wxStaticText(page, wxID_ANY, _("Type")));
    rows->Add(new wxStaticText(page, wxID_ANY, _("Name")));
    rows->Add(new wxStaticText(page, wxID_ANY, _("Signal")));
    rows->Add(new wxStaticText(page, wxID_ANY, ""));
    for (int r = 0; r < AxisAssignment::NumRows; ++r) {
        rows->Add(new wxStaticText(page, wxID_ANY, wxString::Format(_("Axis #%d"), r + 1)),
                  wxSizerFlags().CenterVertical());
        // The item positions are cast to AxisAssignment::RowType in the handler below, and
        // ShowAssignment selects by the row's type. The order of these four texts must therefore
        // follow that enumeration.
        m_rowTypes[r] = NewChoice(page, {_("(disabled)"), _("Linear"), _("Rotary"), _("Slave to")});
        m_rowNames[r] = NewChoice(page, {});
        m_rowAdvanced[r] = new wxButton(page, wxID_ANY, _("Advanced..."));
        m_rowAdvanced[r]->Disable();
        // Shows only: the advanced options set the signal mode.
        m_rowSignals[r] = NewChoice(page, {_("Step/Dir incremental"), _("Step/Dir+ MODBUS")});
        m_rowSignals[r]->Disable();
        rows->Add(m_rowTypes[r]);
        rows->Add(m_rowNames[r]);
        rows->Add(m_rowSignals[r]);
        rows->Add(m_rowAdvanced[r]);
        m_rowAdvanced[r]->Bind(wxEVT_BUTTON, [this, r](wxCommandEvent&) {
            if (!m_axisOptions)
                return;
            const wxString name =
                m_rowNames[r]->GetSelection() < 0 ? wxString("-") : m_rowNames[r]->GetStringSelection();
            const std::optional<int> homing = m_axisOptions(this, r, wxString::Format("%d: %s", r + 1, name));
            if (!homing)
                return;
            // Saved by the options already; the configuration's save keeps it.
            m_model.TakeHomingPolicy(*homing);
            // The signal mode is read through the callback and not held in this dialog, so the
            // column is filled again after the options have been open.
            ShowSignals();
            m_modified = true;
        });
        m_rowTypes[r]->Bind(wxEVT_CHOICE, [this, r](wxCommandEvent&) {
            m_model.SetRowType(r, static_cast<AxisAssignment::RowType>(m_rowTypes[r]->GetSelection()));
            const AxisAssignment::Row& shown = m_model.Row(r);
            FillNames(m_rowNames[r], shown.mask, shown.name);
            m_modified = true;
        });
        m_rowNames[r]->Bind(wxEVT_CHOICE, [this, r](wxCommandEvent&) {
            // The list position is translated with the row's current mask, the one FillNames used
            // for it. ShowAssignment then redraws the rows, the axis selector and the input names,
            // which all show axis names.
            m_model.SetRowName(r, SelectedName(m_rowNames[r], m_model.Row(r).mask));
            ShowAssignment();
            m_modified = true;
        });
    }
    // The ninth axis is the spindle, never assigned here.
    rows->Add(new wxStaticText(page, wxID_ANY, wxString::Format(_("Axis #%d"), 9)), wxSizerFlags().CenterVertical());
    wxChoice* spindleType = NewChoice(page, {_("(disabled)"), _("Spindle")});
    wxChoice* spindleName = NewChoice(page, {"-", "S"});
    spindleType->SetSelection(1);
    spindleName->SetSelection(1);
    spindleType->Disable();
    spindleName->Disable();
    rows->Add(spindleType);
    rows->Add(spindleName);
    rows->Add(new wxStaticText(page, wxID_ANY, _("PWM/Analogue")), wxSizerFlags().CenterVertical());
    rows->AddSpacer(1);
    row->Add(rows, wxSizerFlags(1).Border(wxALL, 8));
    page->SetSizer(row);

    // wxChoice has no item for a number outside its list, so stored values are clamped for the
    // display. ReadBack later stores the item shown: a homing order of 9 turns into 6, "custom
    // macro".
    m_homingOrder->SetSelection(std::clamp(a.HomingOrder, 0, 6));
    m_gantryHoming->SetSelection(a.GantryHomeMode ? 1 : 0);
    m_backlash->SetSelection(std::clamp(a.BacklashEna, 0, 3));
    m_treatW->SetSelection(g.TreatWasZ ? 1 : 0);
    m_homingOrder->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnModified(); });
    m_gantryHoming->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnModified(); });
    m_treatW->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnModified(); });
    m_backlash->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        // Stored at once, unlike the neighbouring choices, because ShowAxis decides from the model
        // whether the backlash field can be edited. The field on the axes page is switched here as
        // well, but only while an axis is shown.
        m_model.Axes().BacklashEna = m_backlash->GetSelection();
        m_axisFields[BacklashField]->Enable(m_shownChannel >= 0 && m_model.Axes().BacklashEna != 0);
        OnModified();
    });
    m_layout->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        // Same guard as for the machine kind. The model still holds the old layout at this point,
        // so it can restore the selection.
        if (!AcceptAxisRanges()) {
            m_layout->SetSelection(m_model.Layout());
            return;
        }
        // CheckAxis writes to the channel ShowAxis chose under the old layout. After SetLayout the
        // selector and the channels may mean other axes, so this call cannot move below it.
        CheckAxis();
        m_model.SetLayout(m_layout->GetSelection());
        ShowAssignment();
        m_modified = true;
        if (m_model.IsCustomLayout())
            wxMessageBox(_("Caution! Custom axis configurations are for experts only. Use this only\nif you know "
                           "well what you do. There is no guarantee that all possible\nconfigurations will actually "
                           "work. Carefully test all axes after any\nchange whether the motion is as expected."),
                         _("Custom Axis Configuration"), wxOK | wxCENTRE, this);
    });
    m_gantry->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        if (!AcceptAxisRanges()) {
            m_gantry->SetSelection(m_model.GantryIndex());
            return;
        }
        CheckAxis();
        m_model.SetGantryIndex(m_gantry->GetSelection());
        ShowAssignment();
        m_modified = true;
    });
}

// Redraws what depends on kind, layout, gantry and names. The order matters: the layout comes
// before the gantry options, which are looked up by it, and the selector is filled before
// ShowAxis, which turns its position into a channel.
void ConfigDialog::ShowAssignment()
{
    const int kind = m_model.Kind();
    std::vector<std::string> layouts;
    for (int l = 0; l < MachineKinds::GetNumLayouts(kind); ++l)
        layouts.push_back(wxGetTranslation(wxString::FromUTF8(MachineKinds::GetLayoutName(kind, l))).utf8_string());
    SetItems(m_layout, layouts);
    m_layout->SetSelection(m_model.Layout());
    std::vector<std::string> options;
    for (int o = 0; o < MachineKinds::GetNumDoubleAxisOptions(kind, m_model.Layout()); ++o)
        options.push_back(
            wxGetTranslation(wxString::FromUTF8(MachineKinds::GetDoubleAxisName(kind, m_model.Layout(), o)))
                .utf8_string());
    SetItems(m_gantry, options);
    m_gantry->SetSelection(m_model.GantryIndex());
    const bool custom = m_model.IsCustomLayout();
    m_treatW->Enable(custom);
    for (int r = 0; r < AxisAssignment::NumRows; ++r) {
        const AxisAssignment::Row& shown = m_model.Row(r);
        m_rowTypes[r]->SetSelection(shown.type);
        m_rowTypes[r]->Enable(custom);
        FillNames(m_rowNames[r], shown.mask, shown.name);
    }
    ShowSignals();
    // The axes page lists exactly the names in use.
    const uint32_t mask = m_model.AxisSelectorMask();
    // The axis is remembered by its name because positions shift with the mask. When the names X,
    // Y, Z become X, Z, the selected Z moves from position 2 to 1.
    const wxString before = m_axisSelector->GetStringSelection();
    m_axisSelector->Clear();
    for (int n = 1; n < AxisMapping::NumNames; ++n)
        if ((mask & (1u << n)) != 0)
            m_axisSelector->Append(AxisNames[n]);
    // The first fill starts on the item shown last time, while there is one.
    const int count = static_cast<int>(m_axisSelector->GetCount());
    const int remembered = m_model.ShownAxisItem();
    // A name shown before is looked up in the new list; on the first fill the item remembered by
    // the model is used if the list is long enough. Failing that, the first item is taken, and an
    // empty list leaves nothing selected.
    const int kept =
        before.empty() ? (remembered < count ? remembered : wxNOT_FOUND) : m_axisSelector->FindString(before, true);
    m_axisSelector->SetSelection(kept != wxNOT_FOUND ? kept : count > 0 ? 0 : wxNOT_FOUND);
    ShowAxis();
    // Per-axis inputs are named after the assignment.
    if (m_ioPage)
        m_ioPage->RefillInputs();
}

namespace {

// `key` is both the name the limits are looked up by and what ShowConflict matches with the
// saver's report. `label` is only marked by wxTRANSLATE and has to be translated where it is
// shown. `unit` is an index into the unit texts in ShowAxis, so its enumerators must keep that
// order.
struct AxisFieldInfo {
    const char* key;
    const char* label;
    enum Unit { Steps, Velocity, Acceleration, Length } unit;
};

// In the order of ConfigDialog::AxisFieldId.
const AxisFieldInfo kAxisFields[ConfigDialog::NumAxisFields] = {
    {"Resolution", wxTRANSLATE("Resolution"), AxisFieldInfo::Steps},
    {"MaxVelocity", wxTRANSLATE("max. Velocity"), AxisFieldInfo::Velocity},
    {"RefVelocity", wxTRANSLATE("homing Velocity"), AxisFieldInfo::Velocity},
    {"StopAcceler", wxTRANSLATE("EStop Acceleration"), AxisFieldInfo::Acceleration},
    {"WorkAcceler", wxTRANSLATE("work Acceleration"), AxisFieldInfo::Acceleration},
    {"MinPosition", wxTRANSLATE("min. Position"), AxisFieldInfo::Length},
    {"MaxPosition", wxTRANSLATE("max. Position"), AxisFieldInfo::Length},
    {"HomePosition", wxTRANSLATE("Home Switch Position"), AxisFieldInfo::Length},
    {"RefInching", wxTRANSLATE("inching Velocity"), AxisFieldInfo::Velocity},
    // A step of speed the axis takes at once, not a rate of change of its acceleration.
    {"MaxJumpVel", wxTRANSLATE("max. Velocity jump"), AxisFieldInfo::Velocity},
    {"RefOffset", wxTRANSLATE("Home Offset (master)"), AxisFieldInfo::Length},
    {"SlaveOffset", wxTRANSLATE("Home Offset (slave)"), AxisFieldInfo::Length},
    {"RefTolerance", wxTRANSLATE("Home Switch Tolerance"), AxisFieldInfo::Length},
    {"Backlash", wxTRANSLATE("Backlash"), AxisFieldInfo::Length},
};

// Positions 3 and 4 of the home switch choice are "inside min. Position" and "inside max.
// Position". Only these have a position of their own to type; modes 1 and 2 take over a travel
// limit, and 0 means no switch.
bool IsInsideSwitch(int mode)
{
    return mode == 3 || mode == 4;
}

} // namespace

void ConfigDialog::ShowSignals()
{
    for (int r = 0; r < AxisAssignment::NumRows; ++r)
        m_rowSignals[r]->SetSelection(m_stepModes && m_stepModes(r) > 0 ? 1 : 0);
}

void ConfigDialog::BuildAxes()
{
    wxPanel* page = AddPage(_("Axes Config"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* head = new wxBoxSizer(wxHORIZONTAL);
    m_axisSelector = NewChoice(page, {});
    head->Add(new wxStaticText(page, wxID_ANY, _("Select Axis")), wxSizerFlags().CenterVertical().Border(wxRIGHT, 4));
    head->Add(m_axisSelector, wxSizerFlags().Border(wxRIGHT, 12));
    m_velocityUnit = NewChoice(page, {_("mm/s"), _("mm/min")});
    head->Add(new wxStaticText(page, wxID_ANY, _("Unit")), wxSizerFlags().CenterVertical().Border(wxRIGHT, 4));
    head->Add(m_velocityUnit);
    head->AddStretchSpacer();
    m_driveCalculator = new wxButton(page, wxID_ANY, _("Open Calculator"));
    m_stepCalculator = new wxButton(page, wxID_ANY, _("Simple Step Calculator"));
    head->Add(m_driveCalculator, wxSizerFlags().Border(wxLEFT, 8));
    head->Add(m_stepCalculator, wxSizerFlags().Border(wxLEFT, 4));
    column->Add(head, wxSizerFlags().Expand().Border(wxALL, 8));

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxFlexGridSizer(3, 4, 8);
    auto* right = new wxFlexGridSizer(3, 4, 8);
    // Adds exactly three cells: label, field and unit. The inching row uses a check box as its
    // label, because the box decides whether the velocity is the operator's own or the derived
    // default. The unit text stays empty until ShowAxis knows whether the axis is rotary.
    auto addField = [&](wxFlexGridSizer* grid, int k) {
        m_axisFields[k] = new myTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
        if (k == InchingField) {
            m_axisBoxes[InchingBox] = new wxCheckBox(page, wxID_ANY, _("inching Velocity"));
            grid->Add(m_axisBoxes[InchingBox], wxSizerFlags().CenterVertical());
        } else {
            grid->Add(new wxStaticText(page, wxID_ANY, wxGetTranslation(kAxisFields[k].label)),
                      wxSizerFlags().CenterVertical());
        }
        grid->Add(m_axisFields[k], wxSizerFlags().Expand());
        if (k == MaxJerkField)
            m_axisFields[k]->SetToolTip(_("The largest change of speed the axis takes at once, at a corner of the "
                                          "path, without braking."));
        m_axisUnits[k] = new wxStaticText(page, wxID_ANY, "");
        grid->Add(m_axisUnits[k], wxSizerFlags().CenterVertical());
    };
    auto addRow = [&](wxFlexGridSizer* grid, const wxString& label, wxWindow* control) {
        grid->Add(new wxStaticText(page, wxID_ANY, label), wxSizerFlags().CenterVertical());
        grid->Add(control, wxSizerFlags().Expand());
        grid->AddSpacer(1);
    };
    auto addBox = [&](wxFlexGridSizer* grid, int k, const wxString& label) {
        m_axisBoxes[k] = new wxCheckBox(page, wxID_ANY, label);
        grid->Add(m_axisBoxes[k]);
        grid->AddSpacer(1);
        grid->AddSpacer(1);
    };
    for (int k : {ResolutionField, MaxVelocityField, WorkAccelerField, StopAccelerField, MaxJerkField})
        addField(left, k);
    addBox(left, DisplayBox, _("Enable Display"));
    addBox(left, HandwheelBox, _("Enable Handwheel and Hotkeys"));
    addField(left, BacklashField);
    m_axisFields[BacklashField]->SetToolTip(_("to be enabled in General Config"));
    m_outputType = NewChoice(page, {_("step/dir"), _("quadrature")});
    m_outputType->Disable(); // the controllers drive step and direction only
    addRow(left, _("Output Type"), m_outputType);
    addBox(left, DirInvertedBox, _("Dir inverted (master)"));
    addBox(left, SlaveInvertedBox, _("Dir inverted (slave)"));
    for (int k : {MinPositionField, MaxPositionField, RefVelocityField, InchingField})
        addField(right, k);
    m_homeSwitch = NewChoice(page, {_("none"), _("outside min. Position"), _("outside max. Position"),
                                    _("inside min. Position"), _("inside max. Position")});
    addRow(right, _("Home Switch at"), m_homeSwitch);
    for (int k : {HomePositionField, HomeToleranceField, HomeOffsetField, SlaveOffsetField})
        addField(right, k);
    addBox(right, HomeExcludeBox, _("exclude from initial Homing Procedure"));
    addBox(right, ExcludeG28Box, _("exclude from G28 Command"));
    columns->Add(left, wxSizerFlags().Border(wxALL, 8));
    columns->Add(right, wxSizerFlags().Border(wxALL, 8));
    column->Add(columns);
    page->SetSizer(column);

    for (int k : {DisplayBox, HandwheelBox, DirInvertedBox, SlaveInvertedBox, HomeExcludeBox, ExcludeG28Box})
        m_axisBoxes[k]->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnModified(); });
    m_axisBoxes[InchingBox]->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        if (m_shownChannel < 0)
            return;
        // The default shown follows the homing velocity as typed.
        m_model.Axes().Axis[m_shownChannel].RefVelocity = ReadNumber(m_axisFields[RefVelocityField]) / m_velocityFactor;
        // ShowInching works from the record, hence the store just above. With 600 typed under
        // mm/min, the factor 60 makes it 10 per second, and the derived default follows that value
        // instead of the one stored before.
        ShowInching(m_axisBoxes[InchingBox]->GetValue());
        m_modified = true;
    });
    m_homeSwitch->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ShowHomeSwitchPosition(); });
    // What the page derives from a typed value follows it at once (text
    // events come from edits only; the page's own fills send none).
    for (int k : {MinPositionField, MaxPositionField})
        m_axisFields[k]->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
            ShowOutsideSwitchPosition();
            event.Skip();
        });
    m_axisFields[RefVelocityField]->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        // Only while the box is cleared does the inching field show a derived value that has to
        // follow. A scratch record takes the number as typed, in the unit shown, so the model's
        // record is not touched.
        if (m_shownChannel >= 0 && !m_axisBoxes[InchingBox]->GetValue()) {
            AxisParams typed;
            typed.RefVelocity = ReadNumber(m_axisFields[RefVelocityField]);
            SetAxisText(InchingField, Number(typed.DefaultInchingVelocity()));
        }
        event.Skip();
    });
    m_axisSelector->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        // An axis with a value out of range is not left.
        if (!AcceptAxisRanges()) {
            // The control already reports the new axis here; m_shownSelection was noted by
            // ShowAxis and still names the old one.
            m_axisSelector->SetSelection(m_shownSelection);
            return;
        }
        // Still stores to the axis left behind, because m_shownChannel changes only in ShowAxis.
        // Swapping the two calls would load the new axis first and lose the edits of the old one.
        CheckAxis();
        ShowAxis();
    });
    // The control already names the new unit while the fields still hold numbers in the old one.
    // m_velocityFactor keeps the old factor until ShowAxis, so the check and CheckAxis still read
    // the fields in their own unit: 600 under mm/min is stored as 10 mm/s and then shown as 10.
    m_velocityUnit->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        if (!AcceptAxisRanges()) {
            m_velocityUnit->SetSelection(m_velocityFactor == 60 ? 1 : 0);
            return;
        }
        CheckAxis();
        ShowAxis();
    });
    m_driveCalculator->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Figures to read only: nothing comes back to the page.
        CalcDrive calculator(this);
        calculator.ShowModal();
    });
    m_stepCalculator->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenStepCalculator(); });
}

void ConfigDialog::OpenStepCalculator()
{
    StepCalcDlg calculator(this, wxID_ANY);
    wxTextCtrl* resolution = m_axisFields[ResolutionField];
    // The calculator starts from the text as it stands, including an edit not yet stored. The page
    // changes only if it is closed with OK.
    calculator.SetResolution(resolution->GetValue());
    if (calculator.ShowModal() != wxID_OK)
        return;
    // An edit like a typed one: checked on Save, and Cancel asks.
    resolution->ChangeValue(calculator.GetNewResolution());
    // ChangeValue leaves the control unmodified, so the mark is set by hand for CheckAxis, which
    // tests IsModified. m_axisShown keeps the old text, so AcceptAxisRanges treats the new
    // resolution as edited and checks it.
    resolution->MarkDirty();
    m_modified = true;
}

// Puts a value of the dialog's own into an axis field. The text and m_axisShown are set together,
// so AcceptAxisRanges takes the field as untouched and does not hold the operator to it.
// ChangeValue sends no event, which keeps the page's text handlers quiet.
void ConfigDialog::SetAxisText(int k, const wxString& text)
{
    m_axisFields[k]->ChangeValue(text);
    m_axisShown[k] = text;
}

void ConfigDialog::ShowAxis()
{
    // The selector lists the set bits of the mask in ascending order, so its position 0 is the
    // first set bit, asked for as number 1. With bits 1, 2 and 4 set, position 2 gives name 4.
    // Nothing selected gives 0, which is no axis.
    const int name = m_axisSelector->GetSelection() < 0
                         ? 0
                         : MachineKinds::NthBitPosition(m_model.AxisSelectorMask(), m_axisSelector->GetSelection() + 1);
    // From here on CheckAxis, ShowInching and the range checks work on this channel. A value of -1
    // makes them return at once, and the fields are disabled to match.
    m_shownChannel = name > 0 ? m_model.Mapping().GetChannelOfName(name) : -1;
    m_shownSelection = m_axisSelector->GetSelection();
    if (m_shownSelection >= 0)
        m_model.SetShownAxisItem(m_shownSelection);
    // Set before any number is shown, since the values, their units and the later reading back use
    // this one factor. It is 60 for velocities per minute and 1 per second; the records keep them
    // per second.
    m_velocityFactor = m_velocityUnit->GetSelection() == 1 ? 60 : 1;
    for (wxTextCtrl* field : m_axisFields)
        field->Enable(m_shownChannel >= 0);
    if (m_shownChannel < 0)
        return;
    const bool rotary = AxisMapping::IsRotaryName(name);
    const bool perMinute = m_velocityFactor == 60;
    // Indexed by AxisFieldInfo::Unit: steps, velocity, acceleration, length. Only the velocity
    // entry depends on the unit choice; accelerations stay per second squared.
    const wxString units[] = {rotary ? WithDegrees(_("steps/^0")) : _("steps/mm"),
                              rotary ? WithDegrees(perMinute ? _("^0/min") : _("^0/s"))
                                     : (perMinute ? _("mm/min") : _("mm/s")),
                              rotary ? WithDegrees(_("^0/s^2")) : _("mm/s^2"), rotary ? WithDegrees(_("^0")) : _("mm")};
    for (int k = 0; k < NumAxisFields; ++k)
        m_axisUnits[k]->SetLabel(units[kAxisFields[k].unit]);
    // The unit choice names the velocity units of the axis shown.
    m_velocityUnit->SetString(0, rotary ? WithDegrees(_("^0/s")) : _("mm/s"));
    m_velocityUnit->SetString(1, rotary ? WithDegrees(_("^0/min")) : _("mm/min"));

    const AxisParams& record = m_model.Axes().Axis[m_shownChannel];
    const AxisCheck::Fields f = AxisCheck::Show(record, m_velocityFactor);
    // The order is that of kAxisFields and AxisFieldId, and CheckAxis repeats it for the way back.
    // A new field has to be inserted at the same place in all of them, or values end up under the
    // wrong label.
    const double values[] = {f.resolution,  f.maxVelocity, f.refVelocity,  f.stopAcceler, f.workAcceler,
                             f.minPosition, f.maxPosition, f.homePosition, f.refInching,  f.maxJump,
                             f.refOffset,   f.slaveOffset, f.refTolerance, f.backlash};
    for (int k = 0; k < NumAxisFields; ++k)
        SetAxisText(k, Number(values[k]));
    // An inching velocity above 0 is the operator's own; otherwise the field shows the default and
    // is closed. This must follow the loop above, which has just written the plain value into the
    // field and would overwrite the default.
    ShowInching(record.RefInching > 0);
    const bool slave = m_model.Mapping().GetSlaveAxis(m_shownChannel) != -1;
    m_axisFields[SlaveOffsetField]->Enable(slave);
    m_axisBoxes[SlaveInvertedBox]->Enable(slave);
    m_axisFields[BacklashField]->Enable(m_model.Axes().BacklashEna != 0);
    m_axisBoxes[DisplayBox]->SetValue(f.displayAxis);
    m_axisBoxes[HandwheelBox]->SetValue(f.handwheelAxis);
    m_axisBoxes[DirInvertedBox]->SetValue(f.dirInverted);
    // Without a slave the disabled box mirrors the master.
    m_axisBoxes[SlaveInvertedBox]->SetValue(slave ? f.slaveInverted : f.dirInverted);
    m_axisBoxes[HomeExcludeBox]->SetValue(f.homeExclude);
    m_axisBoxes[ExcludeG28Box]->SetValue(f.excludeG28);
    m_homeSwitch->SetSelection(std::clamp(f.homeSwitchMode, 0, 4));
    // Needs the switch selection, the two travel limits and the offsets already on the page: it
    // copies a limit for an outside switch and may reset negative offsets. Hence it runs this
    // late.
    ShowHomeSwitchPosition();
    m_outputType->SetSelection(std::clamp(f.signalType, 0, 1));
}

void ConfigDialog::ShowInching(bool on)
{
    if (m_shownChannel < 0)
        return;
    const AxisParams& record = m_model.Axes().Axis[m_shownChannel];
    // Records keep velocities per second, so the shown value is multiplied: 2 mm/s reads 120 under
    // mm/min. With the box cleared the field shows the default but is disabled, since there is
    // nothing of the operator's own to edit.
    SetAxisText(InchingField, Number((on ? record.RefInching : record.DefaultInchingVelocity()) * m_velocityFactor));
    m_axisFields[InchingField]->Enable(on);
    m_axisBoxes[InchingBox]->SetValue(on);
}

void ConfigDialog::ShowHomeSwitchPosition()
{
    if (m_shownChannel < 0)
        return;
    const AxisParams& record = m_model.Axes().Axis[m_shownChannel];
    const int mode = m_homeSwitch->GetSelection();
    wxTextCtrl* position = m_axisFields[HomePositionField];
    position->Enable(IsInsideSwitch(mode));
    // No switch, or nothing selected (-1), leaves the position blank. CheckAxis reads the blank as
    // 0.
    if (mode <= 0) {
        SetAxisText(HomePositionField, "");
        return;
    }
    if (IsInsideSwitch(mode))
        SetAxisText(HomePositionField, Number(record.HomePosition)); // as stored: the save checks it
    else
        ShowOutsideSwitchPosition();
    // With an outside switch, a negative home offset left from an inside mode is replaced: -2
    // becomes 0. m_axisShown is not updated here, so AcceptAxisRanges checks the replaced value
    // like an edit if the field is enabled.
    if (!IsInsideSwitch(mode))
        for (int k : {HomeOffsetField, SlaveOffsetField})
            if (ReadNumber(m_axisFields[k]) < 0)
                m_axisFields[k]->ChangeValue(Number(0));
}

void ConfigDialog::ShowOutsideSwitchPosition()
{
    // An outside switch sits at the travel limit it names, as typed so far.
    const int mode = m_homeSwitch->GetSelection();
    // The text itself is copied, not its number, so a half-typed limit appears exactly as it
    // stands. SetAxisText marks the copy as shown, which keeps an error in the limit from being
    // reported a second time for the home position.
    if (m_shownChannel >= 0 && (mode == 1 || mode == 2))
        SetAxisText(HomePositionField, m_axisFields[mode == 1 ? MinPositionField : MaxPositionField]->GetValue());
}

// Called before the shown axis is left, before its unit, the machine kind, the layout or the
// gantry changes, and before saving. Edited fields are checked against their own range first, then
// pairs that depend on each other. With no axis shown there is nothing to refuse.
bool ConfigDialog::AcceptAxisRanges()
{
    if (m_shownChannel < 0)
        return true;
    const ConfigLimits::Context context{m_velocityFactor, IsInsideSwitch(m_homeSwitch->GetSelection())};
    for (int k = 0; k < NumAxisFields; ++k) {
        wxTextCtrl* field = m_axisFields[k];
        const wxString text = field->GetValue();
        if (text == m_axisShown[k] || !field->IsEnabled())
            continue; // as shown, or not the operator's to change
        const std::string refusal = ConfigLimits::Refusal(
            kAxisFields[k].key,
            (m_axisSelector->GetStringSelection() + " " + wxGetTranslation(kAxisFields[k].label)).utf8_string(),
            text.utf8_string(), context);
        if (refusal.empty())
            continue;
        ShowPageOf(m_notebook, field);
        field->SetFocus();
        wxMessageBox(wxString::FromUTF8(refusal) + "\n" + _("Please correct the value first."), _("Axis Configuration"),
                     wxOK | wxICON_ERROR, this);
        return false;
    }
    // Pairs the motion hardware and the store rule on: refused here rather
    // than the velocity capped by the axis check or an acceleration raised
    // by the store. Only pairs the operator changed.
    const auto edited = [this](int k) { return m_axisFields[k]->GetValue() != m_axisShown[k]; };
    const double resolution = ReadNumber(m_axisFields[ResolutionField]);
    // Brought back to units per second, because the step rate and the accelerations it is compared
    // with are per second: 6000 mm/min with factor 60 is 100 mm/s. Resolution and accelerations
    // carry no factor.
    const double velocity = ReadNumber(m_axisFields[MaxVelocityField]) / m_velocityFactor;
    const double work = ReadNumber(m_axisFields[WorkAccelerField]);
    const double stop = ReadNumber(m_axisFields[StopAccelerField]);
    const auto refuse = [this](int k, double typed, double bound, const wxString& why) {
        ShowPageOf(m_notebook, m_axisFields[k]);
        m_axisFields[k]->SetFocus();
        const wxString label = m_axisSelector->GetStringSelection() + " " + wxGetTranslation(kAxisFields[k].label);
        wxMessageBox(BoundRefusal(label, typed, bound, why) + "\n" + _("Please correct the value first."),
                     _("Axis Configuration"), wxOK | wxICON_ERROR, this);
        return false;
    };
    // Speed in mm/s times steps per mm is the pulse rate. With the 1.6 MHz the message names and
    // 8000 steps/mm, the bound is 200 mm/s, shown as 12000 under mm/min. The division cannot meet
    // a resolution of 0, since a product of 0 does not exceed the limit.
    if ((edited(ResolutionField) || edited(MaxVelocityField)) && velocity * resolution > AxisCheck::MaxStepRate)
        return refuse(MaxVelocityField, velocity * m_velocityFactor,
                      AxisCheck::MaxStepRate / resolution * m_velocityFactor,
                      wxString::Format(_("a step output of %s at most at this Resolution"), "1.6MHz"));
    // An axis reaches its speed within one second if its acceleration per second squared is
    // numerically at least the speed per second. For 6000 mm/min, which is 100 mm/s, 100 mm/s^2 is
    // just enough and 99 is refused.
    if ((edited(MaxVelocityField) || edited(WorkAccelerField)) && work < velocity)
        return refuse(WorkAccelerField, work, velocity, _("the max. Velocity must be reached within one second"));
    // Equal values pass. A pair the operator did not edit is left to the validation in
    // ConfigSaver::Save, which reports it through ShowConflict.
    if ((edited(WorkAccelerField) || edited(StopAccelerField)) && stop < work)
        return refuse(StopAccelerField, stop, work, _("not below the work Acceleration"));
    return true;
}

// Carries the page into the record of the shown channel. Both paths return true: ranges are the
// business of AcceptAxisRanges, and AxisCheck::Apply raises conflicting values through the
// questions and notices below.
bool ConfigDialog::CheckAxis()
{
    if (m_shownChannel < 0)
        return true;
    AxisParams& record = m_model.Axes().Axis[m_shownChannel];
    AxisCheck::Fields f = AxisCheck::Show(record, m_velocityFactor);
    double* values[] = {&f.resolution,  &f.maxVelocity, &f.refVelocity,  &f.stopAcceler, &f.workAcceler,
                        &f.minPosition, &f.maxPosition, &f.homePosition, &f.refInching,  &f.maxJump,
                        &f.refOffset,   &f.slaveOffset, &f.refTolerance, &f.backlash};
    for (int k = 0; k < NumAxisFields; ++k) {
        // The control's own mark tells typing from a refill by ChangeValue. It is collected here
        // because DiscardEdits at the end clears it, and the axis fields are not in
        // m_trackedTexts.
        if (m_axisFields[k]->IsModified())
            m_modified = true;
        *values[k] = ReadNumber(m_axisFields[k]);
    }
    f.inchingEnabled = m_axisBoxes[InchingBox]->GetValue();
    f.displayAxis = m_axisBoxes[DisplayBox]->GetValue();
    f.handwheelAxis = m_axisBoxes[HandwheelBox]->GetValue();
    f.dirInverted = m_axisBoxes[DirInvertedBox]->GetValue();
    // A disabled box only mirrors the master, so its state must not be taken for a setting of the
    // slave. This flag passes the difference on.
    f.slaveInvertedEnabled = m_axisBoxes[SlaveInvertedBox]->IsEnabled();
    f.slaveInverted = m_axisBoxes[SlaveInvertedBox]->GetValue();
    f.homeSwitchMode = std::max(m_homeSwitch->GetSelection(), 0);
    f.homeExclude = m_axisBoxes[HomeExcludeBox]->GetValue();
    f.excludeG28 = m_axisBoxes[ExcludeG28Box]->GetValue();
    f.signalType = std::max(m_outputType->GetSelection(), 0);
    const wxString caption = _("Axis Configuration");
    // The callback's result is the operator's answer: the three questions return true for Yes,
    // while the two caps only inform and return true in any case. A new message needs its own
    // case, or it counts as answered No.
    AxisCheck::Apply(record, f, [&](AxisCheck::Message m) {
        switch (m) {
        case AxisCheck::Message::HomingAboveMax:
            return wxMessageBox(_("The homing velocity of the axis has to be smaller than the max.\nvelocity. Do "
                                  "you like to limit the homing velocity accordingly?"),
                                caption, wxYES_NO, this) == wxYES;
        case AxisCheck::Message::InchingAboveHoming:
            return wxMessageBox(_("The inching velocity of the axis has to be smaller than the homing\nvelocity. "
                                  "Do you like to limit the inching velocity accordingly?"),
                                caption, wxYES_NO, this) == wxYES;
        case AxisCheck::Message::MinAboveMax:
            return wxMessageBox(_("Max. position has to be greater than min. position of the\naxis. Do you like to "
                                  "swap the two values to correct this?"),
                                caption, wxYES_NO, this) == wxYES;
        case AxisCheck::Message::StepRateCapped:
            wxMessageBox(wxString::Format(_("Resolution and max. velocity settings would result in an\noutput "
                                            "frequency greater than %s. Since hardware limitations\ndo not allow "
                                            "this, velocity will be limited to %s divided\nby the resolution."),
                                          "1.6MHz", "1.6MHz"),
                         caption, wxOK, this);
            return true;
        case AxisCheck::Message::RampTimeCapped:
            wxMessageBox(wxString::Format(_("Max. Velocity and work acceleration settings would result in an\n"
                                            "acceleration ramp time greater than %s. Since hardware\nlimitations do "
                                            "not allow this, velocity will be limited to\nacceleration times %s."),
                                          _("1.5 seconds"), _("1.5 seconds")),
                         caption, wxOK, this);
            return true;
        }
        return false;
    });
    // The edits are in the record and in m_modified now. Clearing the marks keeps a later call
    // from counting them again.
    for (wxTextCtrl* field : m_axisFields)
        field->DiscardEdits();
    return true;
}

void ConfigDialog::BuildExtras()
{
    GeneralSettings& g = m_model.General();
    wxPanel* page = AddPage(_("Extras"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* grid = new wxFlexGridSizer(3, 4, 8);
    const wxString mm = _("mm"), degrees = WithDegrees(_("^0")), perMinute = _("/min"), seconds = _("s");
    AddNumber(page, grid, _("Exact Stop Angle Limit"), &g.MaxStopAngle, "MaxStopAngle");
    AddUnit(page, grid, degrees);
    AddNumber(page, grid, _("CV-Mode Angle Limit"), &g.MaxBendAngle, "MaxBendAngle");
    AddUnit(page, grid, degrees);
    AddNumber(page, grid, _("CV-Mode Corner Tolerance"), &g.TrajectTol, "TrajectTol");
    AddUnit(page, grid, mm);
    m_cvLimited = new wxCheckBox(page, wxID_ANY, _("CV-Mode Acceleration"));
    m_cvLimited->SetValue(g.CvAccLimited);
    // Unlimited, the CV mode runs at the smallest work acceleration of X, Y, Z.
    if (!g.CvAccLimited)
        g.CvAcceler = m_model.MinWorkAccelXYZ();
    m_cvAcceler = AddNumber(page, grid, _("CV-Mode Acceleration"), &g.CvAcceler, "CvAcceler");
    AddUnit(page, grid, _("mm/s^2"));
    // Registered by hand instead of through AddFlag, since this box has a handler of its own that
    // also updates the acceleration field. Without the entry ReadBack would not store it.
    m_flags.push_back({m_cvLimited, &g.CvAccLimited, "CvAccLimited"});
    m_cvLimited->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        UpdateCvAcceleration();
        OnModified();
    });
    AddNumber(page, grid, _("Circle Center Tolerance"), &g.CenterTolerance, "CenterTolerance");
    AddUnit(page, grid, mm);
    AddNumber(page, grid, _("Default Feed rate"), &g.DefaultFeed, "DefaultFeed");
    AddUnit(page, grid, _("mm/min"));
    AddNumber(page, grid, _("Default Spindle Speed"), &g.DefaultRPM, "DefaultRPM");
    AddUnit(page, grid, perMinute);
    AddNumber(page, grid, _("min. Spindle Speed"), &g.MinS, "MinS");
    AddUnit(page, grid, perMinute);
    AddNumber(page, grid, _("max. Spindle Speed"), &g.MaxS, "MaxS");
    AddUnit(page, grid, perMinute);
    AddNumber(page, grid, _("PWM frequency"), &g.PwmFreq, "PwmFreq");
    AddUnit(page, grid, _("kHz"));
    AddNumber(page, grid, _("Spindle Delay"), &g.SpindleDelay, "SpindleDelay");
    AddUnit(page, grid, seconds);
    // Its label names its unit.
    AddNumber(page, grid, _("Spindle Ramp Time (s/1000rpm)"), &g.SpindleRamp, "SpindleRamp");
    grid->AddSpacer(1);
    AddNumber(page, grid, _("Coolant Delay"), &g.CoolantDelay, "CoolantDelay");
    AddUnit(page, grid, seconds);
    // The S-curve fields are not asked about on Cancel.
    const wxString sCurve[] = {_("Jog S-curve filter time"), _("Jog S-curve filter rate"), _("Jog S-curve min. Speed")};
    const wxString sCurveUnits[] = {_("ms"), "%", _("mm/s")};
    double* sCurveValues[] = {&g.SCurveTime, &g.SCurveRate, &g.SCurveSpeed};
    const char* sCurveKeys[] = {"SCurveTime", "SCurveRate", "SCurveSpeed"};
    for (size_t k = 0; k < m_sCurve.size(); ++k) {
        m_sCurve[k] = AddNumber(page, grid, sCurve[k], sCurveValues[k], sCurveKeys[k]);
        AddUnit(page, grid, sCurveUnits[k]);
        // Removes the entry AddNumber has just pushed, so nothing else may be tracked in between.
        // The fields stay in m_numbers and in the checked list: they are still range-checked and
        // stored, only CollectModified does not look at them.
        m_trackedTexts.pop_back();
    }
    AddIndexChoice(page, grid, _("Mist coolant nozzles"),
                   {_("4 quadrants"), _("only left/right"), _("only front/back")}, &g.MistNozzles, "MistNozzles");
    grid->AddSpacer(1);
    row->Add(grid, wxSizerFlags().Border(wxALL, 8));
    auto* boxes = new wxBoxSizer(wxVERTICAL);
    boxes->Add(m_cvLimited, wxSizerFlags().Border(wxALL, 2));
    AddFlag(page, boxes, _("IJK absolute"), &g.CenterAbs, "CenterAbs");
    AddFlag(page, boxes, _("display Feedrate"), &g.DisplayF, "DisplayF");
    // Offered only with the feed rate shown; saved either way.
    m_displayOverride = AddFlag(page, boxes, _("actual Feedrate (override)"), &g.DisplayOvr, "DisplayOvr");
    AddFlag(page, boxes, _("display Spindle Speed"), &g.DisplayS, "DisplayS");
    AddFlag(page, boxes, _("CV-mode default on"), &g.DefaultCv, "DefaultCv");
    AddFlag(page, boxes, _("ignore D for G41/42"), &g.IgnoreD, "IgnoreD");
    AddFlag(page, boxes, _("PWM inverted"), &g.InvertPwm, "InvertPwm");
    m_extrasBoxes[ShowM4Box] = AddFlag(page, boxes, _("show M4-Button"), &g.DisplayM4, "DisplayM4");
    m_extrasBoxes[ShowM7Box] = AddFlag(page, boxes, _("show M7-Button"), &g.DisplayM7, "DisplayM7");
    AddFlag(page, boxes, _("hide Zero-all Button"), &g.HideZeroAll, "HideZeroAll");
    row->Add(boxes, wxSizerFlags().Border(wxALL, 8));
    page->SetSizer(row);
    UpdateCvAcceleration();
}

void ConfigDialog::UpdateCvAcceleration()
{
    m_cvAcceler->Enable(m_cvLimited->GetValue());
    // Never above what the slowest of X, Y and Z can stop with.
    const double limit = m_model.MinStopAccelXYZ();
    // A limit of 0 or less gives nothing to compare with and leaves the field alone. Otherwise 800
    // in the field against a limit of 500 becomes 500, while a smaller value stays as it is.
    if (!(limit > 0 && ReadNumber(m_cvAcceler) > limit))
        return;
    m_cvAcceler->ChangeValue(Number(limit));
    // The dialog's own correction, not the operator's edit.
    for (CheckedField& c : m_checked)
        if (c.field == m_cvAcceler)
            c.shown = m_cvAcceler->GetValue();
}

void ConfigDialog::BuildIo()
{
    m_ioPage = new IoSignalsPage(m_notebook, [this] { m_modified = true; });
    m_notebook->AddPage(m_ioPage, _("Input/Output"));
}

void ConfigDialog::BuildJog()
{
    wxPanel* page = AddPage(_("Jogspeed"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* lists = new wxBoxSizer(wxVERTICAL);
    auto* speedBox = new wxStaticBoxSizer(wxVERTICAL, page, _("Speed"));
    m_speedList = new wxListBox(page, wxID_ANY, wxDefaultPosition, ConvertDialogToPixels(wxSize(100, 60)));
    speedBox->Add(m_speedList, wxSizerFlags().Expand());
    m_includeRapid = new wxCheckBox(page, wxID_ANY, _("include rapid"));
    m_includeRapid->SetValue(m_model.Axes().JogRapid);
    speedBox->Add(m_includeRapid);
    auto* speedButtons = new wxBoxSizer(wxHORIZONTAL);
    m_addSpeed = new wxButton(page, wxID_ANY, _("Add"));
    wxButton* addSpeed = m_addSpeed;
    m_deleteSpeed = new wxButton(page, wxID_ANY, _("Delete"));
    wxButton* deleteSpeed = m_deleteSpeed;
    speedButtons->Add(addSpeed);
    speedButtons->Add(deleteSpeed);
    speedBox->Add(speedButtons);
    lists->Add(speedBox, wxSizerFlags().Border(wxALL, 4));
    auto* stepBox = new wxStaticBoxSizer(wxVERTICAL, page, _("Step size"));
    m_stepList = new wxListBox(page, wxID_ANY, wxDefaultPosition, ConvertDialogToPixels(wxSize(100, 60)));
    stepBox->Add(m_stepList, wxSizerFlags().Expand());
    auto* stepButtons = new wxBoxSizer(wxHORIZONTAL);
    m_addStep = new wxButton(page, wxID_ANY, _("Add"));
    wxButton* addStep = m_addStep;
    m_deleteStep = new wxButton(page, wxID_ANY, _("Delete"));
    wxButton* deleteStep = m_deleteStep;
    stepButtons->Add(addStep);
    stepButtons->Add(deleteStep);
    stepBox->Add(stepButtons);
    lists->Add(stepBox, wxSizerFlags().Border(wxALL, 4));
    row->Add(lists);

    auto* wheel = new wxStaticBoxSizer(wxVERTICAL, page, _("Handwheel"));
    auto* wheelGrid = new wxFlexGridSizer(2, 4, 8);
    const wxString wheelLabels[] = {_("Linear fast speed"), _("Step size"), _("Linear slow speed"), _("Step size"),
                                    _("Rotary fast speed"), _("Step size"), _("Rotary slow speed"), _("Step size")};
    // Eight boxes for four levels: k / 2 is the level and k % 2 tells speed from step, so box 5 is
    // the step of level 2, the fast rotary one. ReadBack and FillJog count the same way.
    for (int k = 0; k < 8; ++k) {
        m_wheelCombos[k] = new wxComboBox(page, wxID_ANY);
        AddLabelled(page, wheelGrid, wheelLabels[k], m_wheelCombos[k]);
        // A step is named with its speed: "Handwheel Linear fast speed, Step size".
        m_wheelLabels[k] = _("Handwheel") + " " + wheelLabels[k - k % 2] + (k % 2 == 1 ? ", " + wheelLabels[k] : "");
    }
    wheel->Add(wheelGrid, wxSizerFlags().Border(wxALL, 4));
    AxisParameters& a = m_model.Axes();
    m_wheelAcc = new wxSlider(page, wxID_ANY, 10, 1, 20);
    // The slider counts steps of 5 %: a stored 50 stands at 10, and ReadBack multiplies by 5
    // again. The range 1 to 20 is therefore 5 to 100 %, and the cast drops what lies between two
    // steps.
    m_wheelAcc->SetValue(static_cast<int>(a.WheelAccFactor / 5));
    m_wheelFilter = new wxSlider(page, wxID_ANY, 0, 0, 25);
    // Steps of 10 ms, up to 250. The integer division rounds down, so 47 ms stands at 4 and is
    // read back as 40.
    m_wheelFilter->SetValue(a.WheelFilterTime / 10);
    m_wheelAccText = new wxStaticText(page, wxID_ANY, wxString());
    m_wheelFilterText = new wxStaticText(page, wxID_ANY, wxString());
    auto* sliders = new wxFlexGridSizer(3, 4, 8);
    AddLabelled(page, sliders, _("Reduce Acceleration"), m_wheelAcc);
    sliders->Add(m_wheelAccText, wxSizerFlags().CenterVertical());
    AddLabelled(page, sliders, _("Smoothing filter"), m_wheelFilter);
    sliders->Add(m_wheelFilterText, wxSizerFlags().CenterVertical());
    // Captures only `this`, so copies of it can live on in the two slider handlers after BuildJog
    // has returned. The direct call below fills the texts before any slider has moved.
    const auto showSliderValues = [this] {
        m_wheelAccText->SetLabel(wxString::Format(_("%d %%"), m_wheelAcc->GetValue() * 5));
        m_wheelFilterText->SetLabel(wxString::Format(_("%d ms"), m_wheelFilter->GetValue() * 10));
    };
    showSliderValues();
    m_wheelAcc->Bind(wxEVT_SLIDER, [showSliderValues](wxCommandEvent&) { showSliderValues(); });
    m_wheelFilter->Bind(wxEVT_SLIDER, [showSliderValues](wxCommandEvent&) { showSliderValues(); });
    wheel->Add(sliders, wxSizerFlags().Border(wxALL, 4));
    // Only the position mode is built; the velocity mode is shown as not offered.
    m_wheelPositionMode = new wxRadioButton(page, wxID_ANY, _("Position mode, allow delayed following"),
                                            wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_wheelVelocityMode = new wxRadioButton(page, wxID_ANY, _("Velocity mode, ignore overturning"));
    m_wheelPositionMode->SetValue(true);
    m_wheelVelocityMode->Disable();
    wheel->Add(m_wheelPositionMode, wxSizerFlags().Border(wxLEFT | wxRIGHT, 4));
    wheel->Add(m_wheelVelocityMode, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, 4));
    AddFlag(page, wheel, _("Locking wheel, 1 pitch = 4 steps"), &a.WheelPitch4Steps);
    AddFlag(page, wheel, _("Auto activate feed override on program start"), &a.WheelFovrOnStart);
    AddFlag(page, wheel, _("Enable button always required"), &a.WheelEnaAlways);
    AddFlag(page, wheel, _("Hide IOs from Diagnosis tab"), &a.WheelHideIo);
    row->Add(wheel, wxSizerFlags().Border(wxALL, 4));

    auto* hot = new wxStaticBoxSizer(wxVERTICAL, page, _("Hotkeys"));
    auto* hotGrid = new wxFlexGridSizer(2, 4, 8);
    const wxString hotLabels[] = {_("Linear fast speed"), _("Linear slow speed"), _("Rotary fast speed"),
                                  _("Rotary slow speed")};
    for (int k = 0; k < 4; ++k) {
        m_hotkeys[k] = NewChoice(page, {});
        AddLabelled(page, hotGrid, hotLabels[k], m_hotkeys[k]);
    }
    hot->Add(hotGrid, wxSizerFlags().Border(wxALL, 4));
    AddFlag(page, hot, _("Save Jog settings on exit"), &m_model.General().SaveJogSettings);
    row->Add(hot, wxSizerFlags().Border(wxALL, 4));
    page->SetSizer(row);

    // Pairs of hot-key choices: fast at index 0/2, slow at 1/3.
    for (int k = 0; k < 4; ++k)
        m_hotkeys[k]->Bind(wxEVT_CHOICE, [this, k](wxCommandEvent&) {
            AxisParameters& p = m_model.Axes();
            // References into the record, so the choice is stored at once. Choosing one position
            // may move its partner too: with fast at 1, choosing 3 for slow raises fast to 3.
            // FillJog then redraws both.
            int& fast = k < 2 ? p.JogFastLin : p.JogFastRot;
            int& slow = k < 2 ? p.JogSlowLin : p.JogSlowRot;
            if (k % 2 == 0)
                JogTables::ChooseFast(fast, slow, m_hotkeys[k]->GetSelection());
            else
                JogTables::ChooseSlow(fast, slow, m_hotkeys[k]->GetSelection());
            FillJog();
            m_modified = true;
        });
    // Brings the records up to date with what is picked or typed in the eight boxes. It has to run
    // before a jog table changes: JogTables resolves the stored positions against the old table,
    // and FillJog afterwards overwrites the boxes.
    auto readWheels = [this] {
        for (int k = 0; k < 8; ++k) {
            HandwheelLevel& level = m_model.Axes().WheelLevels[k / 2];
            int& index = k % 2 == 0 ? level.SpeedIndex : level.StepIndex;
            double& value = k % 2 == 0 ? level.Speed : level.Step;
            JogTables::ReadComboValue(m_wheelCombos[k]->GetSelection(), m_wheelCombos[k]->GetValue().utf8_string(),
                                      index, value);
        }
    };
    auto ask = [this](const wxString& message, const wxString& caption, double& value) {
        wxTextEntryDialog entry(this, message, caption, "");
        if (entry.ShowModal() != wxID_OK)
            return false;
        const std::optional<double> read = ConfigLimits::Read(entry.GetValue().utf8_string());
        value = read.value_or(value);
        return read.has_value();
    };
    // A full table is refused before anything is asked: no entry is dropped
    // to make room.
    auto add = [this, readWheels, ask](bool speed) {
        AxisParameters& axes = m_model.Axes();
        const wxString caption = speed ? _("Jog Speeds") : _("Jog Step Sizes");
        if (JogTables::Count(speed ? axes.JogSpeed : axes.JogStep) >= JogTables::NumSlots) {
            wxMessageBox(_("The list holds five entries, the most it can hold.\nDelete one before adding another."),
                         caption, wxOK | wxICON_INFORMATION, this);
            return;
        }
        double value = 0;
        readWheels();
        if (!ask(speed ? _("Enter jog speed in mm/min") : _("Enter jog step in mm"), caption, value))
            return;
        const std::string refusal = ConfigLimits::Refusal(speed ? "JogSpeed" : "JogStep", caption.utf8_string(), value);
        const JogTables::Added added =
            !refusal.empty() ? JogTables::Added::Invalid
                             : (speed ? JogTables::AddSpeed(axes, value) : JogTables::AddStep(axes, value));
        if (added != JogTables::Added::Yes) {
            // A full table was turned away before the question and a value out of range has its
            // own text, so an empty `refusal` leaves the duplicate as the reason to give.
            wxMessageBox(refusal.empty() ? _("This value is already in the list.") : wxString::FromUTF8(refusal),
                         caption, wxOK | wxICON_INFORMATION, this);
            return;
        }
        FillJog();
        m_modified = true;
    };
    addSpeed->Bind(wxEVT_BUTTON, [add](wxCommandEvent&) { add(true); });
    addStep->Bind(wxEVT_BUTTON, [add](wxCommandEvent&) { add(false); });
    deleteSpeed->Bind(wxEVT_BUTTON, [this, readWheels](wxCommandEvent&) {
        readWheels();
        // No selected row gives -1, and "rapid" lies behind the entries, on an empty slot or past
        // the last one; RemoveSpeed refuses both. Otherwise the row is the slot number, because
        // the list shows the filled slots in order.
        if (JogTables::RemoveSpeed(m_model.Axes(), m_speedList->GetSelection())) {
            FillJog();
            m_modified = true;
        }
    });
    deleteStep->Bind(wxEVT_BUTTON, [this, readWheels](wxCommandEvent&) {
        readWheels();
        if (JogTables::RemoveStep(m_model.Axes(), m_stepList->GetSelection())) {
            FillJog();
            m_modified = true;
        }
    });
    m_speedList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateJogButtons(); });
    m_stepList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateJogButtons(); });
    m_includeRapid->Bind(wxEVT_CHECKBOX, [this, readWheels](wxCommandEvent&) {
        readWheels();
        // Levels set to rapid have to be resolved while the item still exists, which SetRapid does
        // by remembering them before it changes the flag. When the item goes, they fall back to
        // their own number.
        JogTables::SetRapid(m_model.Axes(), m_includeRapid->GetValue());
        FillJog();
        m_modified = true;
    });
    FillJog();
}

void ConfigDialog::FillJog()
{
    AxisParameters& p = m_model.Axes();
    // An empty text means no such item, as Items appends the rapid entry only if it gets one. The
    // same text goes to the speed list, the hot keys and the hand-wheel speeds, so the position
    // after the entries means rapid in all of them.
    const std::string rapid = p.JogRapid ? _("rapid").utf8_string() : std::string();
    SetItems(m_speedList, JogTables::Items(p.JogSpeed, _("mm/min").utf8_string(), rapid));
    SetItems(m_stepList, JogTables::Items(p.JogStep, _("mm").utf8_string(), _("continuous").utf8_string()));
    // Has to come before the selections below: a deleted speed can leave a hot key behind the end
    // of the list, and SetSelection needs a valid position or -1. The corrected positions are
    // written to the record itself.
    JogTables::OrderHotkeys(p);
    int* positions[] = {&p.JogFastLin, &p.JogSlowLin, &p.JogFastRot, &p.JogSlowRot};
    for (int k = 0; k < 4; ++k) {
        const std::string unit = k < 2 ? std::string("mm/min") : std::string(DegreeSign) + "/min";
        SetItems(m_hotkeys[k], JogTables::Items(p.JogSpeed, unit, rapid));
        m_hotkeys[k]->SetSelection(*positions[k]);
    }
    for (int k = 0; k < 8; ++k) {
        const HandwheelLevel& level = p.WheelLevels[k / 2];
        const bool speed = k % 2 == 0;
        const std::string unit = k < 4 ? "mm" : DegreeSign;
        SetItems(m_wheelCombos[k],
                 speed ? JogTables::Items(p.JogSpeed, unit + "/min", rapid) : JogTables::Items(p.JogStep, unit, ""));
        const int index = speed ? level.SpeedIndex : level.StepIndex;
        // A level either points to an item or holds a free number with index -1. Rapid, the
        // position after the entries, is accepted because GetCount includes it. An index beyond
        // the list shows the number as well.
        if (index >= 0 && index < static_cast<int>(m_wheelCombos[k]->GetCount()))
            m_wheelCombos[k]->SetSelection(index);
        else
            m_wheelCombos[k]->ChangeValue(Number(speed ? level.Speed : level.Step));
        // Taken back from the control, so it is exactly what an untouched box will return when
        // AcceptRanges compares the two.
        m_wheelShown[k] = m_wheelCombos[k]->GetValue();
    }
    UpdateJogButtons();
}

// Delete offers itself only for a chosen entry: "rapid" and "continuous" are
// no entries, and a refill leaves no row chosen.
void ConfigDialog::UpdateJogButtons()
{
    const AxisParameters& p = m_model.Axes();
    const auto entryChosen = [](const wxListBox* list, const double* table) {
        const int row = list->GetSelection();
        // Count gives the number of real entries, so the item after them is left out: with three
        // speeds and rapid on, rows 0 to 2 can be deleted and row 3 cannot.
        return row != wxNOT_FOUND && row < JogTables::Count(table);
    };
    m_deleteSpeed->Enable(entryChosen(m_speedList, p.JogSpeed));
    m_deleteStep->Enable(entryChosen(m_stepList, p.JogStep));
}

void ConfigDialog::BuildSpecial()
{
    GeneralSettings& g = m_model.General();
    AxisParameters& a = m_model.Axes();
    wxPanel* page = AddPage(_("Special"));
    // Two columns of groups: in one row they were wider than most screens,
    // and the last groups' fields were squeezed to nothing.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxBoxSizer* column = nullptr;
    // Has to be called before the first group, because `column` starts as nullptr and `group` adds
    // its box to it.
    const auto nextColumn = [&] {
        column = new wxBoxSizer(wxVERTICAL);
        row->Add(column);
    };
    // Rows of label, field and unit; a control without a unit fills the row up.
    auto group = [&](SpecialGroupId id, const wxString& title) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, page, title);
        auto* grid = new wxFlexGridSizer(3, 4, 8);
        box->Add(grid, wxSizerFlags().Border(wxALL, 4));
        column->Add(box, wxSizerFlags().Expand().Border(wxALL, 4));
        // Hands out the grid to fill and the list of controls that UpdateSpecialEnabling switches
        // with the machine kind. A control left out of that list needs a rule of its own, as the
        // drum X and Y positions and the torch voltages have.
        return std::make_pair(grid, &m_specialGroups[id]);
    };
    const auto unit = [page](wxSizer* grid, const wxString& text) { AddUnit(page, grid, text); };
    const auto fill = [](wxSizer* grid, int cells) {
        for (int k = 0; k < cells; ++k)
            grid->AddSpacer(1);
    };
    const wxString mm = _("mm"), degrees = WithDegrees(_("^0")), volts = _("V");
    nextColumn();
    auto [drumGrid, drum] = group(DrumGroup, _("Drum Engraving"));
    drum->push_back(AddNumber(page, drumGrid, _("Workpiece Diameter"), &g.DefaultRotDia, "DefaultRotDia"));
    unit(drumGrid, mm);
    const wxString projections[] = {_("X-axis is projected onto B-axis"), _("Y-axis is projected onto A-axis"),
                                    _("No turning Axis")};
    for (size_t k = 0; k < m_drumAxis.size(); ++k) {
        m_drumAxis[k] = new wxRadioButton(page, wxID_ANY, projections[k], wxDefaultPosition, wxDefaultSize,
                                          k == 0 ? wxRB_GROUP : 0);
        drumGrid->Add(m_drumAxis[k]);
        fill(drumGrid, 2);
        drum->push_back(m_drumAxis[k]);
        m_drumAxis[k]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
            UpdateProjection();
            OnModified();
        });
    }
    DrumAxisButton(a.DrumAxis)->SetValue(true);
    m_drumX = AddNumber(page, drumGrid, _("X-position of B-axis"), &a.DrumPos.x, "DrumPosX");
    unit(drumGrid, mm);
    m_drumY = AddNumber(page, drumGrid, _("Y-position of A-axis"), &a.DrumPos.y, "DrumPosY");
    unit(drumGrid, mm);
    // The two projected positions follow their projection (UpdateProjection).
    drum->push_back(AddNumber(page, drumGrid, _("Z-position of A-axis"), &a.DrumPos.z, "DrumPosZ"));
    unit(drumGrid, mm);
    drum->push_back(
        AddFlag(page, drumGrid, _("Position is calculated from current offset"), &a.AutoDrumPos, "AutoDrumPos"));
    fill(drumGrid, 2);

    auto [plasmaGrid, plasma] = group(PlasmaGroup, _("Plasma torch height control"));
    plasma->push_back(AddNumber(page, plasmaGrid, _("THC Voltage Divider 1/"), &g.ThcDivider, "ThcDivider"));
    fill(plasmaGrid, 1);
    plasma->push_back(AddNumber(page, plasmaGrid, _("THC Gain"), &g.ThcGain, "ThcGain"));
    unit(plasmaGrid, _("mm/Vs"));
    plasma->push_back(AddNumber(page, plasmaGrid, _("THC Deadband"), &g.ThcDeadband, "ThcDeadband"));
    unit(plasmaGrid, volts);
    plasma->push_back(AddNumber(page, plasmaGrid, _("Z Jog Speed"), &g.ThcJogSpeed, "ThcJogSpeed"));
    unit(plasmaGrid, _("mm/s"));
    plasma->push_back(AddIndexChoice(page, plasmaGrid, _("Auto volt activation"),
                                     {_("manually"), _("first cut"), _("always")}, &g.ThcAutoMode, "ThcAutoMode"));
    fill(plasmaGrid, 1);
    m_thcLimits =
        AddFlag(page, plasmaGrid, _("use min/max Voltage instead of ArcGood signal"), &g.ThcUseLimits, "ThcUseLimits");
    fill(plasmaGrid, 2);
    plasma->push_back(m_thcLimits);
    // Not pushed into `plasma`: the two voltage fields open only if the box above is set as well,
    // which UpdateSpecialEnabling checks separately. AcceptRanges compares them as a pair.
    m_thcVolts[0] = AddNumber(page, plasmaGrid, _("THC min. Voltage"), &g.ThcMinVolt, "ThcMinVolt");
    unit(plasmaGrid, volts);
    m_thcVolts[1] = AddNumber(page, plasmaGrid, _("THC max. Voltage"), &g.ThcMaxVolt, "ThcMaxVolt");
    unit(plasmaGrid, volts);
    m_thcLimits->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        UpdateSpecialEnabling();
        // Lets the handler bound by AddFlag run too, which reports the edit.
        event.Skip();
    });

    nextColumn();
    auto [knifeGrid, knife] = group(KnifeGroup, _("Tangential knife"));
    knife->push_back(AddNumber(page, knifeGrid, _("Max. continuous Angle"), &g.TanStopAngle, "TanStopAngle"));
    unit(knifeGrid, degrees);
    knife->push_back(AddNumber(page, knifeGrid, _("Retract if Angle >"), &g.TanSkipAngle, "TanSkipAngle"));
    unit(knifeGrid, degrees);
    // The two modes are named by what they do; a bare "on" would not tell which.
    m_tangentialMode = NewChoice(page, {_("automatic (2D only)"), _("custom control (3D)")});
    m_tangentialMode->SetSelection(g.TangentialMode ? 1 : 0);
    m_tangentialMode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnModified(); });
    AddLabelled(page, knifeGrid, _("Pierce and retract mode"), m_tangentialMode);
    fill(knifeGrid, 1);
    knife->push_back(m_tangentialMode);
    auto [foamGrid, foam] = group(FoamGroup, _("Foam cutter"));
    foam->push_back(AddNumber(page, foamGrid, _("Wire length"), &g.FoamWireLen, "FoamWireLen"));
    unit(foamGrid, mm);
    auto [laserGrid, laser] = group(LaserGroup, _("Laser"));
    laser->push_back(AddNumber(page, laserGrid, _("Laser power bias level"), &g.LaserBias, "LaserBias"));
    unit(laserGrid, "%");
    page->SetSizer(row);
    UpdateSpecialEnabling();
}

void ConfigDialog::UpdateSpecialEnabling()
{
    const int kind = m_model.Kind();
    // One entry per SpecialGroupId, in that order, since the loop below indexes it with the group
    // number. The first entry opens for two kinds and the second for three; the others belong to a
    // single kind each.
    const bool enabled[NumSpecialGroups] = {
        kind == MachineKinds::LaserEngraver || kind == MachineKinds::VoicecoilEngraver,
        kind == MachineKinds::MillingMachine || kind == MachineKinds::LaserEngraver ||
            kind == MachineKinds::PlasmaCutter,
        kind == MachineKinds::PlasmaCutter,
        kind == MachineKinds::KnifeCutter,
        kind == MachineKinds::FoamCutter,
    };
    for (int group = 0; group < NumSpecialGroups; ++group)
        for (wxWindow* w : m_specialGroups[static_cast<size_t>(group)])
            w->Enable(enabled[group]);
    for (wxTextCtrl* volt : m_thcVolts)
        volt->Enable(enabled[PlasmaGroup] && m_thcLimits->GetValue());
    // Comes last and decides on the X and Y drum positions, which the loop above does not touch
    // because they are in no group.
    UpdateProjection();
}

void ConfigDialog::UpdateProjection()
{
    const int kind = m_model.Kind();
    const bool drum = kind <= 1 || kind == MachineKinds::PlasmaCutter;
    // Each position field belongs to its projection; Z serves the A axis either way.
    m_drumX->Enable(drum && m_drumAxis[0]->GetValue());
    m_drumY->Enable(drum && m_drumAxis[1]->GetValue());
}

void ConfigDialog::BuildSafety()
{
    GeneralSettings& g = m_model.General();
    AxisParameters& a = m_model.Axes();
    wxPanel* page = AddPage(_("Safety"));
    // Two columns: the four groups in one row were wider than a 1024 screen.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    row->Add(left);
    row->Add(right);
    auto* stop = new wxStaticBoxSizer(wxVERTICAL, page, _("Program Stop"));
    m_safetyBoxes[0] = AddFlag(page, stop, _("Retract Z"), &g.RetractZ, "RetractZ");
    m_safetyBoxes[1] = AddFlag(page, stop, _("Spindle off"), &g.SpindleOff, "SpindleOff");
    m_safetyBoxes[2] = AddFlag(page, stop, _("Coolant off"), &g.CoolantOff, "CoolantOff");
    m_safetyBoxes[3] = AddFlag(page, stop, _("Enforce soft limits"), &g.EnforceSoftLimits, "EnforceSoftLimits");
    AddFlag(page, stop, _("Servos enabled permanently"), &g.EnablePermanent, "EnablePermanent");
    AddFlag(page, stop, _("lift Z after coordinate reset"), &g.SaveZReset, "SaveZReset");
    // Label, field, unit; Safe Z is in mm whatever unit the display shows.
    auto* grid = new wxFlexGridSizer(3, 4, 8);
    // Built by hand instead of with AddNumber: it is tracked and range-checked but not in
    // m_numbers, so ReadBack stores it with a line of its own. Without the two registrations
    // below, edits would be neither asked about on Cancel nor checked on Save.
    m_safeZ = new myTextCtrl(page, wxID_ANY, Number(a.SafeZLevel), wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
    AddLabelled(page, grid, _("Safe Z level"), m_safeZ);
    AddUnit(page, grid, _("mm"));
    m_trackedTexts.push_back(m_safeZ);
    CheckRange(m_safeZ, "SafeZLevel", _("Safe Z level"));
    AddNumber(page, grid, _("Holding brake delay"), &g.BrakeDelay, "BrakeDelay");
    AddUnit(page, grid, _("s"));
    stop->Add(grid, wxSizerFlags().Border(wxALL, 4));
    m_runFromRapid = new wxCheckBox(page, wxID_ANY, _("Run from here with rapid moves"));
    m_runFromRapid->SetValue(a.RunFromRapid);
    stop->Add(m_runFromRapid);
    left->Add(stop, wxSizerFlags().Expand().Border(wxALL, 4));

    auto* homing = new wxStaticBoxSizer(wxVERTICAL, page, _("Homing"));
    const wxString warn[] = {_("Warn if no homing performed at power up only"),
                             _("Warn each time when homing status unclear"), _("Don't care (NOT recommended)"),
                             _("Enforce homing at power up")};
    for (int k = 0; k < 4; ++k) {
        m_warnHome[k] =
            new wxRadioButton(page, wxID_ANY, warn[k], wxDefaultPosition, wxDefaultSize, k == 0 ? wxRB_GROUP : 0);
        homing->Add(m_warnHome[k], wxSizerFlags().Border(wxALL, 2));
        m_warnHome[k]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnModified(); });
    }
    // WarnHomeButton turns the stored mode into a button position. ReadBack stores the position of
    // the button that is set, so the order of the texts above must not change.
    m_warnHome[ConfigModel::WarnHomeButton(g.WarnHomeMode)]->SetValue(true);
    m_homeAfterStop = new wxCheckBox(page, wxID_ANY, _("New Homing after E-stop required"));
    m_homeMoving = new wxRadioButton(page, wxID_ANY, _("only if E-stop has been triggered while moving"),
                                     wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_homeAlways = new wxRadioButton(page, wxID_ANY, _("always when E-stop has been triggered"));
    homing->Add(m_homeAfterStop, wxSizerFlags().Border(wxALL, 2));
    homing->Add(m_homeMoving, wxSizerFlags().Border(wxLEFT, 20));
    homing->Add(m_homeAlways, wxSizerFlags().Border(wxLEFT, 20));
    // One number holds the box and both buttons: 0 is off, 1 only while moving, 2 always. With 0
    // stored, the first button is still set, though disabled, so ticking the box and saving gives
    // 1.
    m_homeAfterStop->SetValue(g.HomeAfterStop != 0);
    (g.HomeAfterStop > 1 ? m_homeAlways : m_homeMoving)->SetValue(true);
    m_homeMoving->Enable(g.HomeAfterStop != 0);
    m_homeAlways->Enable(g.HomeAfterStop != 0);
    m_homeAfterStop->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_homeMoving->Enable(m_homeAfterStop->GetValue());
        m_homeAlways->Enable(m_homeAfterStop->GetValue());
        OnModified();
    });
    right->Add(homing, wxSizerFlags().Expand().Border(wxALL, 4));

    auto* signals = new wxStaticBoxSizer(wxVERTICAL, page, _("Safety Signals"));
    m_redundant[0] =
        new wxRadioButton(page, wxID_ANY, _("no Safety Circuit"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_redundant[1] = new wxRadioButton(page, wxID_ANY, _("redundant Safety Circuit"));
    for (wxRadioButton* b : m_redundant) {
        signals->Add(b, wxSizerFlags().Border(wxALL, 2));
        b->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnModified(); });
    }
    // Only a stored 1 means redundant; any other number shows "no Safety Circuit" and is read back
    // as 0.
    m_redundant[g.RedundantCircuit == 1 ? 1 : 0]->SetValue(true);
    left->Add(signals, wxSizerFlags().Expand().Border(wxALL, 4));
    BuildDoorMode(page, right);
    page->SetSizer(row);
}

void ConfigDialog::BuildDoorMode(wxWindow* page, wxSizer* sizer)
{
    GeneralSettings& g = m_model.General();
    auto* door = new wxStaticBoxSizer(wxVERTICAL, page, _("Safety Door"));
    const wxString modes[] = {_("no Safety Door"), _("temporary Feed Hold when Door open, auto resume"),
                              _("Stop Program/Motion when door is opened"),
                              _("Stop Program/Motion, but allow slow Jogging")};
    for (size_t k = 0; k < m_doorMode.size(); ++k) {
        m_doorMode[k] =
            new wxRadioButton(page, wxID_ANY, modes[k], wxDefaultPosition, wxDefaultSize, k == 0 ? wxRB_GROUP : 0);
        door->Add(m_doorMode[k], wxSizerFlags().Border(wxALL, 2));
        // Picking the slow-jogging mode without a speed above 0 fills in the default, so the mode
        // starts with a usable value. The field is created after these buttons but before any
        // click, so the handler may use it.
        m_doorMode[k]->Bind(wxEVT_RADIOBUTTON, [this, k](wxCommandEvent&) {
            if (k == 3 && ReadNumber(m_reducedSpeed) <= 0)
                m_reducedSpeed->SetValue(Number(ConfigModel::kDoorJogSpeed));
            m_reducedSpeed->Enable(k == 3);
            OnModified();
        });
    }
    // Feed hold with automatic resume is shown when stored but cannot be chosen here.
    m_doorMode[1]->Disable();
    auto* speed = new wxFlexGridSizer(3, 4, 8);
    m_reducedSpeed = AddNumber(page, speed, _("reduce Speed to"), &g.ReducedSpeed, "ReducedSpeed");
    AddUnit(page, speed, _("mm/min"));
    door->Add(speed, wxSizerFlags().Border(wxLEFT, 20));
    const int mode = ConfigModel::DoorModeButton(g.SafetyDoorMode);
    m_doorMode[static_cast<size_t>(mode)]->SetValue(true);
    m_reducedSpeed->Enable(mode == 3);
    sizer->Add(door, wxSizerFlags().Expand().Border(wxALL, 4));
}

void ConfigDialog::BuildVariables()
{
    wxPanel* page = AddPage(_("Variables"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* macro = new wxStaticBoxSizer(wxVERTICAL, page, _("Macro Parameters"));
    m_variableList = new wxListCtrl(page, wxID_ANY, wxDefaultPosition, ConvertDialogToPixels(wxSize(250, 120)),
                                    wxLC_REPORT | wxLC_SINGLE_SEL);
    m_variableList->AppendColumn(_("Parameter"), wxLIST_FORMAT_LEFT, ConvertDialogToPixels(wxSize(40, 0)).x);
    m_variableList->AppendColumn(_("Description"), wxLIST_FORMAT_LEFT, ConvertDialogToPixels(wxSize(170, 0)).x);
    m_variableList->AppendColumn(_("Value"), wxLIST_FORMAT_LEFT, ConvertDialogToPixels(wxSize(35, 0)).x);
    macro->Add(m_variableList, wxSizerFlags(1).Expand());
    auto* edit = new wxFlexGridSizer(2, 4, 8);
    m_variableDescription = new wxStaticText(page, wxID_ANY, "");
    // It shows each description in turn: room for the longest, or the field beside it covers the text.
    int widest = 0;
    // Measured with the control's own font in the current language. Outside the macro range
    // Description gives only "-", so these 32 texts decide the width.
    for (int n = VariableList::FirstMacro; n < VariableList::EndMacro; ++n)
        widest =
            std::max(widest, m_variableDescription->GetTextExtent(wxGetTranslation(VariableList::Description(n))).x);
    m_variableDescription->SetMinSize(wxSize(widest, -1));
    // Enter stays on this page: it hands the focus back to the list, never to the dialog's Save.
    m_variableField =
        new myTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_RIGHT | wxTE_PROCESS_ENTER);
    m_variableField->Disable();
    edit->Add(m_variableDescription, wxSizerFlags().CenterVertical());
    edit->Add(m_variableField);
    m_showAll = new wxCheckBox(page, wxID_ANY, _("Show all Variables"));
    m_showAll->SetValue(m_model.Variables().ShowsAll());
    edit->Add(m_showAll);
    macro->Add(edit, wxSizerFlags().Border(wxTOP, 4));
    row->Add(macro, wxSizerFlags(1).Expand().Border(wxALL, 4));

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* keepout = new wxStaticBoxSizer(wxVERTICAL, page, _("ATC Keepout Area"));
    m_keepoutActive = new wxCheckBox(page, wxID_ANY, _("activate Keepout Area"));
    keepout->Add(m_keepoutActive);
    auto* faces = new wxFlexGridSizer(3, 4, 8);
    // In the order of KeepoutArea::Face, lower before upper for each axis. The loop uses the
    // position as the face number for the model, so a swapped label would edit the wrong face.
    const wxString faceLabels[] = {_("lower Limit X"), _("upper Limit X"), _("lower Limit Y"),
                                   _("upper Limit Y"), _("lower Limit Z"), _("upperLimit Z")};
    for (int face = 0; face < KeepoutArea::NumFaces; ++face) {
        m_keepoutBoxes[face] = new wxCheckBox(page, wxID_ANY, faceLabels[face]);
        m_keepoutFields[face] = new myTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
        m_keepoutLabels[face] = faceLabels[face];
        faces->Add(m_keepoutBoxes[face], wxSizerFlags().CenterVertical());
        faces->Add(m_keepoutFields[face]);
        faces->Add(new wxStaticText(page, wxID_ANY, _("mm")), wxSizerFlags().CenterVertical());
        m_keepoutBoxes[face]->Bind(wxEVT_CHECKBOX, [this, face](wxCommandEvent&) {
            // The model decides what text the face shows now: its travel limit when the box is
            // cleared, or the remembered value when it is set again. ShowKeepout brings that text
            // and the enabled state back to the page.
            m_model.Keepout().SetExplicit(face, m_keepoutBoxes[face]->GetValue());
            ShowKeepout();
            m_modified = true;
        });
        m_keepoutFields[face]->Bind(wxEVT_TEXT, [this, face](wxCommandEvent&) {
            m_model.Keepout().SetText(face, m_keepoutFields[face]->GetValue().utf8_string());
        });
    }
    keepout->Add(faces, wxSizerFlags().Border(wxTOP, 4));
    right->Add(keepout, wxSizerFlags().Border(wxALL, 4));
    auto* options = new wxStaticBoxSizer(wxVERTICAL, page, _("Options"));
    m_startup[0] = new wxRadioButton(page, wxID_ANY, _("Execute Startup macro only once"), wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    m_startup[1] = new wxRadioButton(page, wxID_ANY, _("Execute each time EStop is released"));
    for (wxRadioButton* b : m_startup) {
        options->Add(b, wxSizerFlags().Border(wxALL, 2));
        b->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnModified(); });
    }
    m_startup[m_model.General().StartupOnEsRel ? 1 : 0]->SetValue(true);
    right->Add(options, wxSizerFlags().Expand().Border(wxALL, 4));
    row->Add(right);
    page->SetSizer(row);

    m_keepoutActive->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        // A refused activation has already changed the model: the faces of each inverted axis
        // follow their limits again and the area stays off. ShowKeepout therefore runs before the
        // message and also clears the box just ticked.
        if (!m_model.Keepout().SetActive(m_keepoutActive->GetValue())) {
            ShowKeepout();
            wxMessageBox(_("Keepout area minimum must be less than maximum\nvalues. Please enter valid limits and "
                           "try again."),
                         _("ATC Keepout Area"), wxOK, this);
        }
        m_modified = true;
    });
    m_variableList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
        VariableList& v = m_model.Variables();
        // Select turns a row outside the shown range into -1, which the next test catches.
        v.Select(static_cast<int>(event.GetIndex()));
        if (v.SelectedRow() < 0)
            return;
        const int n = v.VariableOfRow(v.SelectedRow());
        m_variableField->Enable();
        // Shown only: the value changes when the operator types.
        m_variableField->ChangeValue(wxString::FromUTF8(v.IsTyped(n) ? v.TypedText(n) : v.ValueText(n)));
        m_variableDescription->SetLabel(wxGetTranslation(VariableList::Description(n)));
    });
    m_variableList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) {
        m_model.Variables().Select(-1);
        m_variableField->ChangeValue("");
        m_variableField->Disable();
        m_variableDescription->SetLabel("");
    });
    m_variableField->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        VariableList& v = m_model.Variables();
        // Type refuses text while no row is selected, so a stray event can mark neither a variable
        // as typed nor the dialog as modified. Selecting a row fills the field without an event
        // and does not get here.
        if (!v.Type(m_variableField->GetValue().utf8_string()))
            return;
        const int selected = v.SelectedRow();
        // The list shows the number that was read, not the text: input without a number appears
        // there as 0, while the field keeps what was typed for FirstRefused to judge.
        m_variableList->SetItem(selected, 2, wxString::FromUTF8(v.ValueText(v.VariableOfRow(selected))));
        m_modified = true;
    });
    m_variableField->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        // The row stays selected; the arrow keys go on from it.
        if (m_model.Variables().SelectedRow() >= 0)
            m_variableList->SetFocus();
    });
    m_showAll->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        // Also drops the selected row in the model; FillVariables then empties and disables the
        // field to match.
        m_model.Variables().ShowAll(m_showAll->GetValue());
        FillVariables();
    });
    FillVariables();
    m_keepoutActive->SetValue(m_model.Keepout().IsActive());
    ShowKeepout();
    // Noted after ShowKeepout has filled the fields, as these texts are what AcceptVariablesPage
    // regards as untouched.
    for (int face = 0; face < KeepoutArea::NumFaces; ++face)
        m_keepoutShown[face] = m_keepoutFields[face]->GetValue();
}

void ConfigDialog::FillVariables()
{
    const VariableList& v = m_model.Variables();
    // Replaces 900 rows when all variables are shown (#100 to #999) and 32 in the macro range.
    // Freeze holds back repainting until Thaw, so the two calls must stay paired.
    m_variableList->Freeze();
    m_variableList->DeleteAllItems();
    for (int row = 0; row < v.RowCount(); ++row) {
        const int n = v.VariableOfRow(row);
        const long item = m_variableList->InsertItem(row, wxString::Format("#%d", n));
        m_variableList->SetItem(item, 1, wxGetTranslation(VariableList::Description(n)));
        m_variableList->SetItem(item, 2, wxString::FromUTF8(v.ValueText(n)));
    }
    m_variableList->Thaw();
    m_variableField->ChangeValue("");
    m_variableField->Disable();
}

void ConfigDialog::ShowKeepout()
{
    const KeepoutArea& area = m_model.Keepout();
    // SetValue and ChangeValue send no events, so the handlers that call this method are not
    // started again. Boxes, enabled state and texts all come from the model, including what
    // SetActive or SetExplicit just changed there.
    m_keepoutActive->SetValue(area.IsActive());
    for (int face = 0; face < KeepoutArea::NumFaces; ++face) {
        m_keepoutBoxes[face]->SetValue(area.IsExplicit(face));
        m_keepoutFields[face]->Enable(area.IsExplicit(face));
        m_keepoutFields[face]->ChangeValue(wxString::FromUTF8(area.Text(face)));
    }
}

void ConfigDialog::BuildMaintenance()
{
    GeneralSettings& g = m_model.General();
    wxPanel* page = AddPage(_("Maintenance"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    // A set box keeps its interval, a cleared one switches it off (0); Enter
    // in a field sets the box by the value typed.
    auto addRow = [&](const wxString& label, double* value, const char* key) {
        auto* box = new wxCheckBox(page, wxID_ANY, label);
        auto* field = new myTextCtrl(page, wxID_ANY, Number(*value), wxDefaultPosition, wxDefaultSize,
                                     wxTE_RIGHT | wxTE_PROCESS_ENTER);
        box->SetValue(*value > 0);
        grid->Add(box, wxSizerFlags().CenterVertical());
        grid->Add(field);
        box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnModified(); });
        field->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnModified(); });
        field->Bind(wxEVT_TEXT_ENTER, [this, box, field](wxCommandEvent&) {
            box->SetValue(ReadNumber(field) > 0);
            OnModified();
        });
        CheckRange(field, key, label);
        // Kept apart from m_numbers because the stored value depends on the box too: an interval
        // of 50 with the box cleared is stored as 0, not 50.
        m_maintenance.push_back({box, field, value});
    };
    addRow(_("operating hours"), &g.MaintOpHours, "MaintOpHours");
    addRow(_("total elapsed time (days)"), &g.MaintTotDays, "MaintTotDays");
    addRow(_("Lubrication after operating minutes"), &g.LubeOpMins, "LubeOpMins");
    addRow(_("Lubrication after total minutes"), &g.LubeTotMins, "LubeTotMins");
    addRow(_("Lubrication after distance (m)"), &g.LubeDistM, "LubeDistM");
    column->Add(grid, wxSizerFlags().Border(wxALL, 8));
    auto* pulse = new wxFlexGridSizer(2, 4, 8);
    AddNumber(page, pulse, _("Lubrication pulse (s)"), &g.LubePulsSecs, "LubePulsSecs");
    column->Add(pulse, wxSizerFlags().Border(wxALL, 8));
    // The box decides whether the reminder has a file to show.
    m_pdfBox = new wxCheckBox(page, wxID_ANY, _("Display PDF file"));
    // No flag is stored for this box. It is derived from the file name, and ReadBack stores an
    // empty name when it is cleared.
    m_pdfBox->SetValue(!g.MaintPdfName.empty());
    m_pdfBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnModified(); });
    m_pdfName = new myTextCtrl(page, wxID_ANY, wxString::FromUTF8(g.MaintPdfName), wxDefaultPosition, wxDefaultSize,
                               wxTE_PROCESS_ENTER);
    m_pdfName->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnModified(); });
    m_pdfName->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        m_pdfBox->SetValue(!m_pdfName->IsEmpty());
        OnModified();
    });
    column->Add(m_pdfBox, wxSizerFlags().Border(wxALL, 4));
    column->Add(m_pdfName, wxSizerFlags().Expand().Border(wxALL, 4));
    page->SetSizer(column);

    // Everything shown: the pages that depend on the assignment can fill now.
    ShowAssignment();
}

void ConfigDialog::ReadBack()
{
    // The axis fields are not in the lists below, so the shown axis is stored here; the others
    // were stored when the operator left them.
    CheckAxis();
    GeneralSettings& g = m_model.General();
    AxisParameters& a = m_model.Axes();
    // Compared with the shown text, not the stored one: a translated shipped description differs
    // from its English original even if nobody touched it, and copying it would replace the
    // original by a translation.
    if (m_description->GetValue() != ShownDescription(g.MachineDescr))
        g.MachineDescr = m_description->GetValue().utf8_string();
    g.DisplayInch = m_displayInch->GetSelection() > 0;
    g.WatchFileMode = m_watchMode->GetSelection();
    g.WatchFileDir = m_watchFolder->GetValue().utf8_string();
    for (const NumberField& n : m_numbers)
        *n.value = ReadNumber(n.field);
    for (const FlagBox& f : m_flags)
        *f.value = f.box->GetValue();
    for (const IndexChoice& c : m_indexChoices)
        *c.value = c.choice->GetSelection();
    a.HomingOrder = m_homingOrder->GetSelection();
    a.GantryHomeMode = m_gantryHoming->GetSelection() > 0;
    a.BacklashEna = m_backlash->GetSelection();
    g.TreatWasZ = m_treatW->GetSelection() > 0;
    g.TangentialMode = m_tangentialMode->GetSelection() > 0;

    for (int k = 0; k < 8; ++k) {
        HandwheelLevel& level = a.WheelLevels[k / 2];
        JogTables::ReadComboValue(m_wheelCombos[k]->GetSelection(), m_wheelCombos[k]->GetValue().utf8_string(),
                                  k % 2 == 0 ? level.SpeedIndex : level.StepIndex,
                                  k % 2 == 0 ? level.Speed : level.Step);
    }
    a.WheelAccFactor = 5.0 * m_wheelAcc->GetValue();
    a.WheelFilterTime = 10 * m_wheelFilter->GetValue();
    a.WheelVelMode = m_wheelVelocityMode->GetValue();

    a.SafeZLevel = ReadNumber(m_safeZ);
    // The reverse of DrumAxisButton: the first button gives 1, the second 0, neither -1.
    a.DrumAxis = m_drumAxis[0]->GetValue() ? 1 : m_drumAxis[1]->GetValue() ? 0 : -1;
    a.RunFromRapid = m_runFromRapid->GetValue();
    for (int k = 0; k < 4; ++k)
        if (m_warnHome[k]->GetValue())
            g.WarnHomeMode = k;
    // With the box cleared the result is 0 whatever button is set below it. With it set, "always"
    // gives 2 and otherwise 1, matching how BuildSafety reads the number.
    g.HomeAfterStop = m_homeAfterStop->GetValue() ? (m_homeAlways->GetValue() ? 2 : 1) : 0;
    g.RedundantCircuit = m_redundant[1]->GetValue() ? 1 : 0;
    for (size_t k = 0; k < m_doorMode.size(); ++k)
        if (m_doorMode[k]->GetValue())
            g.SafetyDoorMode = static_cast<int32_t>(k);
    if (m_language->GetSelection() != wxNOT_FOUND)
        g.Language = m_language->GetStringSelection().utf8_string();
    g.StartupOnEsRel = m_startup[1]->GetValue();
    for (int face = 0; face < KeepoutArea::NumFaces; ++face)
        m_model.Keepout().SetText(face, m_keepoutFields[face]->GetValue().utf8_string());

    for (const MaintenanceRow& r : m_maintenance)
        *r.value = r.box->GetValue() ? ReadNumber(r.field) : 0.0;
    g.MaintPdfName = m_pdfBox->GetValue() ? m_pdfName->GetValue().utf8_string() : std::string();
}

bool ConfigDialog::CollectModified()
{
    // Stores the shown axis as a side effect and transfers the edit marks of its fields to
    // m_modified, since those fields are not in m_trackedTexts. It can therefore also bring up the
    // axis questions.
    CheckAxis();
    for (wxTextCtrl* field : m_trackedTexts)
        if (field->IsModified())
            m_modified = true;
    return m_modified;
}

bool ConfigDialog::AskDiscard()
{
    if (!CollectModified())
        return true;
    if (wxMessageBox(_("Configuration was modified\nAre you sure you want to discard the changes?"),
                     _("Save Configuration"), wxYES_NO, this) != wxYES)
        return false;
    m_modified = false;
    return true;
}

void ConfigDialog::ShowConflict(const AxisConflict& conflict)
{
    // The key links the saver's report with the page: one table gives the label, the unit and, by
    // its position, the field number. The seven keys the saver checks are all in it.
    const auto info = std::find_if(std::begin(kAxisFields), std::end(kAxisFields),
                                   [&](const AxisFieldInfo& i) { return conflict.key == i.key; });
    if (info == std::end(kAxisFields))
        return;
    // The record holds what was typed on every axis: showing another one
    // loses no edit.
    if (conflict.channel != m_shownChannel)
        for (unsigned i = 0; i < m_axisSelector->GetCount(); ++i) {
            const int name = MachineKinds::NthBitPosition(m_model.AxisSelectorMask(), static_cast<int>(i) + 1);
            if (name > 0 && m_model.Mapping().GetChannelOfName(name) == conflict.channel) {
                // Selecting from code sends no event, so ShowAxis is called directly. No CheckAxis
                // is needed before it, as ReadBack has just stored the page.
                m_axisSelector->SetSelection(static_cast<int>(i));
                ShowAxis();
                break;
            }
        }
    wxTextCtrl* field = m_axisFields[static_cast<size_t>(info - std::begin(kAxisFields))];
    ShowPageOf(m_notebook, field);
    field->SetFocus();

    // The conflict holds velocities per second like the records, but the message must speak the
    // unit on the page. A bound of 10 mm/s appears as 600 under mm/min, while positions and
    // accelerations keep the factor 1.
    const double factor = info->unit == AxisFieldInfo::Velocity ? m_velocityFactor : 1;
    const wxString label = m_axisSelector->GetStringSelection() + " " + wxGetTranslation(info->label);
    const std::string key = conflict.key;
    // Explains the bound for the values that derive from another one. Resolution and the two
    // velocities get no reason, and BoundRefusal then leaves out the brackets.
    const wxString why = key == "WorkAcceler"    ? _("the max. Velocity must be reached within one second")
                         : key == "StopAcceler"  ? _("not below the work Acceleration")
                         : key == "MaxPosition"  ? _("not below the min. Position")
                         : key == "HomePosition" ? _("between min. Position and max. Position")
                                                 : wxString();
    wxMessageBox(BoundRefusal(label, conflict.typed * factor, conflict.bound * factor, why) + "\n" +
                     _("Please correct the value; nothing was saved."),
                 _("Save Configuration"), wxOK | wxICON_ERROR, this);
}

bool ConfigDialog::SaveSettings(ConfigSaver& saver)
{
    ReadBack();
    const ConfigSaver::Result result = saver.Save(m_model);
    // Conflicts also come back with `saved` false, so they are tested first: they can be shown at
    // a field, whereas the message further down only gives the reason as text.
    if (!result.conflicts.empty()) {
        // One conflict at a time. For each axis the saver lists a value after those it derives
        // from, so correcting the first may settle the following ones.
        ShowConflict(result.conflicts.front());
        return false;
    }
    if (!result.saved) {
        // Nothing was published and the files are as they were; the edits,
        // I/O included, stay in the open dialog for another try.
        wxMessageBox(wxString::Format(_("The configuration was not saved:\n%s\nYour changes are still in the "
                                        "dialog: correct the problem and save again, or cancel."),
                                      wxGetTranslation(wxString::FromUTF8(result.reason))),
                     _("Save Configuration"), wxOK | wxICON_ERROR, this);
        return false;
    }
    m_modified = false;
    // Both are taken before Publish, so they describe the edits being saved. An unbound page
    // counts as edited for the notice about signals that were not stored, but not as changed for
    // the backup advice.
    const bool ioEdited = !m_ioPage->IsBound() || m_ioPage->HasChanges();
    const bool ioChanged = m_ioPage->IsBound() && m_ioPage->HasChanges();
    // Reached only once the files and records are stored: a failed save returns above and leaves
    // the I/O edits in the page.
    m_ioPage->Publish();
    if (m_languageChanged)
        wxMessageBox(_("The language has been changed. However, text in\nopen windows won't be updated until the "
                       "next\nrestart of the software."),
                     _("Language selection"), wxOK, this);
    // mappingFromFile is true when the old signal records were kept, either because the writer did
    // not write the live mapping or because the saver had no writer. The notice appears only if
    // there were I/O edits to lose or the page was not bound.
    if (result.mappingFromFile && ioEdited)
        wxMessageBox(_("Without hardware the I/O mapping file keeps its previous signals:\nI/O changes were not "
                       "stored."),
                     _("Save Configuration"), wxOK, this);
    // A save that changes nothing stored needs no backup advice.
    if (result.changed || ioChanged)
        ShowDontAnoyMsgBox(_("After changing the machine parameters it's strongly\nrecommended to make a backup of the "
                             "settings:\nMenu -> File -> Export settings\nIf you have problems, please read the "
                             "manual:\nMenu -> Help -> User manual"),
                           _("Important"), kBackupAdviceId, wxOK, this);
    // "Don't show again" sticks only once a full backup has been made.
    if (!m_gui.fullBackupDone && m_gui.GetDontAnoyFlag(kBackupAdviceId))
        m_gui.SetDontAnoyFlag(kBackupAdviceId, false);
    return true;
}

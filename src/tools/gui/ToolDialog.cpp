/*
 * Edits one tool record through a form object and the controls laid out for its tool class. The
 * constructor builds the controls and then fills them from m_form. While the dialog is open,
 * changes of type, fields and colour go to m_form at once, so the automatic name can follow them.
 * The other controls are read only when GetTool merges texts and numbers into a record. Code
 * writes texts with ChangeValue, which sends no text event, so the text handlers react to the
 * operator alone.
 */
#include "tools/gui/ToolDialog.h"

#include "parameters/GeneralSettings.h"
#include "tools/ToolFieldTexts.h"
#include "tools/ToolListRow.h"
#include "tools/gui/ToolColourPicker.h"
#include "tools/gui/ToolTypeIcons.h"
#include "tools/gui/ToolTypeList.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

// The form's strings are UTF-8, so both directions name the encoding instead of leaving it to the
// locale.
wxString U8(const std::string& s)
{
    return wxString::FromUTF8(s);
}

std::string Text(const wxTextCtrl* c)
{
    return c->GetValue().ToStdString(wxConvUTF8);
}

// One line of the cutting parameters. The label and tip are only marked for translation here;
// BuildControls translates them when the dialog is made, with the language then in use.
struct CuttingRow {
    const char* label;
    const char* tip;
    const char* unit;
};

// In the order of ToolDataForm's cutting texts.
const CuttingRow kCutting[ToolDataForm::NumCuttingParams] = {
    {wxTRANSLATE("ae-mill"), wxTRANSLATE("Cutting width during milling"), "mm"},
    {wxTRANSLATE("ap-Drill"), wxTRANSLATE("Cutting depth of the tool during drilling (peck depth)"), "mm"},
    {wxTRANSLATE("ap-mill"), wxTRANSLATE("Cutting depth of the tool during milling"), "mm"},
    {wxTRANSLATE("feed xy"), wxTRANSLATE("Feed rate during milling"), "mm/min"},
    {wxTRANSLATE("feed z"), wxTRANSLATE("Feed rate during drilling"), "mm/min"},
    {wxTRANSLATE("angle z"), wxTRANSLATE("Tool immersion angle (ramp)"), "°"},
    {wxTRANSLATE("Safe-Z"), wxTRANSLATE("Safe Z above material"), "mm"},
};

} // namespace

// The machine type is turned into the tool class once, here. Labels, units and the choice of text
// fields follow from it, so a later change of the setting does not reach an open dialog. The
// picker is kept as a plain pointer: it may be null, and otherwise must outlive the dialog.
ToolDialog::ToolDialog(wxWindow* parent, const ToolRecord& tool, const ToolColourPicker* picker)
    : BaseDialog(parent, wxID_ANY, _("Tool Data"), NoWindowId, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
      m_form(tool, ToolFieldTexts::ToolClass(TheGeneralSettings()->MachineType)), m_picker(picker)
{
    // Fill writes into the controls, so they have to exist first.
    BuildControls();
    Fill();
}

ToolDialog::~ToolDialog()
{
    // The base class deletes the list after m_images is gone, so the borrowed images are taken
    // away beforehand.
    if (m_typeList)
        m_typeList->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

// Makes a right-aligned field without a validator; the callers add the range that fits.
wxTextCtrl* ToolDialog::NumberField(wxWindow* parent, const wxString& name)
{
    return new myTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                          wxDefaultValidator, name);
}

void ToolDialog::BuildControls()
{
    const int toolClass = m_form.ToolClass();
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    // Left: type, name, number, place.
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* typeBox = new wxStaticBoxSizer(wxVERTICAL, panel, _("Tool Type"));
    m_typeList = new ToolTypeList(typeBox->GetStaticBox(), wxID_ANY, wxDefaultPosition,
                                  panel->ConvertDialogToPixels(wxSize(100, 150)));
    m_images.reset(CreateToolTypeImageList());
    m_typeList->SetImageList(m_images.get(), wxIMAGE_LIST_SMALL);
    const wxSize least = panel->ConvertDialogToPixels(wxSize(100, 110));
    // The list keeps its own minimum width when that is larger than 100 dialog units.
    m_typeList->SetMinSize(wxSize(std::max(least.x, m_typeList->GetMinSize().x), least.y));
    // The maximum width is never below the minimum, which would make the limits contradict each
    // other: with a minimum of 500 pixels and 200 dialog units worth 400, it is 500. The -1 leaves
    // the height unlimited.
    m_typeList->SetMaxSize(
        wxSize(std::max(m_typeList->GetMinSize().x, panel->ConvertDialogToPixels(wxSize(200, 0)).x), -1));
    typeBox->Add(m_typeList, wxSizerFlags(1).Expand().Border(wxALL, 5));
    left->Add(typeBox, wxSizerFlags(1).Expand().Border(wxALL, 5));
    auto* ident = new wxFlexGridSizer(2, 5, 5);
    ident->AddGrowableCol(1);
    m_name = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "toolName");
    m_automatic = new wxCheckBox(panel, wxID_ANY, _("automatic"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "automatic");
    m_number = NumberField(panel, "toolNumber");
    m_place = NumberField(panel, "toolPlace");
    ident->Add(new wxStaticText(panel, wxID_ANY, _("Name")), wxSizerFlags().CenterVertical());
    ident->Add(m_name, wxSizerFlags().Expand());
    // Fills the label column, so that the check box lands under the name field.
    ident->AddSpacer(0);
    ident->Add(m_automatic);
    ident->Add(new wxStaticText(panel, wxID_ANY, _("Number")), wxSizerFlags().CenterVertical());
    ident->Add(m_number, wxSizerFlags().Expand());
    ident->Add(new wxStaticText(panel, wxID_ANY, _("Place")), wxSizerFlags().CenterVertical());
    ident->Add(m_place, wxSizerFlags().Expand());
    left->Add(ident, wxSizerFlags().Expand().Border(wxALL, 5));
    columns->Add(left, wxSizerFlags(1).Expand());

    // Middle: the ten fields of the tool class and the path colour.
    auto* propBox = new wxStaticBoxSizer(wxVERTICAL, panel, _("Tool properties"));
    // Controls inside a static box sizer are made children of the box itself, not of the panel
    // behind it.
    wxWindow* propParent = propBox->GetStaticBox();
    auto* props = new wxFlexGridSizer(3, 3, 5);
    props->AddGrowableCol(1);
    for (int f = 0; f < ToolDataForm::NumFields; ++f) {
        m_fieldLabels[f] = new wxStaticText(propParent, wxID_ANY, U8(ToolFieldTexts::Label(toolClass, f)),
                                            wxDefaultPosition, wxDefaultSize, 0, wxString::Format("fieldLabel%d", f));
        // A text field is left-aligned and gets no number validator below, since it holds words
        // such as the material.
        m_fields[f] = m_form.IsTextField(f)
                          ? new myTextCtrl(propParent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                           wxDefaultValidator, wxString::Format("toolField%d", f))
                          : NumberField(propParent, wxString::Format("toolField%d", f));
        m_fieldUnits[f] = new wxStaticText(propParent, wxID_ANY, U8(ToolFieldTexts::Unit(toolClass, f)),
                                           wxDefaultPosition, wxDefaultSize, 0, wxString::Format("fieldUnit%d", f));
        if (!m_form.IsTextField(f))
            SetFloatValidator(m_fields[f], m_form.FieldRange(f).min, m_form.FieldRange(f).max, nullptr);
        // The index is captured by value because the handler outlives the loop. Fill runs after
        // this binding, but its ChangeValue calls do not trigger it.
        m_fields[f]->Bind(wxEVT_TEXT, [this, f](wxCommandEvent&) { OnFieldText(f); });
        props->Add(m_fieldLabels[f], wxSizerFlags().CenterVertical());
        props->Add(m_fields[f], wxSizerFlags().Expand());
        props->Add(m_fieldUnits[f], wxSizerFlags().CenterVertical());
    }
    m_colour = new wxButton(propParent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "pathColour");
    props->Add(new wxStaticText(propParent, wxID_ANY, _("Path color")), wxSizerFlags().CenterVertical());
    props->Add(m_colour, wxSizerFlags().Expand());
    // Completes the row of three cells; the colour has no unit.
    props->AddSpacer(0);
    propBox->Add(props, wxSizerFlags(1).Expand().Border(wxALL, 5));
    columns->Add(propBox, wxSizerFlags(1).Expand().Border(wxALL, 5));

    // Right: offsets, axis, spindle, orientation and cutting parameters.
    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* advBox = new wxStaticBoxSizer(wxVERTICAL, panel, _("Advanced options"));
    wxWindow* advParent = advBox->GetStaticBox();
    auto* adv = new wxFlexGridSizer(3, 3, 5);
    adv->AddGrowableCol(1);
    const char* const offsetNames[] = {"offsetX", "offsetY", "offsetZ"};
    const wxString offsetLabels[] = {_("Offset X"), _("Offset Y"), _("Offset Z")};
    // The index is the same for control, window name and label, so both arrays need an entry for
    // each offset, in the order X, Y, Z.
    for (int i = 0; i < ToolDataForm::NumOffsets; ++i) {
        m_offsets[i] = NumberField(advParent, offsetNames[i]);
        SetFloatValidator(m_offsets[i], ToolDataForm::OffsetRange().min, ToolDataForm::OffsetRange().max, nullptr);
        adv->Add(new wxStaticText(advParent, wxID_ANY, offsetLabels[i]), wxSizerFlags().CenterVertical());
        adv->Add(m_offsets[i], wxSizerFlags().Expand());
        adv->Add(new wxStaticText(advParent, wxID_ANY, "mm"), wxSizerFlags().CenterVertical());
    }
    // Adds one row of label, choice and empty unit cell. The first entry is selected until Fill
    // sets the tool's own.
    const auto addChoice = [&](const wxString& label, const wxArrayString& items, const char* name) {
        auto* choice =
            new wxChoice(advParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, items, 0, wxDefaultValidator, name);
        choice->SetSelection(0);
        adv->Add(new wxStaticText(advParent, wxID_ANY, label), wxSizerFlags().CenterVertical());
        adv->Add(choice, wxSizerFlags().Expand());
        adv->AddSpacer(0);
        return choice;
    };
    // The list index itself goes into altZaxis, so the order carries meaning: 0 is not used, 1 is
    // U, 2 is V and 3 is W.
    wxArrayString axes;
    axes.Add(_("not used"));
    axes.Add(_("U axis"));
    axes.Add(_("V axis"));
    axes.Add(_("W axis"));
    wxArrayString spindles;
    spindles.Add(_("primary"));
    wxArrayString orientations;
    // Here too the index is the value exchanged with the form: 0 is Z- and 3 is Y-. New entries
    // belong at the end.
    for (const char* o : {"Z-", "X-", "X+", "Y-", "Y+"})
        orientations.Add(o);
    m_altZ = addChoice(_("Alternate Z axis"), axes, "altZaxis");
    m_spindle = addChoice(_("Spindle"), spindles, "spindle");
    m_orientation = addChoice(_("Orientation"), orientations, "orientation");
    advBox->Add(adv, wxSizerFlags().Expand().Border(wxALL, 5));
    right->Add(advBox, wxSizerFlags().Expand().Border(wxALL, 5));

    auto* cutBox = new wxStaticBoxSizer(wxVERTICAL, panel, _("Cutting Parameters"));
    wxWindow* cutParent = cutBox->GetStaticBox();
    auto* cut = new wxFlexGridSizer(3, 3, 5);
    cut->AddGrowableCol(1);
    for (int i = 0; i < ToolDataForm::NumCuttingParams; ++i) {
        // The last cutting row is treated apart: its tip appears on the field but not on the
        // label.
        const bool safeZ = i == ToolDataForm::NumCuttingParams - 1;
        const wxString name = wxString::Format("cut%d", i);
        m_cutting[i] = safeZ ? new myTextCtrl(cutParent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                              wxTE_RIGHT, wxDefaultValidator, name)
                             : NumberField(cutParent, name);
        // The cutting parameters are held to the same limits as the offsets.
        SetFloatValidator(m_cutting[i], ToolDataForm::OffsetRange().min, ToolDataForm::OffsetRange().max, nullptr);
        auto* label = new wxStaticText(cutParent, wxID_ANY, wxGetTranslation(kCutting[i].label));
        m_cutting[i]->SetToolTip(wxGetTranslation(kCutting[i].tip));
        if (!safeZ)
            label->SetToolTip(wxGetTranslation(kCutting[i].tip));
        cut->Add(label, wxSizerFlags().CenterVertical());
        cut->Add(m_cutting[i], wxSizerFlags().Expand());
        // The degree sign is not ASCII, so the unit is decoded explicitly as UTF-8.
        cut->Add(new wxStaticText(cutParent, wxID_ANY, wxString::FromUTF8(kCutting[i].unit)),
                 wxSizerFlags().CenterVertical());
    }
    cutBox->Add(cut, wxSizerFlags().Expand().Border(wxALL, 5));
    right->Add(cutBox, wxSizerFlags().Expand().Border(wxALL, 5));
    columns->Add(right, wxSizerFlags(1).Expand());
    panel->SetSizer(columns);

    SetIntValidator(m_number, static_cast<int32_t>(ToolDataForm::NumberRange().min),
                    static_cast<int32_t>(ToolDataForm::NumberRange().max), nullptr);
    SetIntValidator(m_place, static_cast<int32_t>(ToolDataForm::PlaceRange().min),
                    static_cast<int32_t>(ToolDataForm::PlaceRange().max), nullptr);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand());
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, wxSizerFlags().Center().Border(wxALL, 5));
    SetSizerAndFit(top);

    if (ToolFieldTexts::IsMaterialClass(toolClass))
        SetTitle(_("Material properties"));
    m_typeList->Bind(wxEVT_LIST_ITEM_SELECTED, &ToolDialog::OnTypeSelected, this);
    m_name->Bind(wxEVT_TEXT, &ToolDialog::OnNameText, this);
    // Ticking the box writes the generated name at once. Unticking leaves the present name,
    // because UpdateAutoName then does nothing.
    m_automatic->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateAutoName(); });
    m_colour->Bind(wxEVT_BUTTON, &ToolDialog::OnColourButton, this);
}

// Copies the form's state into the controls. The automatic box is set near the end, so that
// nothing before it replaces the stored name.
void ToolDialog::Fill()
{
    const ToolDataForm::Texts t = m_form.Shown();
    // The list index is the tool type. Selecting the item can already call OnTypeSelected, but the
    // new box is still unticked, so the name is not rewritten then.
    m_typeList->SetItemState(m_form.Copy().type, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_typeList->EnsureVisible(m_form.Copy().type);
    // SetValue would send a text event and run OnNameText as if the operator had typed.
    m_name->ChangeValue(U8(t.name));
    m_number->ChangeValue(U8(t.number));
    m_place->ChangeValue(U8(t.place));
    for (int f = 0; f < ToolDataForm::NumFields; ++f)
        m_fields[f]->ChangeValue(U8(t.fields[f]));
    for (int i = 0; i < ToolDataForm::NumOffsets; ++i)
        m_offsets[i]->ChangeValue(U8(t.offsets[i]));
    for (int i = 0; i < ToolDataForm::NumCuttingParams; ++i)
        m_cutting[i]->ChangeValue(U8(t.cutting[i]));
    m_altZ->SetSelection(t.altZaxis);
    m_spindle->SetSelection(t.altSpindle);
    m_orientation->SetSelection(t.toolOrient);
    if (m_picker)
        m_colour->SetBackgroundColour(m_picker->ColourOf(m_form.Copy().colour));
    // Without a picker there is no colour to show or choose, so the button is disabled.
    m_colour->Enable(m_picker != nullptr);
    m_automatic->SetValue(m_form.StartsAutomatic());
    // Setting a check box from code sends no event, so the generated name has to be requested
    // here.
    UpdateAutoName();
}

bool ToolDialog::IsAutomatic() const
{
    return m_automatic->GetValue();
}

void ToolDialog::UpdateAutoName()
{
    // ChangeValue matters here: with SetValue the text event would reach OnNameText, which clears
    // the box, and automatic naming would end after its first update.
    if (m_automatic->GetValue())
        m_name->ChangeValue(U8(m_form.DescribeTool()));
}

void ToolDialog::OnFieldText(int field)
{
    // The material goes to the form as text. For the others ValueOf is also given the number the
    // form's copy now holds for that field. The form is updated before the name, which is
    // generated from it.
    if (m_form.IsTextField(field))
        m_form.MaterialChanged(Text(m_fields[field]));
    else
        m_form.FieldChanged(field,
                            NumberValidator::ValueOf(m_fields[field], ToolListRow::FieldValue(m_form.Copy(), field)));
    UpdateAutoName();
}

void ToolDialog::OnTypeSelected(wxListEvent& event)
{
    // Rows stand in type order, so the row index is passed on as the type.
    m_form.TypeSelected(static_cast<int>(event.GetIndex()));
    UpdateAutoName();
}

void ToolDialog::OnNameText(wxCommandEvent&)
{
    // A name typed by hand switches automatic naming off, so that later changes to the fields do
    // not overwrite it.
    m_automatic->SetValue(false);
}

void ToolDialog::OnColourButton(wxCommandEvent&)
{
    if (!m_picker)
        return;
    // The picker works on a local copy of the index. After a cancel the function returns before
    // the form or the button has changed.
    int index = m_form.Copy().colour;
    wxColour colour;
    if (!m_picker->Pick(this, index, colour))
        return;
    m_form.ColourPicked(index);
    m_colour->SetBackgroundColour(colour);
    m_colour->Refresh();
}

// Collects just what is read as text or as a list index. The texts for number, place, offsets,
// cutting parameters and numeric fields stay at their defaults, since those values come from
// ReadNumbers.
ToolDataForm::Texts ToolDialog::ReadTexts() const
{
    ToolDataForm::Texts t;
    t.name = Text(m_name);
    for (int f = 0; f < ToolDataForm::NumFields; ++f)
        if (m_form.IsTextField(f))
            t.fields[f] = Text(m_fields[f]);
    t.altZaxis = m_altZ->GetSelection();
    t.altSpindle = m_spindle->GetSelection();
    t.toolOrient = m_orientation->GetSelection();
    return t;
}

ToolDataForm::Numbers ToolDialog::ReadNumbers() const
{
    // Starts from the form's numbers, so every entry has a value before the controls are read.
    // Each ValueOf call is given the present number along with its control.
    ToolDataForm::Numbers n = m_form.Values();
    n.number = NumberValidator::ValueOf(m_number, n.number);
    n.place = NumberValidator::ValueOf(m_place, n.place);
    // Text fields are skipped and keep the number from Values; their content travels through
    // ReadTexts.
    for (int f = 0; f < ToolDataForm::NumFields; ++f)
        if (!m_form.IsTextField(f))
            n.fields[f] = NumberValidator::ValueOf(m_fields[f], n.fields[f]);
    for (int i = 0; i < ToolDataForm::NumOffsets; ++i)
        n.offsets[i] = NumberValidator::ValueOf(m_offsets[i], n.offsets[i]);
    for (int i = 0; i < ToolDataForm::NumCuttingParams; ++i)
        n.cutting[i] = NumberValidator::ValueOf(m_cutting[i], n.cutting[i]);
    return n;
}

void ToolDialog::GetTool(ToolRecord& out) const
{
    // ReadBack joins both readings with the form's own state, and the result replaces the whole of
    // out. The form itself is not changed, so the call can be repeated. The controls are read
    // directly, so the dialog must still exist.
    out = m_form.ReadBack(ReadTexts(), ReadNumbers());
}

/*
 * Asks how to resume a program: which warnings apply, at which safe Z and feed, and by which of
 * three ways to start. Values are held in mm and converted for display, with the shown text kept
 * to tell an untouched field from an edited one. The constructor builds all warnings and choices
 * once; Ask then shows those that fit its flags, runs the dialog and returns the choice as a
 * number. OnOk validates and stores the values, so callers read them after Ask returns nonzero.
 */
#include "interpreter/gui/RunFromDialog.h"

#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/StatusPictures.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// In mm and used with both signs; in inches the limits become about -39.37 and 39.37.
constexpr double SafeZLimit = 999.999;
// The interpreter refuses a slower feed, by then after Z has moved.
constexpr double MinFeed = 0.01;

// A field left as shown keeps the exact value (ReadMm), so the text may be
// rounded: inch to 4 decimals, inch/min to 2, mm to 9.
wxString NumberText(double value, int decimals)
{
    // FromCDouble writes a decimal point in every locale, which the test for ".0" relies on. With
    // 4 decimals 0.5 becomes "0.5000" and then "0.5", while 2 becomes "2.0000" and then "2.0".
    wxString text = wxString::FromCDouble(value, decimals);
    // Trailing zeros go down to one decimal.
    while (text.EndsWith("0") && !text.EndsWith(".0"))
        text.RemoveLast();
    return text;
}

} // namespace

// Members are initialised in the order of their declaration, so m_mmPerUnit must be declared
// before the two shown texts that divide by it. A safe Z of 50.8 mm opens as "2.0" in inch mode,
// while m_safeZ keeps 50.8.
RunFromDialog::RunFromDialog(wxWindow* parent, double safeZ, double feed, bool rapidXY, double maxFeed, bool inch)
    : wxDialog(parent, wxID_ANY, _("Resume Program")), m_rapidSaved(rapidXY), m_safeZ(safeZ), m_feed(feed),
      m_maxFeed(maxFeed), m_mmPerUnit(inch ? 25.4 : 1.0), m_safeZShown(NumberText(safeZ / m_mmPerUnit, inch ? 4 : 9)),
      m_feedShown(NumberText(feed / m_mmPerUnit, inch ? 2 : 9))
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    auto* warnings = new wxFlexGridSizer(2, wxSize(0, 0));
    const wxBitmap attention = StatusPictures::FromImagesFolder(StatusPicture::Attention);
    m_picture1 = new wxStaticBitmap(this, wxID_ANY, attention, wxDefaultPosition, wxDefaultSize, 0, "ID_STATICBITMAP1");
    m_movedText = new wxStaticText(
        this, wxID_ANY,
        _("Caution! The machine has been moved since the program was\ninterrupted. Continuing bears the risk of a "
          "collision. Please make\nsure that the correct tool is inserted, workpiece offset and\nlength compensation "
          "has been set accordingly and no obstacles\nare in the way."),
        wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1");
    m_picture2 = new wxStaticBitmap(this, wxID_ANY, attention, wxDefaultPosition, wxDefaultSize, 0, "ID_STATICBITMAP2");
    m_cursorText = new wxStaticText(this, wxID_ANY,
                                    _("Warning! The cursor in the NC-Program has been set to a \ndifferent line since "
                                      "the program last stopped. Are you sure that\nyou want to run from this point?"),
                                    wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT2");
    warnings->Add(m_picture1, wxSizerFlags().Centre().Border(wxALL, 5));
    warnings->Add(m_movedText, wxSizerFlags().CentreVertical().Border(wxALL, 5));
    m_notRunText = new wxStaticText(this, wxID_ANY,
                                    _("Warning! The program has not run yet. It will start from the selected line,\n"
                                      "not from its beginning. Are you sure that you want to run from this point?"),
                                    wxDefaultPosition, wxDefaultSize, 0, "notRunText");
    m_ranText = new wxStaticText(this, wxID_ANY,
                                 _("Warning! The program will start from the selected line, not from its\n"
                                   "beginning. Are you sure that you want to run from this point?"),
                                 wxDefaultPosition, wxDefaultSize, 0, "ranText");
    // Three alternative texts share one grid cell; Ask shows at most one of them.
    auto* cursorTexts = new wxBoxSizer(wxVERTICAL);
    cursorTexts->Add(m_cursorText);
    cursorTexts->Add(m_notRunText);
    cursorTexts->Add(m_ranText);
    warnings->Add(m_picture2, wxSizerFlags().Centre().Border(wxALL, 5));
    warnings->Add(cursorTexts, wxSizerFlags().CentreVertical().Border(wxLEFT | wxRIGHT | wxBOTTOM, 5));
    inner->Add(warnings);
    inner->Add(new wxStaticText(this, wxID_ANY,
                                _("If you are uncertain please choose \"Cancel\", double check position and\nsettings "
                                  "and reduce the feed override to a small value before continuing."),
                                wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT3"),
               wxSizerFlags().Border(wxALL, 5));

    auto* fields = new wxFlexGridSizer(3, wxSize(5, 5));
    fields->Add(
        new wxStaticText(this, wxID_ANY, _("Safe Z level"), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT7"),
        wxSizerFlags().CentreVertical());
    m_safeZField = new myTextCtrl(this, wxID_ANY, m_safeZShown, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                                  wxDefaultValidator, "ID_TEXTCTRL1");
    fields->Add(m_safeZField);
    // The level is a Z of the program: above its work zero, whatever the offset.
    fields->Add(new wxStaticText(this, wxID_ANY,
                                 inch ? _("inch, work coordinates (Z of the program)")
                                      : _("mm, work coordinates (Z of the program)"),
                                 wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT8"),
                wxSizerFlags().CentreVertical());
    m_rapid = new wxCheckBox(this, wxID_ANY, _("Use rapid XY feed at safe Z level"), wxDefaultPosition, wxDefaultSize,
                             0, wxDefaultValidator, "ID_CHECKBOX1");
    m_rapid->SetValue(rapidXY);
    fields->Add(m_rapid);
    fields->AddSpacer(0);
    fields->AddSpacer(0);
    fields->Add(new wxStaticText(this, wxID_ANY, _("Feed rate")), wxSizerFlags().CentreVertical());
    m_feedField = new myTextCtrl(this, wxID_ANY, m_feedShown, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                                 wxDefaultValidator, "ID_TEXTCTRL2");
    fields->Add(m_feedField);
    fields->Add(new wxStaticText(this, wxID_ANY, inch ? "inch/min" : "mm/min", wxDefaultPosition, wxDefaultSize, 0,
                                 "ID_STATICTEXT10"),
                wxSizerFlags().CentreVertical());
    // Wide enough for its text and for any level or feed typed within the
    // limits, beside the toolkit's margins (known only once shown: a generous
    // guess).
    for (wxTextCtrl* field : {m_safeZField, m_feedField}) {
        // Takes the wider of the present text and a sample with sign, four digits and four
        // decimals, so a long opening value is not cut off either.
        const int text = std::max(field->GetTextExtent(field->GetValue()).x, field->GetTextExtent("-9999.9999").x);
        field->SetMinSize(wxSize(std::max(field->GetBestSize().x, text + FromDIP(32)), -1));
    }
    // The limits are the same lengths in the unit shown.
    SetFloatValidator(m_safeZField, -SafeZLimit / m_mmPerUnit, SafeZLimit / m_mmPerUnit, nullptr, _("Safe Z level"));
    // The feed bounds are divided like the values: in inch mode the lower one is 0.01 / 25.4,
    // about 0.0004 inch/min.
    SetFloatValidator(m_feedField, MinFeed / m_mmPerUnit, maxFeed / m_mmPerUnit, nullptr, _("Feed rate"));
    inner->Add(fields, wxSizerFlags().Border(wxALL, 5));

    // Each entry refers to the member pointer itself, so the loop below can both create the button
    // and store it. wxRB_GROUP on the first one starts the group that makes the three exclude each
    // other. wxTRANSLATE merely marks the texts; they are translated when the labels are made.
    struct Option {
        wxRadioButton*& button;
        const char* name;
        const char* text;
        long style;
    } options[] = {
        {m_reposition, "ID_RADIOBUTTON2",
         wxTRANSLATE("Retract tool to safe Z level, move XY to start position, then\nplunge Z to final coordinate "
                     "and continue with selected line."),
         wxRB_GROUP},
        {m_atOnce, "ID_RADIOBUTTON3",
         wxTRANSLATE("Start immediately from the current position and line. (warning: can\nresult in diagonal move "
                     "of all axes simultaneously)"),
         0},
        {m_cursorBack, "ID_RADIOBUTTON1",
         wxTRANSLATE("Set the cursor back to the line where the program was stopped\nand do NOT start it immediately."),
         0},
    };
    for (Option& o : options) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        o.button = new wxRadioButton(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, o.style,
                                     wxDefaultValidator, o.name);
        row->Add(o.button, wxSizerFlags().CentreVertical().Border(wxALL, 5));
        row->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(o.text)), wxSizerFlags(1).Border(wxALL, 5));
        inner->Add(row, wxSizerFlags().Expand());
        // Compares the addresses of the member pointers to recognise the third choice. Its row is
        // kept so that Ask can hide button and text together.
        if (&o.button == &m_cursorBack)
            m_cursorBackRow = row;
    }
    // SetValue sends no radio event, so the rapid check box keeps the value given to the
    // constructor.
    m_reposition->SetValue(true);
    m_reposition->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        // Brings back the tick that the immediate start had cleared.
        m_rapid->SetValue(m_rapidSaved);
        m_rapid->Enable();
    });
    m_atOnce->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        // The tick must be saved before it is cleared, or returning to the first choice would lose
        // it. An immediate start makes no XY move at safe Z, so the option is switched off.
        m_rapidSaved = m_rapid->GetValue();
        m_rapid->SetValue(false);
        m_rapid->Disable();
    });

    outer->Add(inner, wxSizerFlags(1).Expand());
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border(wxALL, 5));
    // The handler does not skip the event, so the default OK handling does not close the dialog;
    // OnOk ends it when the values pass.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    SetSizerAndFit(outer);
    SetMinSize(GetSize());
}

double RunFromDialog::ReadMm(wxTextCtrl* field, const wxString& shown, double opened) const
{
    // Avoids drift from rounding: a feed of 1000 mm/min is shown as 39.37 inch/min, which would
    // read back as 999.998. With the text unchanged the exact 1000 is returned.
    if (field->GetValue() == shown)
        return opened;
    double value = 0.0;
    // The result is not tested here, because OnOk calls this after Validate has passed.
    NumberValidator::ReadField(field, &value);
    return value * m_mmPerUnit;
}

void RunFromDialog::OnOk()
{
    // A value the dialog was opened with is checked as well: a stored feed
    // of 0 must not pass because nobody typed it.
    for (wxTextCtrl* field : {m_safeZField, m_feedField}) {
        double v = 0.0;
        // MarkDirty sets the modified flag without changing the text, so the comparison in ReadMm
        // still works.
        if (NumberValidator::ReadField(field, &v) != NumberFieldRules::Reading::Number)
            field->MarkDirty();
    }
    if (!Validate())
        return;
    // Read once: the level the check takes is the level stored.
    const double safeZ = ReadMm(m_safeZField, m_safeZShown, m_safeZ);
    // Both values are in mm from here on, whatever unit was shown.
    const double feed = ReadMm(m_feedField, m_feedShown, m_feed);
    // The level is checked just for the choice that moves to it, and if a check was set. No
    // refusal text means it was accepted.
    const std::string refusal = m_reposition->GetValue() && m_safeZCheck ? m_safeZCheck(safeZ) : std::string();
    if (!refusal.empty()) {
        // Puts the user back in the field with its text selected, ready to be overwritten.
        m_safeZField->SetFocus();
        m_safeZField->SelectAll();
        wxMessageBox(wxString::FromUTF8(refusal) + "\n" + _("Please correct the value; nothing was taken."), GetTitle(),
                     wxOK | wxICON_ERROR, this);
        return;
    }
    // Stored after the last check, so a refused or cancelled dialog keeps the values it had
    // before.
    m_safeZ = safeZ;
    m_feed = feed;
    EndModal(wxID_OK);
}

// Returns 0 for Cancel, 1 to start at once, 2 to reposition first and 3 to set the cursor back. In
// flags, 8 means the machine was moved, 16 that the cursor is elsewhere and 0x100 that the program
// has run. With flags 24 and stoppedBefore, the moved and cursor warnings both appear; with 0x110
// and no stop before, it is the text for a program that already ran.
int RunFromDialog::Ask(int flags, bool stoppedBefore)
{
    // A program that never stopped was neither interrupted nor has a line
    // to set the cursor back to.
    const bool moved = (flags & 8) != 0 && stoppedBefore;
    const bool cursorMoved = (flags & 16) != 0;
    m_picture1->Show(moved);
    m_movedText->Show(moved);
    m_cursorText->Show(cursorMoved && stoppedBefore);
    // 0x100: the program ran (to its end, say) since it was loaded.
    const bool ranBefore = (flags & 0x100) != 0;
    // The three cursor texts exclude each other: stoppedBefore picks the first, and without it
    // ranBefore decides between the other two.
    m_notRunText->Show(cursorMoved && !stoppedBefore && !ranBefore);
    m_ranText->Show(cursorMoved && !stoppedBefore && ranBefore);
    // One attention picture is enough: the second appears when the moved warning with its own
    // picture does not.
    m_picture2->Show(cursorMoved && !moved);
    m_cursorBackRow->ShowItems(stoppedBefore);
    // The dialog may be asked again with the third choice still selected from last time. Its row
    // is hidden now, so the selection falls back to repositioning; otherwise 3 could be returned
    // without the user seeing that choice.
    if (!stoppedBefore && m_cursorBack->GetValue())
        m_reposition->SetValue(true);
    Layout();
    // Fitted to what is shown, without the room of the hidden texts.
    SetMinSize(wxDefaultSize);
    GetSizer()->Fit(this);
    // The fitted size becomes the new minimum, so the user can enlarge the dialog but not cut off
    // its contents.
    SetMinSize(GetSize());
    // The values were already stored by OnOk when this returns wxID_OK.
    if (ShowModal() != wxID_OK)
        return 0;
    if (m_atOnce->GetValue())
        return 1;
    if (m_reposition->GetValue())
        return 2;
    return 3;
}

bool RunFromDialog::UseRapidXY() const
{
    // False after an immediate start, since picking that choice clears the box.
    return m_rapid->GetValue();
}

/*
 * Runs a dialog that edits a bitmap and the values for engraving it, with a preview of the picture
 * as it stands. Edits push a new image onto m_stack, and UpdatePreview then takes over its size
 * and scale. The values live in m_settings: SettingsToControls fills the fields,
 * ControlsToSettings reads them back, and UpdateDerivedValues recomputes what follows from them.
 * SetValue on a text field raises the same event as typing, so m_guard holds the handlers off
 * while code fills linked fields. Both pages must exist before ConnectHandlers, which finds the
 * buttons by window name.
 */
#include "import/gui/BMP_Import.h"

#include "foundation/NumberText.h"
#include "import/BmpEngraver.h"
#include "import/BmpImageOps.h"
#include "import/gui/BitmapWindows.h"
#include "import/gui/ImportControls.h"
#include "import/gui/NumberField.h"
#include "import/gui/WxImageEdits.h"
#include "interpreter/MotionLimits.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

wxString Fixed(double v, int decimals)
{
    return wxString::FromUTF8(Utils::FormatNumber(v, decimals, true));
}

// The field's number as its check read it; what is not (yet) a number
// within the field's range keeps *value, and OK refuses it naming the field.
void Take(myTextCtrl* field, double* value)
{
    NumberField::Take(field, value);
}

// Right-aligned number field; Enter events only where a handler wants them.
myTextCtrl* NumberCtrl(wxWindow* parent, const char* name, bool enter = false, bool editable = true, int width = -1)
{
    // A width above 0 is in device-independent pixels and is scaled for the parent's screen; -1
    // leaves the width to the control.
    auto* f = new myTextCtrl(parent, wxID_ANY, "", wxDefaultPosition,
                             width > 0 ? parent->FromDIP(wxSize(width, -1)) : wxDefaultSize,
                             wxTE_RIGHT | (enter ? wxTE_PROCESS_ENTER : 0), wxDefaultValidator, name);
    f->Enable(editable);
    return f;
}

// The name is the key by which ConnectHandlers finds the button again, so a renamed button needs
// the same change there.
wxButton* Button(wxWindow* parent, wxSizer* sizer, const wxString& label, const char* name)
{
    auto* b = new wxButton(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
    sizer->Add(b, wxSizerFlags().Expand().Border(wxALL, 2));
    return b;
}

wxStaticText* Label(wxWindow* parent, const wxString& text, const char* name)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, name);
}

} // namespace

// The image is copied because wxImage shares its pixel data between instances; the stack starts
// with pixels of its own. The order in the body matters: pages and preview, then handlers, then
// validators, then settings, as each step uses the ones before it.
BMP_Import::BMP_Import(wxWindow* parent, const wxImage& loaded, ParaFile& guiSettings)
    : BaseDialog(parent, wxID_ANY, _("Dodizor II Bitmap Import"), NoWindowId, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_stack(loaded.Copy())
{
    m_maxS = TheGeneralSettings()->MaxS;
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL3");
    auto* grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(0);
    auto* book = new wxNotebook(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "ID_NOTEBOOK1");
    auto* imagePage = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* strategyPage = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL6");
    BuildImagePage(imagePage);
    BuildStrategyPage(strategyPage);
    book->AddPage(imagePage, _("Image"), true);
    book->AddPage(strategyPage, _("Strategy"));
    grid->Add(book, wxSizerFlags().Expand().Border());

    auto* previewBox = new wxStaticBoxSizer(wxVERTICAL, panel, _("Preview"));
    m_preview = new BitmapWindows(previewBox->GetStaticBox(), wxID_ANY);
    m_preview->SetName("ID_SCROLLEDWINDOW1");
    m_preview->SetMinSize(ConvertDialogToPixels(wxSize(250, 250)));
    previewBox->Add(m_preview, wxSizerFlags(1).Expand());
    grid->Add(previewBox, wxSizerFlags(1).Expand().Border());

    auto* reset = new wxBoxSizer(wxHORIZONTAL);
    reset->Add(Label(panel, _("Reset to"), "ID_STATICTEXT7"), wxSizerFlags().CenterVertical().Border(wxALL, 2));
    auto* defaults = Button(panel, reset, _("Default values"), "ID_BUTTON2");
    auto* lastSaved = Button(panel, reset, _("last saved"), "ID_BUTTON1");
    grid->Add(reset, wxSizerFlags().Border());
    panel->SetSizer(grid);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, _("Start Conversion")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand());
    top->Add(buttons, wxSizerFlags().Right().Border());
    SetSizer(top);
    top->SetSizeHints(this);
    Centre(wxBOTH);

    // Looks the buttons up by name and binds the fields, so both pages must have been built by
    // now.
    ConnectHandlers();
    defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_settings = BmpSettings();
        SettingsToControls();
    });
    // m_lastSaved holds the values loaded at the start until SaveSettings replaces them. Neither
    // reset button touches the picture or its undo steps.
    lastSaved->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_settings = m_lastSaved;
        SettingsToControls();
    });
    m_preview->SetReleaseHandler([this] { OnPreviewReleased(); });
    // The picture fills the area it is given, also once the dialog is laid
    // out or resized.
    m_preview->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Skip lets the window's own size handling run as well.
        event.Skip();
        UpdatePreview();
    });

    SetTitle(wxString::Format(_("%s Bitmap Import Filter"), "Dodizor2"));
    // Beside its button, with no text of its own to name it.
    SetFloatValidator(m_angle, -360, 360, nullptr, _("Rotate"));
    // The validators must be in place before the settings are shown: SettingsToControls ends by
    // reading the fields back, and a number counts there only if it lies within its field's range.
    SetFloatValidator(m_width, 1, 999999.9, nullptr);
    SetFloatValidator(m_height, 1, 999999.9, nullptr);
    SetFloatValidator(m_pwrWhite, 0, 100, nullptr);
    SetFloatValidator(m_pwrBlack, 0, 100, nullptr);
    SetFloatValidator(m_pwrSkip, 0, 20, nullptr);
    SetFloatValidator(m_noise, 0, 30, nullptr);
    SetFloatValidator(m_lineDist, 0.01, 100, nullptr);
    ImportControls::LimitFeed(m_feed);
    SetFloatValidator(m_delay, -100, 100, nullptr);
    SetFloatValidator(m_gamma, 0.2, 5, nullptr);

    m_settings.Load(guiSettings);
    m_lastSaved = m_settings;
    // The preview comes first because it sets m_imageWidth and m_imageHeight, which
    // SettingsToControls needs for the pixel fields and for the workpiece size that follows from
    // the picture.
    UpdatePreview();
    SettingsToControls();
}

// Most buttons are not kept in members; ConnectHandlers reaches them through the ID_ names given
// here. The controls are children of the static boxes, which the sizers only arrange.
void BMP_Import::BuildImagePage(wxWindow* page)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* ops = new wxStaticBoxSizer(wxVERTICAL, page, _("Operations"));
    wxWindow* box = ops->GetStaticBox();
    auto* grid = new wxFlexGridSizer(3);
    // The degree sign is UTF-8 whatever the C locale says.
    const auto utf8 = [](const char* text) { return wxGetTranslation(wxString::FromUTF8(text)); };
    // wxTRANSLATE only marks the text for the catalogue and leaves it unchanged; the translation
    // happens in the lambda at run time.
    Button(box, grid, utf8(wxTRANSLATE("Rot 90° CCW")), "ID_BUTTON8")->SetToolTip(utf8(wxTRANSLATE("Rot 90° CCW")));
    Button(box, grid, utf8(wxTRANSLATE("Rot 90° CW")), "ID_BUTTON9");
    Button(box, grid, utf8(wxTRANSLATE("Rot 180°")), "ID_BUTTON10");
    Button(box, grid, _("Rotate"), "ID_BUTTON5");
    m_angle = NumberCtrl(box, "ID_TEXTCTRL21", false, true, 58);
    // The angle is no part of BmpSettings, so this start value is not overwritten when settings
    // are loaded or reset.
    m_angle->ChangeValue("90");
    grid->Add(m_angle, wxSizerFlags().Border(wxALL, 2));
    // The grid fills its cells in order, three to a row. An empty cell ends a row of two controls,
    // so that the next button starts a new one.
    grid->AddSpacer(0);
    Button(box, grid, _("Mirror horizontal"), "ID_BUTTON6");
    Button(box, grid, _("Mirror vertical"), "ID_BUTTON7");
    grid->AddSpacer(0);
    Button(box, grid, _("Convert to Grey"), "ID_BUTTON14");
    Button(box, grid, _("Convert to Mono"), "ID_BUTTON13");
    grid->AddSpacer(0);
    Button(box, grid, _("Invert Image"), "ID_BUTTON16");
    Button(box, grid, _("Crop Image"), "ID_BUTTON15");
    grid->AddSpacer(0);
    grid->Add(Label(box, _("Gamma correction"), "ID_STATICTEXT12"), wxSizerFlags().CenterVertical().Border(wxALL, 2));
    m_gamma = NumberCtrl(box, "ID_TEXTCTRL4", false, true, 58);
    grid->Add(m_gamma, wxSizerFlags().Border(wxALL, 2));
    grid->AddSpacer(0);
    // These two empty cells move the undo button to the third column of the last row.
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    m_undo = Button(box, grid, _("Undo"), "ID_BUTTON11");
    ops->Add(grid);
    column->Add(ops, wxSizerFlags().Expand().Border(wxALL, 4));

    auto* sizes = new wxStaticBoxSizer(wxVERTICAL, page, _("Image/Workpiece sizes"));
    // The row lambda below captures box by reference, so box must point to the new static box
    // before the first row is made.
    box = sizes->GetStaticBox();
    auto* two = new wxFlexGridSizer(2);
    two->AddGrowableCol(1);
    const auto row = [&](const wxString& label, const char* labelName, const char* name, bool enter, bool editable) {
        two->Add(Label(box, label, labelName), wxSizerFlags().CenterVertical().Border(wxALL, 2));
        myTextCtrl* f = NumberCtrl(box, name, enter, editable);
        two->Add(f, wxSizerFlags().Expand().Border(wxALL, 2));
        return f;
    };
    // The pixel fields are disabled because they only show the picture's size; UpdateDerivedValues
    // fills them.
    m_pixelWidth = row(_("Image width (pixel)"), "ID_STATICTEXT25", "ID_TEXTCTRL28", false, false);
    m_pixelHeight = row(_("Image height (pixel)"), "ID_STATICTEXT30", "ID_TEXTCTRL30", false, false);
    // The two size fields ask for Enter events since ConnectHandlers binds wxEVT_TEXT_ENTER for
    // them.
    m_width = row(_("Workpiece width (mm)"), "ID_STATICTEXT31", "ID_TEXTCTRL31", true, true);
    m_height = row(_("Workpiece height (mm)"), "ID_STATICTEXT33", "ID_TEXTCTRL33", true, true);
    m_keepAspect = new wxCheckBox(box, wxID_ANY, _("Keep aspect ratio"), wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_RIGHT, wxDefaultValidator, "ID_CHECKBOX8");
    m_keepAspect->SetValue(true);
    two->Add(m_keepAspect, wxSizerFlags().Border(wxALL, 2));
    m_originalSize = new wxCheckBox(box, wxID_ANY, _("Original size"), wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT,
                                    wxDefaultValidator, "ID_CHECKBOX1");
    two->Add(m_originalSize, wxSizerFlags().Right().Border(wxALL, 2));
    sizes->Add(two, wxSizerFlags().Expand());
    m_noResolution =
        Label(box, _("The picture states no resolution: \"Original size\" cannot apply; enter the workpiece size."),
              "ID_STATICTEXT_NORESOLUTION");
    m_noResolution->Wrap(FromDIP(260));
    // Hidden until UpdateWorkpieceSize finds the box "Original size" ticked for a picture whose
    // resolution gives no size.
    m_noResolution->Hide();
    sizes->Add(m_noResolution, wxSizerFlags().Border(wxALL, 2));
    column->Add(sizes, wxSizerFlags().Expand().Border(wxALL, 4));
    page->SetSizer(column);
}

void BMP_Import::BuildStrategyPage(wxWindow* page)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* laser = new wxStaticBoxSizer(wxVERTICAL, page, _("Laser settings"));
    wxWindow* box = laser->GetStaticBox();
    auto* grid = new wxFlexGridSizer(3);
    grid->AddGrowableCol(1);
    // Each call fills one grid row of three cells: label, field and unit. It takes box by
    // reference, so all rows have to be made before box is pointed at the strategy group further
    // down.
    const auto row = [&](const wxString& label, const char* labelName, const char* name, const wxString& unit,
                         const char* unitName, bool enter = false, bool editable = true) {
        grid->Add(Label(box, label, labelName), wxSizerFlags().CenterVertical().Border(wxALL, 2));
        myTextCtrl* f = NumberCtrl(box, name, enter, editable);
        grid->Add(f, wxSizerFlags().Expand().Border(wxALL, 2));
        grid->Add(Label(box, unit, unitName), wxSizerFlags().CenterVertical().Border(wxALL, 2));
        return f;
    };
    m_pwrWhite = row(_("Power on white"), "ID_STATICTEXT34", "ID_TEXTCTRL34", "%", "ID_STATICTEXT9");
    m_pwrBlack = row(_("Power on black"), "ID_STATICTEXT35", "ID_TEXTCTRL35", "%", "ID_STATICTEXT10");
    m_pwrSkip = row(_("Skip if power <"), "ID_STATICTEXT8", "ID_TEXTCTRL3", "%", "ID_STATICTEXT11");
    m_noise = row(_("Noise reduction"), "ID_STATICTEXT13", "ID_TEXTCTRL5", "%", "ID_STATICTEXT14");
    m_lineDist = row(_("Line distance"), "ID_STATICTEXT36", "ID_TEXTCTRL24", _("(Beam width / mm)"), "ID_STATICTEXT26");
    m_feed = row(_("Work feedrate"), "ID_STATICTEXT32", "ID_TEXTCTRL32", _("mm/min"), "ID_STATICTEXT42", true);
    m_delay = row(_("Delay calibration"), "ID_STATICTEXT5", "ID_TEXTCTRL2", _("mm"), "ID_STATICTEXT6", true);
    m_resolution =
        row(_("Effective resolution"), "ID_STATICTEXT43", "ID_TEXTCTRL39", _("mm"), "ID_STATICTEXT44", false, false);
    laser->Add(grid, wxSizerFlags().Expand());
    column->Add(laser, wxSizerFlags().Expand().Border(wxALL, 4));

    auto* strategy = new wxStaticBoxSizer(wxVERTICAL, page, _("Strategy"));
    box = strategy->GetStaticBox();
    auto* three = new wxFlexGridSizer(3);
    three->AddGrowableCol(2);
    // The items come in marked but untranslated and are translated here. Their order is part of
    // the settings: ControlsToSettings stores the bare index as origin or scanDir, so a new item
    // belongs at the end or stored values change their meaning.
    const auto choice = [&](std::initializer_list<const char*> items, const char* name) {
        wxArrayString texts;
        for (const char* i : items)
            texts.Add(wxGetTranslation(i));
        auto* c = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, texts, 0, wxDefaultValidator, name);
        // A wxChoice starts without a selection, which would be read back as -1.
        c->SetSelection(0);
        return c;
    };
    three->Add(Label(box, _("Origin"), "ID_STATICTEXT2"), wxSizerFlags().CenterVertical().Border(wxALL, 2));
    m_origin = choice({wxTRANSLATE("bottom left"), wxTRANSLATE("center")}, "ID_CHOICE2");
    three->Add(m_origin, wxSizerFlags().Border(wxALL, 2));
    three->AddStretchSpacer();
    three->Add(Label(box, _("Scan lines"), "ID_STATICTEXT1"), wxSizerFlags().CenterVertical().Border(wxALL, 2));
    m_scanDir =
        choice({wxTRANSLATE("horizontally"), wxTRANSLATE("vertically"), wxTRANSLATE("diagonally")}, "ID_CHOICE1");
    three->Add(m_scanDir, wxSizerFlags().Border(wxALL, 2));
    m_bidirectional = new wxCheckBox(box, wxID_ANY, _("bidirectional"), wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, "ID_CHECKBOX9");
    m_bidirectional->SetValue(true);
    three->Add(m_bidirectional, wxSizerFlags().CenterVertical().Border(wxALL, 2));
    three->Add(Label(box, _("Turning loop"), "ID_STATICTEXT3"), wxSizerFlags().CenterVertical().Border(wxALL, 2));
    // Disabled because the value is a result: UpdateDerivedValues works it out from the run-up and
    // the line distance.
    m_turningLoop = NumberCtrl(box, "ID_TEXTCTRL1", false, false);
    three->Add(m_turningLoop, wxSizerFlags().Border(wxALL, 2));
    three->Add(Label(box, _("mm"), "ID_STATICTEXT4"), wxSizerFlags().CenterVertical().Border(wxALL, 2));
    strategy->Add(three, wxSizerFlags().Expand());
    column->Add(strategy, wxSizerFlags().Expand().Border(wxALL, 4));
    page->SetSizer(column);
}

void BMP_Import::ConnectHandlers()
{
    // The handler is copied into the bound lambda, as it has to outlive this method. FindWindow
    // must find the name, since its result is used unchecked.
    const auto onButton = [this](const char* name, auto handler) {
        FindWindow(name)->Bind(wxEVT_BUTTON, [handler](wxCommandEvent&) { handler(); });
    };
    // The second argument of PushImage asks for the derived values too. A quarter turn swaps width
    // and height, so they change; half turns, mirroring and colour changes keep the size and pass
    // false.
    onButton("ID_BUTTON8", [this] { PushImage(WxImageEdits::Rotate90(CurrentImage(), false), true); });
    onButton("ID_BUTTON9", [this] { PushImage(WxImageEdits::Rotate90(CurrentImage(), true), true); });
    onButton("ID_BUTTON10", [this] { PushImage(WxImageEdits::Rotate180(CurrentImage()), false); });
    onButton("ID_BUTTON5", [this] { OnRotate(); });
    onButton("ID_BUTTON6", [this] { PushImage(WxImageEdits::Mirror(CurrentImage(), true), false); });
    onButton("ID_BUTTON7", [this] { PushImage(WxImageEdits::Mirror(CurrentImage(), false), false); });
    onButton("ID_BUTTON14", [this] { PushImage(WxImageEdits::Grey(CurrentImage()), false); });
    // Mono and crop need a place in the picture first, so they only start a pick here;
    // OnPreviewReleased does the edit.
    onButton("ID_BUTTON13", [this] {
        StartPick(PendingPick::Mono, _("Convert to Monochrome"),
                  _("Point with the mouse on the color what should be converted to white.\nAll other colors are "
                    "black."));
    });
    onButton("ID_BUTTON15",
             [this] { StartPick(PendingPick::Crop, _("Crop Image"), _("Draw a rectancle with the mouse to crop.")); });
    onButton("ID_BUTTON16", [this] { PushImage(WxImageEdits::Invert(CurrentImage()), false); });
    onButton("ID_BUTTON11", [this] { Undo(); });
    for (bool width : {true, false}) {
        myTextCtrl* field = width ? m_width : m_height;
        // width is captured by value because the loop variable is gone by the time the event
        // comes.
        field->Bind(wxEVT_TEXT, [this, width](wxCommandEvent&) { OnSizeText(width); });
        field->Bind(wxEVT_TEXT_ENTER, [this, width](wxCommandEvent&) { OnSizeText(width); });
    }
    m_keepAspect->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnKeepAspect(); });
    // The tick itself is read by UpdateDerivedValues, which goes on to lock or free the size
    // fields.
    m_originalSize->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateDerivedValues(); });
    m_feed->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnWorkFeedText(); });
    m_delay->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_guard)
            UpdateDerivedValues();
    });
}

// Reads the controls first, so the answer includes edits that no handler has taken over yet. A
// field without a valid number gives its last valid value.
BmpSettings BMP_Import::Settings()
{
    ControlsToSettings();
    return m_settings;
}

bool BMP_Import::SaveSettings(ParaFile& file)
{
    ControlsToSettings();
    // From here on the "last saved" button returns to these values.
    m_lastSaved = m_settings;
    return m_settings.Save(file);
}

// SetValue sends its text event before it returns, so the flag covers exactly that event. The flag
// is cleared afterwards and not restored; code that holds m_guard itself must therefore set fields
// directly, as SettingsToControls does.
void BMP_Import::SetGuarded(myTextCtrl* field, const wxString& text)
{
    m_guard = true;
    field->SetValue(text);
    m_guard = false;
}

void BMP_Import::SettingsToControls()
{
    const BmpSettings& s = m_settings;
    // Without the guard, filling the width would recompute the height and write it into
    // m_settings, which s refers to, before the stored height was read. The feed and delay
    // handlers would read half-filled controls back into the settings.
    m_guard = true;
    m_width->SetValue(Fixed(s.workpieceX, 2));
    m_height->SetValue(Fixed(s.workpieceY, 2));
    m_keepAspect->SetValue(s.keepAspect);
    m_originalSize->SetValue(s.useOriginalSize);
    // The numbers are copied into this table before the loop sets the first field, so the loop
    // works on one consistent set.
    const std::pair<myTextCtrl*, double> numbers[] = {
        {m_pwrWhite, s.pwrWhite}, {m_pwrBlack, s.pwrBlack}, {m_pwrSkip, s.pwrSkip},    {m_noise, s.noiseReduction},
        {m_lineDist, s.lineDist}, {m_feed, s.workFeed},     {m_delay, s.ShownDelay()}, {m_gamma, s.gamma}};
    for (const auto& [field, value] : numbers)
        field->SetValue(Fixed(value, 9));
    m_origin->SetSelection(s.origin);
    m_scanDir->SetSelection(s.scanDir);
    m_bidirectional->SetValue(s.bidirectional);
    m_guard = false;
    // Runs after the guard is released and replaces the work of the handlers held off above, once
    // for all the fields.
    UpdateDerivedValues();
}

// Fields whose text is no valid number leave their setting as it was, so this may be called at any
// moment while the user is typing.
void BMP_Import::ControlsToSettings()
{
    BmpSettings& s = m_settings;
    Take(m_width, &s.workpieceX);
    Take(m_height, &s.workpieceY);
    s.keepAspect = m_keepAspect->GetValue();
    s.useOriginalSize = m_originalSize->GetValue();
    Take(m_pwrWhite, &s.pwrWhite);
    Take(m_pwrBlack, &s.pwrBlack);
    Take(m_pwrSkip, &s.pwrSkip);
    Take(m_noise, &s.noiseReduction);
    Take(m_lineDist, &s.lineDist);
    // The feed must be taken before the delay, because the delay's distance is turned into a time
    // at the feed now in s.
    Take(m_feed, &s.workFeed);
    // The delay is kept as a time; the field shows it as a distance at the feed.
    double delay = s.ShownDelay();
    // The time is rewritten only when the field holds a valid number; otherwise the stored delay
    // stays untouched.
    if (NumberField::Take(m_delay, &delay))
        s.SetShownDelay(delay);
    Take(m_gamma, &s.gamma);
    s.origin = m_origin->GetSelection();
    s.scanDir = m_scanDir->GetSelection();
    s.bidirectional = m_bidirectional->GetValue();
}

// Brings the settings up to date from the controls, then recomputes the results shown. ChangeValue
// raises no text event, so filling these fields cannot call back into the handlers. The image size
// is the one UpdatePreview stored, so after an edit that changes it the preview has to come first.
void BMP_Import::UpdateDerivedValues()
{
    ControlsToSettings();
    const BmpEngraver engraver(m_settings, m_maxS, MinWorkAccelXYZ());
    m_turningLoop->ChangeValue(Fixed(engraver.Values().runUp + 0.5 * m_settings.lineDist, 2));
    m_resolution->ChangeValue(Fixed(engraver.Values().resolution, 3));
    m_pixelWidth->ChangeValue(wxString::Format("%d", static_cast<int>(m_imageWidth)));
    m_pixelHeight->ChangeValue(wxString::Format("%d", static_cast<int>(m_imageHeight)));
    UpdateWorkpieceSize();
}

// Chooses between the size the picture's resolution gives and the size the user enters, and sets
// the fields' state to match. It relies on m_settings having just been read from the controls.
void BMP_Import::UpdateWorkpieceSize()
{
    const wxImage& image = CurrentImage();
    // An option the image does not carry counts as 0.
    const auto option = [&](const wxString& key) { return image.HasOption(key) ? image.GetOptionInt(key) : 0; };
    BmpImageOps::Size size;
    // OriginalSize is asked only when the box is ticked, and size is used only if it answers true.
    const bool original = m_originalSize->GetValue() &&
                          BmpImageOps::OriginalSize(m_imageWidth, m_imageHeight, option(wxIMAGE_OPTION_RESOLUTIONX),
                                                    option(wxIMAGE_OPTION_RESOLUTIONY),
                                                    option(wxIMAGE_OPTION_RESOLUTIONUNIT), m_settings.keepAspect, size);
    // The note appears when the box is ticked but no size could be found. The layout is redone
    // only when its visibility changes; the note's parent is the static box, and that box's parent
    // is the page whose sizer has to make room.
    if (m_noResolution->IsShown() != (m_originalSize->GetValue() && !original)) {
        m_noResolution->Show(m_originalSize->GetValue() && !original);
        m_noResolution->GetParent()->GetParent()->Layout();
    }
    if (!original) {
        // An earlier pass may have locked these three controls for the original size, so they are
        // freed each time.
        m_width->Enable();
        m_height->Enable();
        m_keepAspect->Enable();
        if (m_settings.keepAspect)
            m_height->SetValue(Fixed(BmpImageOps::AspectHeight(m_settings.workpieceX, m_imageWidth, m_imageHeight), 2));
        return;
    }
    // The size handlers would chain the two fields; the core already gave the end result.
    SetGuarded(m_width, Fixed(size.width, 2));
    SetGuarded(m_height, Fixed(size.height, 2));
    // With the original size in force the picture decides both sides, so neither the sizes nor the
    // aspect box may be edited until the box is cleared.
    m_width->Disable();
    m_height->Disable();
    m_keepAspect->SetValue(true);
    m_keepAspect->Disable();
    // The guard kept OnSizeText from storing the sizes, so they are put into the settings here.
    m_settings.workpieceX = size.width;
    m_settings.workpieceY = size.height;
}

// Also the place where m_imageWidth, m_imageHeight and m_previewScale are renewed. They must match
// the image shown, because the aspect calculation and the crop selection use them. Without a valid
// image they keep their values.
void BMP_Import::UpdatePreview()
{
    const wxImage& image = CurrentImage();
    if (!image.IsOk())
        return;
    const wxSize window = m_preview->GetClientSize();
    m_imageWidth = image.GetWidth();
    m_imageHeight = image.GetHeight();
    m_previewScale = BmpImageOps::PreviewScale(window.x, window.y, image.GetWidth(), image.GetHeight());
    // Rescale replaces the image it is called on, so a copy is scaled and the picture keeps its
    // full resolution. At a scale of 0.01, 4000 x 50 pixels become 40 x 1: the height of 0.5 is
    // cut to 0 and raised to 1.
    wxImage shown = image.Copy();
    // A sliver still shows as one pixel rather than an empty picture.
    // Enlarged, each pixel stays a sharp square: the engraving follows pixels.
    shown.Rescale(std::max(1, static_cast<int>(m_previewScale * m_imageWidth)),
                  std::max(1, static_cast<int>(m_previewScale * m_imageHeight)),
                  m_previewScale > 1 ? wxIMAGE_QUALITY_NEAREST : wxIMAGE_QUALITY_HIGH);
    m_preview->SetImage(shown);
    m_preview->Refresh(true);
}

// Common end of the picture edits. The preview is renewed before the derived values because it
// stores the new image size they are worked out from; derived says whether they are needed.
void BMP_Import::PushImage(const wxImage& image, bool derived)
{
    m_stack.Push(image);
    m_undo->Enable();
    UpdatePreview();
    if (derived)
        UpdateDerivedValues();
}

// Each press goes back one step. When there is none left the user may return to the loaded
// picture; on Cancel the picture stays, and in both cases the button is off until PushImage
// enables it again.
void BMP_Import::Undo()
{
    if (m_stack.Undo() != BmpImageStack<wxImage>::UndoResult::Stepped) {
        // At the bottom (also before any edit, since the button starts enabled).
        wxMessageDialog ask(this, _("No more Undo available. Do you want to load the original Image?"), _("Undo"),
                            wxOK | wxCANCEL | wxCENTRE);
        if (ask.ShowModal() == wxID_OK)
            m_stack.RestoreLoaded();
        m_undo->Disable();
    }
    UpdatePreview();
    // The step undone may have been a turn or a crop, so the derived values are always renewed
    // here.
    UpdateDerivedValues();
}

void BMP_Import::OnRotate()
{
    // The angle passes the check OK gives it, told by the field's label.
    if (m_angle->GetValidator() == nullptr || !m_angle->GetValidator()->Validate(this))
        return;
    double angle = 0;
    // Only the answer of RotationRadians counts here; the rotation itself is given the angle from
    // the field.
    double radians = 0;
    if (NumberField::Take(m_angle, &angle) && BmpImageOps::RotationRadians(angle, radians))
        PushImage(WxImageEdits::Rotate(CurrentImage(), angle), false);
}

// Explains the pick in a message box and then arms the preview; the edit itself waits for
// OnPreviewReleased. Picking is armed again after the box because the selection mode differs: crop
// passes true, mono false.
void BMP_Import::StartPick(PendingPick pick, const wxString& caption, const wxString& text)
{
    m_preview->StartPicking(false);
    wxMessageDialog(this, text, caption, wxOK | wxCENTRE).ShowModal();
    // Finished from the preview's release, so no nested event loop waits here.
    m_preview->StartPicking(pick == PendingPick::Crop);
    // Set after the message box has closed, so a release before that cannot complete this pick.
    m_pending = pick;
}

// The pending pick is cleared before it is carried out, so one release completes one pick.
// Releases with nothing pending change nothing.
void BMP_Import::OnPreviewReleased()
{
    const PendingPick pick = m_pending;
    m_pending = PendingPick::None;
    if (pick == PendingPick::Crop) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // The preview shows a scaled picture, so the scale goes along with the request for the
        // selection.
        m_preview->GetSelection(x0, y0, x1, y1, m_previewScale);
        PushImage(WxImageEdits::Crop(CurrentImage(), x0, y0, x1, y1), true);
    } else if (pick == PendingPick::Mono) {
        unsigned char r = 0, g = 0, b = 0;
        m_preview->GetClickColour(r, g, b);
        // Mono keeps the picture's size, unlike the crop above, so no derived values are asked
        // for.
        PushImage(WxImageEdits::Mono(CurrentImage(), r, g, b), false);
    }
}

// Stores the side just typed and, with the aspect kept, lets the other one follow. Text that is
// not yet a valid number changes neither. The image size is checked first because the aspect needs
// both sides above zero.
void BMP_Import::OnSizeText(bool width)
{
    if (m_guard)
        return;
    myTextCtrl* field = width ? m_width : m_height;
    double value = 0;
    if (!NumberField::Take(field, &value))
        return;
    (width ? m_settings.workpieceX : m_settings.workpieceY) = value;
    if (!m_settings.keepAspect || m_imageWidth <= 0 || m_imageHeight <= 0)
        return;
    // The other field is set under the guard, or its own event would come back here and recompute
    // the field being typed in. Swapping the image sides makes the same function give a width from
    // a height.
    if (width)
        SetGuarded(m_height, Fixed(BmpImageOps::AspectHeight(value, m_imageWidth, m_imageHeight), 2));
    else
        SetGuarded(m_width, Fixed(BmpImageOps::AspectHeight(value, m_imageHeight, m_imageWidth), 2));
}

// Ticking the box makes the height follow the width; clearing it leaves both sizes as they are.
void BMP_Import::OnKeepAspect()
{
    m_settings.keepAspect = m_keepAspect->GetValue();
    if (m_settings.keepAspect && m_imageWidth > 0 && NumberField::Take(m_width, &m_settings.workpieceX))
        SetGuarded(m_height, Fixed(BmpImageOps::AspectHeight(m_settings.workpieceX, m_imageWidth, m_imageHeight), 2));
}

// A delay shown as 0.1 mm at 6000 mm/min, which is 100 mm/s, stands for 1 ms; at 12000 mm/min the
// same time is 0.2 mm.
void BMP_Import::OnWorkFeedText()
{
    if (m_guard)
        return;
    double feed = 0;
    if (NumberField::Take(m_feed, &feed)) {
        // The stored delay stays a time; the shown distance follows the feed.
        BmpSettings shown = m_settings;
        // Only the copy gets the new feed here; m_settings takes it over in UpdateDerivedValues.
        shown.workFeed = feed;
        SetGuarded(m_delay, Fixed(shown.ShownDelay(), 9));
    }
    // Must follow the new delay text: it reads feed and delay back together, and the old distance
    // at the new feed would be stored as a different time.
    UpdateDerivedValues();
}

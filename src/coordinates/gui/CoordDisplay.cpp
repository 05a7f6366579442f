/*
 * Builds and refreshes a page's position read-out. The first Create makes the controls for all
 * nine channels, and each call then hides everything and shows the channels that the filter and
 * the axis mapping select. The update methods write into those controls and pass over the ones not
 * created yet, so they do nothing visible before Create. m_shown holds the position last written
 * per channel; it lets UpdateValues skip unchanged fields and Create rewrite a value when the unit
 * changes.
 */
#include "coordinates/gui/CoordDisplay.h"

#include "coordinates/CoordFormat.h"
#include "coordinates/gui/LoadBar.h"
#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "foundation/TextMark.h"
#include "parameters/AxisMapping.h"
#include "widgets/gui/myTextCtrl.h"
#include "widgets/gui/wxLed.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

namespace {

const wxColour FieldText(255, 255, 128);
const wxColour FieldGround(0, 0, 160);
const wxColour NoOffset(0, 96, 0);
const wxColour Transformed(100, 0, 100);
const wxColour Forced(32, 32, 255);
const wxColour Alarm(255, 64, 0);
const wxColour HomeColour(240, 240, 0);
const wxColour Ready(48, 255, 48);
const wxColour LampDisabled(128, 128, 128);

// A lamp's off colour is a quarter of its on colour.
wxColour Dimmed(const wxColour& c)
{
    // Shifting by two divides by four and rounds down: (48, 255, 48) becomes (12, 63, 12).
    return wxColour(c.Red() >> 2, c.Green() >> 2, c.Blue() >> 2);
}

// The toolkit measures a label with its old font until it is drawn: size it
// from the text in its own font.
void Fit(wxStaticText* label)
{
    const wxFont font = label->GetFont();
    wxSize text = label->GetTextExtent(label->GetLabel());
    label->GetTextExtent(label->GetLabel(), &text.x, &text.y, nullptr, nullptr, &font);
    // The minimum size is what the grid reads, so Fit must follow each change of a label's text.
    // Two pixels are added as a margin.
    label->SetMinSize(text + wxSize(2, 0));
}

// A label sized for its font, not the default one.
wxStaticText* Label(wxWindow* parent, const wxString& text, const wxFont& font)
{
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    label->SetFont(font);
    Fit(label);
    return label;
}

bool Differs(double a, double b)
{
    // A NaN on either side counts as a difference, even against another NaN, so a NaN position is
    // written again at every update.
    return std::isnan(a) || std::isnan(b) || a != b;
}

// Inputs of the lamps per master slot: drive ready, limit -, home, limit +.
int LampInput(CoordDisplay::Lamp lamp, int master)
{
    // Each kind of lamp has its own block of ten inputs: for master slot 2, ready is 12, limit
    // minus 22, home 32 and limit plus 42.
    switch (lamp) {
    case CoordDisplay::LimitMinus:
        return 20 + master;
    case CoordDisplay::Home:
        return 30 + master;
    case CoordDisplay::LimitPlus:
        return 40 + master;
    case CoordDisplay::DriveReady:
        return 10 + master;
    }
    return -1;
}

} // namespace

// Four columns hold button, name, value and unit; the diagnostics page adds four for the lamps.
// Column 2, the value, takes up spare width. No controls exist until Create.
CoordDisplay::CoordDisplay(wxWindow* parent, int mode, ChannelAction onButton, ChannelAction onDoubleClick)
    : m_parent(parent), m_grid(new wxFlexGridSizer(mode == DiagnosticsPage ? 8 : 4, wxSize(4, 2))), m_mode(mode),
      m_withLamps(mode == DiagnosticsPage), m_onButton(std::move(onButton)), m_onDoubleClick(std::move(onDoubleClick))
{
    m_grid->AddGrowableCol(2);
}

wxTextCtrl* CoordDisplay::ValueControl(int id)
{
    // Wide enough for the longest position in the field's own font, no wider:
    // the main window must fit a 1024 x 768 screen.
    int width = 0;
    int height = 0;
    // m_nameFont must be set by now, which is why Create makes the fonts before any field.
    m_parent->GetTextExtent("-00000.000", &width, &height, nullptr, nullptr, &m_nameFont);
    auto* field = new myTextCtrl(m_parent, id, "0.000", wxDefaultPosition, wxSize(width + 16, height + 8),
                                 wxTE_READONLY | wxTE_RIGHT);
    field->SetForegroundColour(FieldText);
    field->SetBackgroundColour(FieldGround);
    field->SetFont(m_nameFont);
    field->SetToolTip(_("Double click to enter value or offset"));
    return field;
}

void CoordDisplay::Create(const ChannelFilter& filter, const AxisMapping& axes, bool inch, int machineType)
{
    // Set before anything is built, because CreateSections and the rewriting of values below read
    // it.
    m_inch = inch;
    if (!m_built) {
        int shown = 0;
        // The number of channels shown picks the font sizes, once: a later call with another
        // filter keeps the fonts of the first.
        for (int c = 0; c < Channels; ++c)
            shown += filter(c) ? 1 : 0;
        m_fontSize = CoordFormat::NameFontSize(shown);
        m_unitFont = wxFont(
            wxFontInfo(CoordFormat::UnitFontSize(shown)).Family(wxFONTFAMILY_SWISS).FaceName(Verbatim("Arial Narrow")));
        m_nameFont = wxFont(wxFontInfo(m_fontSize).Family(wxFONTFAMILY_SWISS).Bold().FaceName(Verbatim("Arial Black")));
        if (m_withLamps) {
            // Fills the four cells above button, name, value and unit, so that the captions land
            // over the lamp columns.
            for (int i = 0; i < 4; ++i)
                m_grid->AddSpacer(0);
            // The order is that of the Lamp enum, since LampCaption indexes m_captions with it.
            // The texts are only marked here and translated when the label is made.
            const char* const captions[4] = {wxTRANSLATE("Limit-"), wxTRANSLATE("Home"), wxTRANSLATE("Limit+"),
                                             wxTRANSLATE("Ready")};
            for (std::size_t k = 0; k < 4; ++k) {
                m_captions[k] = new wxStaticText(m_parent, wxID_ANY, wxGetTranslation(captions[k]));
                m_grid->Add(m_captions[k], wxSizerFlags().Center());
            }
        }
        const wxString label = m_withLamps ? _("Home") : _("Zero");
        // Controls are made for channels the filter refuses as well, so that a later call can show
        // them without rebuilding the grid.
        for (int c = 0; c < Channels; ++c) {
            const std::size_t i = Index(c);
            // The font size serves as the height in dialog units, so the buttons grow with the
            // axis names.
            m_buttons[i] = new wxButton(m_parent, wxID_ANY, label, wxDefaultPosition,
                                        m_parent->ConvertDialogToPixels(wxSize(25, m_fontSize)));
            // The channel is captured by value, as the loop variable is gone when the event comes.
            // The handler also holds this panel, which must therefore outlive the events of its
            // controls.
            m_buttons[i]->Bind(wxEVT_BUTTON, [this, c](wxCommandEvent&) {
                if (m_onButton)
                    m_onButton(c);
            });
            m_names[i] = Label(m_parent, wxString::FromUTF8(axes.GetChannelName(c)), m_nameFont);
            m_values[i] = ValueControl(wxID_ANY);
            m_values[i]->Bind(wxEVT_LEFT_DCLICK, [this, c](wxMouseEvent&) {
                if (m_onDoubleClick)
                    m_onDoubleClick(c);
            });
            m_units[i] = Label(m_parent, AxisUnitText(axes, c, inch), m_unitFont);
            m_grid->Add(m_buttons[i], wxSizerFlags().CenterVertical());
            m_grid->Add(m_names[i], wxSizerFlags().CenterVertical());
            m_grid->Add(m_values[i], wxSizerFlags().Expand());
            m_grid->Add(m_units[i], wxSizerFlags().CenterVertical());
            if (m_withLamps) {
                // Same order as the Lamp enum: k is both the index of the colour and the first
                // index of m_lamps.
                const wxColour on[4] = {Alarm, HomeColour, Alarm, Ready};
                for (int k = 0; k < 4; ++k) {
                    auto* lamp = new wxLed(m_parent, wxID_ANY, LampDisabled, on[k], Dimmed(on[k]));
                    lamp->SetOn(false);
                    m_lamps[Index(k)][i] = lamp;
                    m_grid->Add(lamp, wxSizerFlags().Center());
                }
            }
        }
        // These pages have the four-column grid, which a section row fills exactly.
        if (m_mode == ProgramPage || m_mode == JogPage)
            CreateSections(machineType);
        m_built = true;
    }
    for (int c = 0; c < Channels; ++c) {
        const std::size_t i = Index(c);
        // Everything is hidden first, so an axis that has dropped out of the filter or the mapping
        // does not stay visible.
        for (wxWindow* w : {static_cast<wxWindow*>(m_buttons[i]), static_cast<wxWindow*>(m_names[i]),
                            static_cast<wxWindow*>(m_values[i]), static_cast<wxWindow*>(m_units[i])})
            w->Hide();
        for (auto& lamps : m_lamps)
            if (lamps[i])
                lamps[i]->Hide();
        // Refreshed for hidden channels too: the formatting and the lamps rely on the mapping of
        // the latest call.
        m_rotary[i] = AxisMapping::IsRotaryName(axes.GetNameOfChannel(c));
        m_master[i] = axes.GetMasterAxis(c);
    }
    // X, Y, Z, A, B, C, U, V, W: the names a read-out shows.
    for (int name = 1; name <= 9; ++name) {
        const int c = axes.GetChannelOfName(name);
        // The name may have no channel, and a channel beyond the nine would index past the arrays.
        if (c < 0 || c >= Channels || !filter(c))
            continue;
        const std::size_t i = Index(c);
        m_buttons[i]->Show();
        m_names[i]->SetLabel(wxString::FromUTF8(axes.GetChannelName(c)));
        Fit(m_names[i]);
        m_names[i]->Show();
        m_values[i]->Show();
        m_units[i]->SetLabel(AxisUnitText(axes, c, inch));
        Fit(m_units[i]);
        m_units[i]->Show();
        for (auto& lamps : m_lamps)
            if (lamps[i])
                lamps[i]->Show();
        // The unit may have changed under an axis that stands still: its
        // value is written anew in that unit now, not at its next move.
        if (!std::isnan(m_shown[c]))
            m_values[i]->ChangeValue(wxString::FromUTF8(CoordFormat::Position(m_shown[c], m_inch, m_rotary[i])));
    }
    // The feed is shown in the axes' length unit.
    if (auto* unit = dynamic_cast<wxStaticText*>(m_sections[0][2])) {
        unit->SetLabel(FeedUnit(inch));
        Fit(unit);
    }
}

wxString CoordDisplay::FeedUnit(bool inch)
{
    return inch ? _("inch/min") : _("mm/min");
}

void CoordDisplay::CreateSections(int machineType)
{
    // The section fields share the look of the axis fields but have no double-click action, so the
    // tooltip that promises one is removed.
    auto field = [this] {
        wxTextCtrl* f = ValueControl(wxID_ANY);
        f->UnsetToolTip();
        return f;
    };
    m_feed = field();
    AddSectionRow("F", m_feed, FeedUnit(m_inch), 0);
    m_spindle = field();
    // For this machine type the same field shows a pressure: only label and unit differ, and
    // SetSpindleSpeed still fills it.
    if (machineType == 6)
        AddSectionRow(_("P"), m_spindle, _("bar"), 1);
    else
        AddSectionRow(_("S"), m_spindle, _("1/min"), 1);
    m_loadGauge = new LoadBar(m_parent, 150, m_parent->ConvertDialogToPixels(wxSize(-1, 8)));
    // The last argument is the slot in m_sections, not the place on screen. Load uses slot 3 yet
    // is added before V in slot 2, so it appears above it.
    AddSectionRow(_("Load"), m_loadGauge, "%", 3);
    // The load row's unit cell doubles as its text, which SetSpindleLoad overwrites. The cast
    // holds because AddSectionRow puts a wxStaticText in that cell, and it must come after that
    // call.
    m_loadText = static_cast<wxStaticText*>(m_sections[3][2]);
    m_aux = field();
    AddSectionRow("V", m_aux, "V", 2);
}

void CoordDisplay::AddSectionRow(const wxString& label, wxWindow* value, const wxString& unit, int row)
{
    auto* name = Label(m_parent, label, m_nameFont);
    auto* unitText = Label(m_parent, unit, m_unitFont);
    // A tiny window instead of a sizer spacer fills the button column, so that ShowSections can
    // hide it together with the rest of the row.
    auto* spacer = new wxWindow(m_parent, wxID_ANY, wxDefaultPosition, wxSize(1, 1));
    m_grid->Add(spacer);
    m_grid->Add(name, wxSizerFlags().CenterVertical());
    m_grid->Add(value, wxSizerFlags().Expand().CenterVertical());
    m_grid->Add(unitText, wxSizerFlags().CenterVertical());
    m_sections[Index(row)] = {name, value, unitText};
    m_sectionSpacers[Index(row)] = spacer;
}

void CoordDisplay::ShowSections(bool feed, bool spindle, bool auxiliary, bool load)
{
    // Same order as the slots of m_sections. Only visibility changes here; laying out the grid
    // again is left to the caller.
    const bool show[4] = {feed, spindle, auxiliary, load};
    for (std::size_t row = 0; row < 4; ++row) {
        if (!m_sectionSpacers[row])
            continue;
        m_sectionSpacers[row]->Show(show[row]);
        for (wxWindow* w : m_sections[row])
            w->Show(show[row]);
    }
}

bool CoordDisplay::UpdateValues(const AxisVector& position)
{
    bool changed = false;
    // Compares all nine channels, shown or not, so that an update without any movement ends before
    // logging or touching a control.
    for (int c = 0; c < Channels; ++c)
        changed = changed || Differs(position[c], m_shown[c]);
    if (!changed)
        return false;
    LogMessage(0x45, "UpdateValues X=%f Y=%f Z=%f", position[0], position[1], position[2]);
    for (int c = 0; c < Channels; ++c) {
        const std::size_t i = Index(c);
        // m_shown changes only together with the field's text. A hidden channel keeps its old
        // value, so once Create shows it again the next update sees the difference and writes it.
        // IsShown tells the field's own state, so fields on a page that is not in front are still
        // updated.
        if (!m_values[i] || !m_values[i]->IsShown() || !Differs(position[c], m_shown[c]))
            continue;
        m_shown[c] = position[c];
        m_values[i]->ChangeValue(wxString::FromUTF8(CoordFormat::Position(position[c], m_inch, m_rotary[i])));
    }
    return true;
}

// The value arrives in mm per minute and is converted only for display: 254 is shown as 10 when
// lengths are in inches.
void CoordDisplay::SetFeed(double value)
{
    // A path feed, per minute in the unit the linear axes read in.
    if (m_feed)
        m_feed->ChangeValue(wxString::FromUTF8(CoordFormat::OneDecimal(m_inch ? Utils::MmToInch(value) : value)));
}

void CoordDisplay::SetSpindleSpeed(double value)
{
    if (m_spindle)
        m_spindle->ChangeValue(wxString::FromUTF8(CoordFormat::OneDecimal(value)));
}

void CoordDisplay::SetAuxValue(double value)
{
    if (m_aux)
        m_aux->ChangeValue(wxString::FromUTF8(CoordFormat::OneDecimal(value)));
}

void CoordDisplay::SetSpindleLoad(double percent)
{
    // Gauge and text are created together, so this check covers m_loadText as well.
    if (!m_loadGauge)
        return;
    const CoordFormat::Load load = CoordFormat::SpindleLoad(percent);
    m_loadGauge->SetForegroundColour(load.overload ? Alarm : Ready);
    // The gauge's range ends at 150 %; the text still tells the real load.
    m_loadGauge->SetValue(std::isnan(percent) ? 0 : std::clamp(load.gauge, 0, m_loadGauge->GetRange()));
    m_loadText->SetLabel(wxString::FromUTF8(load.text));
    Fit(m_loadText);
}

void CoordDisplay::SetOffsetState(int state)
{
    m_offsetState = state;
    // A state other than 0, 1 or 2 leaves the colours as they are. Only the axis fields are
    // recoloured; feed and spindle have their own marks.
    const wxColour* colour = state == 0 ? &NoOffset : state == 1 ? &FieldGround : state == 2 ? &Transformed : nullptr;
    if (!colour)
        return;
    for (wxTextCtrl* field : m_values)
        if (field) {
            field->SetBackgroundColour(*colour);
            field->Refresh();
        }
}

void CoordDisplay::MarkFeedForced(bool forced)
{
    if (!m_feed)
        return;
    // Unforced returns to the ground colour that ValueControl gave the field, whatever the offset
    // state of the axis fields.
    m_feed->SetBackgroundColour(forced ? Forced : FieldGround);
    m_feed->Refresh();
}

void CoordDisplay::MarkSpindleForced(bool forced)
{
    if (!m_spindle)
        return;
    m_spindle->SetBackgroundColour(forced ? Forced : FieldGround);
    m_spindle->Refresh();
}

void CoordDisplay::EnableButtons(bool enable)
{
    for (wxButton* button : m_buttons)
        if (button)
            button->Enable(enable);
}

void CoordDisplay::UpdateLeds(const std::function<bool(int input)>& readInput)
{
    if (!m_withLamps)
        return;
    for (int c = 0; c < Channels; ++c) {
        const std::size_t i = Index(c);
        // The four lamps of a channel are created, shown and hidden together, so the first one
        // stands for all. A negative master slot has to be skipped: -1 would turn limit minus into
        // input 19, which belongs to the drive-ready block.
        if (!m_lamps[LimitMinus][i] || !m_lamps[LimitMinus][i]->IsShown() || m_master[i] < 0)
            continue;
        for (Lamp lamp : {LimitMinus, Home, LimitPlus, DriveReady})
            SetLedState(m_lamps[lamp][i], readInput(LampInput(lamp, m_master[i])));
    }
}

int CoordDisplay::AxisOfControl(int id) const
{
    // The controls get their ids from the toolkit, so an id can only be found by comparing it with
    // each control. Name labels, units and lamps are not matched.
    for (int c = 0; c < Channels; ++c) {
        const std::size_t i = Index(c);
        if ((m_buttons[i] && m_buttons[i]->GetId() == id) || (m_values[i] && m_values[i]->GetId() == id))
            return c;
    }
    return -1;
}

wxString CoordDisplay::AxisUnitText(const AxisMapping& axes, int channel, bool inch)
{
    // Being rotary follows from the name mapped to the channel, not from the channel number, so a
    // new mapping can change the unit.
    const bool rotary = AxisMapping::IsRotaryName(axes.GetNameOfChannel(channel));
    return wxGetTranslation(wxString::FromUTF8(CoordFormat::UnitText(inch, rotary)));
}

#pragma once

#include "foundation/AxisVector.h"

#include <wx/font.h>
#include <wx/string.h>

#include <array>
#include <functional>

class AxisMapping;
class wxFlexGridSizer;
class LoadBar;
class wxLed;
class wxStaticText;
class wxTextCtrl;
class wxButton;
class wxWindow;

// One page's position read-out: per shown axis a "Zero" (or "Home") button,
// the axis name, the position in large type and its unit; on the
// diagnostics page four lamps per axis; on the program and jog pages the
// feed, spindle, auxiliary and spindle-load rows. The controls belong to the
// parent window; the panel lays them out in a grid of its own that the
// caller puts where it wants. GUI thread only.
class CoordDisplay {
public:
    enum Mode { ProgramPage = 0, JogPage = 1, DiagnosticsPage = 2, CustomPage = 3 };
    enum Lamp { LimitMinus = 0, Home = 1, LimitPlus = 2, DriveReady = 3 };
    using ChannelAction = std::function<void(int channel)>;
    using ChannelFilter = std::function<bool(int channel)>;

    // onButton: the axis button of a channel; onDoubleClick: its value field.
    CoordDisplay(wxWindow* parent, int mode, ChannelAction onButton, ChannelAction onDoubleClick);
    virtual ~CoordDisplay() = default;
    CoordDisplay(const CoordDisplay&) = delete;
    CoordDisplay& operator=(const CoordDisplay&) = delete;

    // The grid the caller adds to its own layout.
    wxFlexGridSizer* Sizer() const { return m_grid; }

    // Creates the controls on the first call; every call decides again which
    // channels are shown: those the filter takes, in the order of the axis
    // names X..W (names A1..Z3 are never shown).
    void Create(const ChannelFilter& filter, const AxisMapping& axes, bool inch, int machineType);
    void ShowSections(bool feed, bool spindle, bool auxiliary, bool load);
    // False when every position equals what the fields show.
    bool UpdateValues(const AxisVector& position);
    void SetFeed(double value);
    void SetSpindleSpeed(double value);
    void SetAuxValue(double value);
    void SetSpindleLoad(double percent);
    // 0 no work offset (G53), 1 a work offset, 2 a transformation as well.
    void SetOffsetState(int state);
    void MarkFeedForced(bool forced);
    void MarkSpindleForced(bool forced);
    void EnableButtons(bool enable);
    // Diagnostics page only: lamps from the inputs of each axis' master slot.
    void UpdateLeds(const std::function<bool(int input)>& readInput);

    // The channel of an axis button or value field of this panel, else -1.
    int AxisOfControl(int id) const;
    // The degree sign for a rotary axis, else "inch" or "mm", translated.
    static wxString AxisUnitText(const AxisMapping& axes, int channel, bool inch);

    // For tests.
    wxTextCtrl* ValueField(int channel) const { return m_values[Index(channel)]; }
    wxStaticText* UnitLabel(int channel) const { return m_units[Index(channel)]; }
    wxButton* AxisButton(int channel) const { return m_buttons[Index(channel)]; }
    wxLed* LampOf(int channel, Lamp lamp) const { return m_lamps[lamp][Index(channel)]; }
    // The caption over a lamp column (diagnostics page only, once created).
    wxStaticText* LampCaption(Lamp lamp) const { return m_captions[lamp]; }
    wxTextCtrl* FeedField() const { return m_feed; }
    wxTextCtrl* SpindleField() const { return m_spindle; }
    wxTextCtrl* AuxField() const { return m_aux; }
    LoadBar* LoadGauge() const { return m_loadGauge; }
    wxStaticText* LoadText() const { return m_loadText; }
    // The unit beside the F (0) and S (1) read-outs.
    wxWindow* SectionUnit(int row) const { return m_sections[Index(row)][2]; }
    int NameFontSize() const { return m_fontSize; }

private:
    static constexpr int Channels = 9;
    static std::size_t Index(int channel) { return static_cast<std::size_t>(channel); }
    wxTextCtrl* ValueControl(int id);
    void AddSectionRow(const wxString& label, wxWindow* value, const wxString& unit, int row);
    void CreateSections(int machineType);
    // The unit of the F read-out: mm/min, or inch/min when lengths are in inch.
    static wxString FeedUnit(bool inch);

    wxWindow* m_parent;
    wxFlexGridSizer* m_grid;
    int m_mode;
    bool m_withLamps;
    ChannelAction m_onButton;
    ChannelAction m_onDoubleClick;
    bool m_built = false;
    bool m_inch = false;
    int m_fontSize = 20;
    int m_offsetState = 1;
    wxFont m_nameFont;
    wxFont m_unitFont;
    std::array<wxButton*, Channels> m_buttons{};
    std::array<wxStaticText*, Channels> m_names{};
    std::array<wxTextCtrl*, Channels> m_values{};
    std::array<wxStaticText*, Channels> m_units{};
    std::array<bool, Channels> m_rotary{};
    std::array<int, Channels> m_master{};
    std::array<std::array<wxLed*, Channels>, 4> m_lamps{};
    std::array<wxStaticText*, 4> m_captions{};
    AxisVector m_shown;
    // feed, spindle, auxiliary, load: the cells of each section row.
    std::array<std::array<wxWindow*, 3>, 4> m_sections{};
    std::array<wxWindow*, 4> m_sectionSpacers{};
    wxTextCtrl* m_feed = nullptr;
    wxTextCtrl* m_spindle = nullptr;
    wxTextCtrl* m_aux = nullptr;
    LoadBar* m_loadGauge = nullptr;
    wxStaticText* m_loadText = nullptr;
};

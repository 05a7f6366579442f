/*
 * Widgets are registered under keys in two tables, one for controls and one for displays, and the
 * rest of the window addresses them by key. Several widgets may share a key, so the setters walk
 * the matching entries and update each according to its kind. Events take the opposite way, from
 * window id to key. Enabling goes through the user's rights, and the start button has rules of its
 * own that also weigh machine status and a hold. Register the widgets first: a key without entries
 * is ignored.
 */
#include "mainwindow/GUI_Handler.h"

#include "foundation/FormatString.h"
#include "foundation/TextMark.h"
#include "interpreter/TextCatalog.h"
#include "mainwindow/ActionRights.h"

#include <limits>
#include <utility>

using Picture = GuiWidgets::Picture;

GUI_Handler::GUI_Handler(GuiWidgets& widgets, std::function<bool(int)> rights, std::function<int()> machineStatus)
    : m_widgets(widgets), m_rights(std::move(rights)), m_machineStatus(std::move(machineStatus))
{}

bool GUI_Handler::AddControl(ControlKind kind, int key, int windowId, int lampId)
{
    // The entry takes over whether the widget is enabled now, while its state starts as off
    // whatever the widget shows.
    m_controls.push_back({kind, key, windowId, lampId, false, m_widgets.IsEnabled(windowId)});
    return true;
}

bool GUI_Handler::AddDisplay(DisplayKind kind, int key, int windowId)
{
    // A window of another kind is refused, so later calls can rely on the entry's kind.
    if (!m_widgets.IsKind(windowId, kind))
        return false;
    // A picture shows nothing known yet: its first value is always written.
    double value = kind == DisplayKind::Slider    ? m_widgets.GetSliderPosition(windowId)
                   : kind == DisplayKind::Picture ? std::numeric_limits<double>::quiet_NaN()
                                                  : 0.0;
    m_displays.push_back({kind, key, windowId, value});
    return true;
}

int GUI_Handler::GetSpecialGuiMode(int userLevel) const
{
    // User levels 1 and 2 get mode 1 whenever a special mode is set: mode 2 gives 1 for them and
    // stays 2 for the others. Mode 0 remains 0 for everyone.
    if (m_specialGuiMode != 0 && (userLevel == 1 || userLevel == 2))
        return 1;
    return m_specialGuiMode;
}

// Start with after = -1 and pass the last result back in to visit the entries of a key in the
// order they were added; -1 ends the walk.
int GUI_Handler::FindNextControl(int key, int after) const
{
    for (int i = after + 1; i < static_cast<int>(m_controls.size()); ++i)
        if (m_controls[i].key == key)
            return i;
    return -1;
}

int GUI_Handler::FindNextDisplay(int key, int after) const
{
    for (int i = after + 1; i < static_cast<int>(m_displays.size()); ++i)
        if (m_displays[i].key == key)
            return i;
    return -1;
}

bool GUI_Handler::GetControlState(int key) const
{
    // The first control speaks for the key, since SetControlState gives the same state to each of
    // them. An unknown key reads as off.
    int i = FindNextControl(key, -1);
    return i >= 0 && m_controls[i].state;
}

bool GUI_Handler::IsControlEnabled(int key) const
{
    int i = FindNextControl(key, -1);
    return i >= 0 && m_controls[i].enabled;
}

int GUI_Handler::GetControlKeyOfEvent(int windowId) const
{
    for (const ControlEntry& c : m_controls)
        if (c.windowId == windowId)
            return c.key;
    return 0;
}

int GUI_Handler::GetKeyOfEvent(int windowId) const
{
    // Controls come first, so a window registered in both tables reports its control key. 0 means
    // unknown.
    if (int key = GetControlKeyOfEvent(windowId))
        return key;
    for (const DisplayEntry& d : m_displays)
        if (d.windowId == windowId)
            return d.key;
    return 0;
}

int GUI_Handler::GetEventIdOfKey(int key) const
{
    int i = FindNextControl(key, -1);
    return i >= 0 ? m_controls[i].windowId : 0;
}

// 0 means that the key needs no right, and EnableControls then follows the caller's wish.
int GUI_Handler::RightOfKey(int key)
{
    switch (key) {
    case KeyStart:
        return 11030000;
    case KeyEditProgram:
        return 10010101;
    case KeySpindleCw:
        return 11060100;
    case KeySpindleCcw:
        return 11060200;
    // The same rights as the toggles' action (M7 mist, M8 flood).
    case KeyMist:
        return ActionRights::Mist;
    case KeyFlood:
        return ActionRights::Flood;
    case KeyToolLength:
        return 65312192;
    case KeyToolChange:
        return 13030000;
    // The same ids as RightOverrideFeed and RightOverrideSpindle in FrameOverrides, which checks
    // them again when the value is set. Change them together, or an enabled button would have no
    // effect.
    case KeyFeedReset:
        return 11050100;
    case KeySpindleReset:
        return 11050200;
    default:
        return 0;
    }
}

void GUI_Handler::EnableControls(int key, bool enable)
{
    bool effective = enable;
    int right = RightOfKey(key);
    // Rights are asked only for enabling; disabling works for every user. Without a rights
    // callback a key that needs a right stays disabled.
    if (enable && right != 0)
        effective = m_rights && m_rights(right);
    for (int i = FindNextControl(key, -1); i >= 0; i = FindNextControl(key, i)) {
        m_controls[i].enabled = effective;
        m_widgets.Enable(m_controls[i].windowId, effective);
    }
}

void GUI_Handler::SetControlState(int key, bool state)
{
    for (int i = FindNextControl(key, -1); i >= 0; i = FindNextControl(key, i)) {
        ControlEntry& c = m_controls[i];
        c.state = state;
        // A lampId of 0 stands for a control without a lamp.
        if (c.lampId != 0)
            m_widgets.SetLamp(c.lampId, state);
        // The tool length button also shows its state as G-code, G43 for on and G49 for off. A
        // plain button has no pressed look, so just its entry and lamp change.
        if (c.kind == ControlKind::TwoState) {
            if (key == KeyToolLength)
                m_widgets.SetLabel(c.windowId, state ? "G43" : "G49");
            m_widgets.SetToggle(c.windowId, state);
        } else if (c.kind == ControlKind::BitmapButton) {
            m_widgets.SetToggle(c.windowId, state);
        }
    }
}

bool GUI_Handler::ToggleControl(int key)
{
    // Derived from the first control and then written to all of the key, which brings differing
    // ones back in line.
    bool state = !GetControlState(key);
    SetControlState(key, state);
    return state;
}

void GUI_Handler::ShowControls(int key, bool show, const std::string& label)
{
    for (int i = FindNextControl(key, -1); i >= 0; i = FindNextControl(key, i)) {
        const ControlEntry& c = m_controls[i];
        if (c.lampId != 0)
            m_widgets.Show(c.lampId, show);
        // The label is for plain buttons; an empty one leaves the present text. The control's lamp
        // is shown or hidden along with it.
        if (c.kind == ControlKind::Plain && !label.empty())
            m_widgets.SetLabel(c.windowId, label);
        m_widgets.Show(c.windowId, show);
    }
}

void GUI_Handler::SetControlLabel(int key, const std::string& label)
{
    for (int i = FindNextControl(key, -1); i >= 0; i = FindNextControl(key, i))
        m_widgets.SetLabel(m_controls[i].windowId, label);
}

void GUI_Handler::SetToolTip(int key, const std::string& text)
{
    for (int i = FindNextControl(key, -1); i >= 0; i = FindNextControl(key, i))
        m_widgets.SetToolTip(m_controls[i].windowId, text);
    for (int i = FindNextDisplay(key, -1); i >= 0; i = FindNextDisplay(key, i)) {
        DisplayKind kind = m_displays[i].kind;
        // Sliders, lamps and labels under the key keep the tips they have.
        if (kind == DisplayKind::Text || kind == DisplayKind::Picture)
            m_widgets.SetToolTip(m_displays[i].windowId, text);
    }
}

void GUI_Handler::SetControlsMinSize(int key, int width, int height)
{
    for (int i = FindNextControl(key, -1); i >= 0; i = FindNextControl(key, i))
        m_widgets.SetMinSize(m_controls[i].windowId, width, height);
    for (int i = FindNextDisplay(key, -1); i >= 0; i = FindNextDisplay(key, i))
        if (m_displays[i].kind == DisplayKind::Text)
            m_widgets.SetMinSize(m_displays[i].windowId, width, height);
}

void GUI_Handler::ShowDisplays(int key, bool show)
{
    // Labels stay visible when the values beside them are hidden.
    for (int i = FindNextDisplay(key, -1); i >= 0; i = FindNextDisplay(key, i))
        if (m_displays[i].kind != DisplayKind::Label)
            m_widgets.Show(m_displays[i].windowId, show);
}

void GUI_Handler::SetDisplayText(int key, const std::string& text)
{
    for (int i = FindNextDisplay(key, -1); i >= 0; i = FindNextDisplay(key, i)) {
        DisplayKind kind = m_displays[i].kind;
        if (kind == DisplayKind::Text || kind == DisplayKind::Label)
            m_widgets.SetText(m_displays[i].windowId, text);
    }
}

void GUI_Handler::SetSliderDisplays(int key, double value)
{
    for (int i = FindNextDisplay(key, -1); i >= 0; i = FindNextDisplay(key, i)) {
        const DisplayEntry& d = m_displays[i];
        if (d.kind == DisplayKind::Slider)
            m_widgets.SetSliderPosition(d.windowId, static_cast<int>(value));
        else if (d.kind == DisplayKind::Text)
            m_widgets.SetText(d.windowId, FormatString("%0.3f", value));
    }
}

void GUI_Handler::SetDisplayValue(int key, double value)
{
    switch (key) {
    // The status picture is written by ShowMachineStatus instead, so a value sent under these keys
    // is ignored.
    case KeyStatusPicture:
    case KeyJogSpeed:
        return;
    case KeyFeedOverride: {
        // Red only on the move into or out of a feed hold, not on every change.
        int first = FindNextDisplay(key, -1);
        // The first display of the key carries the colour and the remembered value. Going from 80
        // to 0 turns it red, a further 0 changes nothing, and 0 to 80 turns it back. The value is
        // stored after the comparison, or no move would be seen.
        if (first >= 0) {
            DisplayEntry& d = m_displays[first];
            if (d.value == 0.0 && value != 0.0)
                m_widgets.SetFeedHoldColour(d.windowId, false);
            else if (d.value != 0.0 && value == 0.0)
                m_widgets.SetFeedHoldColour(d.windowId, true);
            d.value = value;
        }
        SetSliderDisplays(key, value);
        return;
    }
    case KeySpindleOverride:
    case KeyThcOverride:
        SetSliderDisplays(key, value);
        return;
    case KeySoftLimits:
        // A new picture lays out its whole group again: only on a change.
        for (int i = FindNextDisplay(key, -1); i >= 0; i = FindNextDisplay(key, i)) {
            DisplayEntry& d = m_displays[i];
            // The stored value decides here, so the same value sent again does not touch the
            // picture. 0 means soft limits off and shows the attention picture.
            if (d.kind != DisplayKind::Picture || d.value == value)
                continue;
            d.value = value;
            m_widgets.SetPicture(d.windowId, value == 0.0 ? Picture::Attention : Picture::Empty);
        }
        return;
    default:
        for (int i = FindNextDisplay(key, -1); i >= 0; i = FindNextDisplay(key, i)) {
            const DisplayEntry& d = m_displays[i];
            bool on = value != 0.0;
            // Compared with the lamp itself rather than the entry's value, which this branch does
            // not keep up to date.
            if (d.kind == DisplayKind::Lamp && m_widgets.IsLampOn(d.windowId) != on)
                m_widgets.SetLamp(d.windowId, on);
        }
        return;
    }
}

// The numbers are those of EstopMonitor::Status and must stay in step with it. Ready (0) and
// unknown numbers share the default.
Picture GUI_Handler::PictureOfStatus(int status)
{
    switch (status) {
    case -1:
        return Picture::Demo;
    case 1:
        return Picture::EmergencyStop;
    case 2:
        return Picture::Disconnected;
    case 3:
        return Picture::Alarm;
    case 4:
        return Picture::SafetyCircuit;
    case 5:
        return Picture::Door;
    case 6:
        return Picture::Maintenance;
    case 7:
        return Picture::Handwheel;
    default:
        return Picture::Ready;
    }
}

std::string GUI_Handler::ToolTipOfStatus(int status, bool usbHandwheel)
{
    const char* text = "";
    switch (status) {
    case -1:
        text = TextMark("Software runs in demo mode\n(no hardware connected)");
        break;
    case 1:
        text = TextMark("Emergency Stop active\nplease release button at the machine");
        break;
    case 2:
        text = TextMark("Hardware disconnected\nuse Configuration -> Hardware or double click to reconnect");
        break;
    case 3:
        text = TextMark("Alarm input triggered\nsee diagnosis page for details");
        break;
    case 4:
        text = TextMark("Safety circuit problem\nplease check hardware and wiring");
        break;
    case 5:
        text = TextMark("Door is open\nplease close before continuing");
        break;
    case 6:
        text = TextMark("Attention! Maintenance mode\nLimited operation while door is open");
        break;
    case 7:
        text = usbHandwheel
                   ? TextMark(
                         "Handwheel jogging mode is enabled. Set the rotary\nswitch to 'off' to return to normal mode.")
                   : TextMark("Handwheel jogging mode is enabled. Release the\npushbutton to return to normal mode.");
        break;
    default:
        // Ready has no tip; ShowMachineStatus sets the empty text all the same, so it replaces the
        // tip of the fault before.
        return "";
    }
    // The texts above are only marked; the translation is looked up here, at each call.
    return TextCatalog::Translate(text);
}

void GUI_Handler::ShowMachineStatus(int status, bool usbHandwheel)
{
    Picture picture = PictureOfStatus(status);
    std::string tip = ToolTipOfStatus(status, usbHandwheel);
    for (int i = FindNextDisplay(KeyStatusPicture, -1); i >= 0; i = FindNextDisplay(KeyStatusPicture, i)) {
        const DisplayEntry& d = m_displays[i];
        if (d.kind != DisplayKind::Picture)
            continue;
        m_widgets.Show(d.windowId, true);
        m_widgets.SetPicture(d.windowId, picture);
        m_widgets.SetToolTip(d.windowId, tip);
    }
}

std::string GUI_Handler::StartButtonLabel(int mode)
{
    switch (mode) {
    case StartModeStart:
        return TextCatalog::Translate("Start");
    case StartModeStop:
        return TextCatalog::Translate("Stop");
    case StartModeRunFrom:
        return TextCatalog::Translate("Run from");
    case StartModeResume:
        return TextCatalog::Translate("Resume");
    default:
        return "";
    }
}

// The button is first disabled and then enabled again only if the request, the machine status, the
// hold and the user's right agree. The first control under KeyStart is the one that counts.
void GUI_Handler::SetStartButtonMode(int mode, bool enable)
{
    int i = FindNextControl(KeyStart, -1);
    if (i < 0)
        return;
    ControlEntry& c = m_controls[i];
    m_widgets.Enable(c.windowId, false);
    c.enabled = false;
    // Keeps what the caller asked for, before the conditions below reduce it, so that HoldStart
    // can weigh the same request again.
    m_startRequested = enable;
    // Demo (-1) and ready (0) pass. This test also covers "Stop", unlike the hold and the right
    // below.
    if (m_machineStatus && m_machineStatus() > 0)
        enable = false;
    if (m_startHeld && mode != StartModeStop)
        enable = false;
    // As "Stop" it is open to everyone; starting needs the user's right.
    if (mode != StartModeStop && m_rights && !m_rights(RightOfKey(KeyStart)))
        enable = false;
    m_startButtonMode = mode;
    // A start button of another kind keeps its label and stays disabled; just the mode is
    // remembered.
    if (c.kind != ControlKind::TwoState)
        return;
    std::string label = StartButtonLabel(mode);
    // An unknown mode has no label, so the old text remains.
    if (!label.empty())
        m_widgets.SetLabel(c.windowId, label);
    m_widgets.Enable(c.windowId, enable);
    c.enabled = enable;
}

void GUI_Handler::HoldStart(bool hold)
{
    m_startHeld = hold;
    // Replays the last mode and request under the new hold. If "Start" was requested as enabled, a
    // hold disables it and the release enables it again, provided status and right still allow it.
    SetStartButtonMode(m_startButtonMode, m_startRequested);
}

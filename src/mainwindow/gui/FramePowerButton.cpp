/*
 * Shows or hides the power-off button by a GUI setting and runs the shut-down it starts. A press
 * moves the close sequence to PowerOff and starts the shutdown macro; Tick, called regularly,
 * requests the close once the back end is no longer busy.
 */
#include "mainwindow/gui/FramePowerButton.h"

#include "foundation/LogMessage.h"
#include "mainwindow/CloseSequence.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "parameters/GuiParameters.h"

#include <wx/button.h>
#include <wx/window.h>

namespace {

wxWindow* PowerButton(wxWindow& root)
{
    return wxWindow::FindWindowByName("ID_BITMAPBUTTON2", &root);
}

} // namespace

FramePowerButton::FramePowerButton(wxWindow& root, MainMenuBar& menus, CloseSequence& closing, Host host)
    : m_root(root), m_menus(menus), m_closing(closing), m_host(std::move(host))
{
    if (wxWindow* button = PowerButton(root))
        button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPress(); });
    ApplyOption();
}

bool FramePowerButton::OptionOn()
{
    return TheGuiParameters().powerButtonShow;
}

void FramePowerButton::ApplyOption()
{
    const bool on = OptionOn();
    if (wxWindow* button = PowerButton(m_root)) {
        button->Show(on);
        button->Enable(on);
        if (wxWindow* parent = button->GetParent())
            parent->GetParent()->Layout();
    }
    // With the option the window closes only through the button.
    m_menus.Enable(MainMenuBar::Item::Quit, !on);
}

void FramePowerButton::OnPress()
{
    LogMessage(19, "UserAction: PowerOff");
    // The busy check comes last because it shows a message, which a press that is ignored anyway
    // must not do.
    if (!OptionOn() || m_closing.GetState() != CloseSequence::State::Open || m_host.refuseWhileBusy())
        return;
    // Leaves the Open state before the macro starts, so a second press is ignored.
    m_closing.PowerOffStarted();
    m_host.startShutdownMacro();
}

void FramePowerButton::Tick()
{
    if (m_closing.GetState() == CloseSequence::State::PowerOff && !m_host.isBackEndBusy())
        m_closing.Request();
}

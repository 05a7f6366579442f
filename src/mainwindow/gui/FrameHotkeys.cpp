/*
 * Owns the hot-key table with its prompt, jog settings and host, and connects it to a window. Key
 * events arrive at the window and reach the table through OnHardKey; polled hardware inputs are
 * turned into the same events, so both take one path. The dialog edits the same table, which is
 * switched off meanwhile.
 */
#include "mainwindow/gui/FrameHotkeys.h"

#include "hotkeys/CurrentJogSettings.h"
#include "hotkeys/HardwareSignals.h"
#include "hotkeys/HotkeyHost.h"
#include "hotkeys/Hotkeys.h"
#include "hotkeys/gui/HardKeyEvent.h"
#include "hotkeys/gui/HotKeyDialog.h"
#include "hotkeys/gui/WxHotkeyPrompt.h"
#include "parameters/AxisMapping.h"
#include "parameters/ParaFile.h"
#include "widgets/gui/SaveFailure.h"

#include <wx/intl.h>

#include <memory>
#include <optional>

// The table is built from *m_prompt and *m_jogSettings, so the class must declare both before
// m_table: members are initialised in order of declaration.
FrameHotkeys::FrameHotkeys(wxWindow* parent, std::unique_ptr<HotkeyHost> host)
    : m_window(parent), m_prompt(std::make_unique<WxHotkeyPrompt>(parent)),
      m_jogSettings(std::make_unique<CurrentJogSettings>()), m_host(std::move(host)),
      m_table(std::make_unique<Hotkeys>(*m_prompt, *m_jogSettings))
{
    // The table gets a plain pointer; m_host keeps the ownership.
    m_table->SetFrame(m_host.get());
    parent->Bind(EVT_HARDKEY_PRESSED, &FrameHotkeys::OnHardKey, this);
    parent->Bind(EVT_HARDKEY_RELEASED, &FrameHotkeys::OnHardKey, this);
}

FrameHotkeys::~FrameHotkeys()
{
    // The window can live on after this object, and a handler left bound would then be called on a
    // destroyed one. The window must therefore still exist here.
    m_window->Unbind(EVT_HARDKEY_PRESSED, &FrameHotkeys::OnHardKey, this);
    m_window->Unbind(EVT_HARDKEY_RELEASED, &FrameHotkeys::OnHardKey, this);
}

void FrameHotkeys::OnHardKey(HardKeyEvent& event)
{
    m_table->DispatchHardKey(event.GetChange());
}

void FrameHotkeys::SetEnabled(bool on)
{
    m_table->SetEnabled(on);
}

void FrameHotkeys::OpenDialog(wxWindow* parent, ParaFile& file, ParaFile& guiSettings, USB_HandWheel* device,
                              const IoMapping* inputs)
{
    // Remembered so that a table which was off before the dialog stays off afterwards.
    const bool wasEnabled = m_table->IsEnabled();
    m_table->SetEnabled(false);
    int result = 0;
    {
        HotKeyDialog dialog(parent, *m_table, *m_prompt, device);
        // This shared pointer keeps the mapping alive for as long as the dialog is open, as the
        // signals are built from it.
        const std::shared_ptr<const AxisMapping> axes = TheAxisMapping();
        std::optional<HardwareSignals> signals;
        if (inputs != nullptr) {
            signals.emplace(*inputs, *axes);
            dialog.SetHardwareSignals(&*signals);
        }
        result = dialog.ShowModal();
    }
    // The dialog is already destroyed here, and the table is still off while its result is
    // applied. If Finish fails, the operator learns that the keys last only until the program
    // ends.
    if (!HotKeyDialog::Finish(result, *m_table, file, Hotkeys::Files{&file, &guiSettings}))
        ShowSaveFailure(parent, {file.GetName()}, _("The hot keys are in use until the program ends."));
    m_table->SetEnabled(wasEnabled);
}

void FrameHotkeys::PollHardwareInputs(const BackEndSignals& inputs)
{
    HardKeyEvent::Queue(*m_window, m_table->PollHardwareInputs(inputs));
}

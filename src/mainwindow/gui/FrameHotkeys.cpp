#include "mainwindow/gui/FrameHotkeys.h"

#include "hotkeys/CurrentJogSettings.h"
#include "hotkeys/HotkeyHost.h"
#include "hotkeys/Hotkeys.h"
#include "hotkeys/gui/WxHotkeyPrompt.h"

FrameHotkeys::FrameHotkeys(wxWindow* parent, std::unique_ptr<HotkeyHost> host)
    : m_prompt(std::make_unique<WxHotkeyPrompt>(parent)), m_jogSettings(std::make_unique<CurrentJogSettings>()),
      m_host(std::move(host)), m_table(std::make_unique<Hotkeys>(*m_prompt, *m_jogSettings))
{
    m_table->SetFrame(m_host.get());
}

FrameHotkeys::~FrameHotkeys() = default;

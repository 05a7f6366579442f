#include "app/AppContext.h"

#include "app/ParameterBackup.h"
#include "foundation/Clock.h"
#include "interpreter/MachineState.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParameterMessageBox.h"
#include "users/UserManagement.h"

#include <malloc.h>

AppContext::AppContext(Clock& clock) : m_stopwatch(clock), m_toolTimer(clock), m_modbus(clock)
{
    UseSettingsStore(&m_settings);
    // The macro and icon folders are those of this context's settings.
    RegisterGlobalFolders();
    UseToolTable(&m_tools);
    UseGuiParameters(&m_gui);
    UseStopwatch(&m_stopwatch);
    UseToolUseTimer(&m_toolTimer);
    SetMessageListStore(&m_messages);
    // The parameter files may report from any thread: only post from there.
    SetParameterMessageHandler([this](const std::string& text, const std::string& title) {
        m_uiMessages.Post(ParameterMessage{text, title});
    });
    // A program's text and preview are large blocks: each goes back to the
    // system when freed. With the allocator's own rising threshold, the
    // program replaced by a load stayed resident beside the new one.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

AppContext::~AppContext()
{
    SetParameterMessageHandler(nullptr);
    SetMessageListStore(nullptr);
    UseToolUseTimer(nullptr);
    UseStopwatch(nullptr);
    UseGuiParameters(nullptr);
    UseToolTable(nullptr);
    UseSettingsStore(nullptr);
}

ParameterBackup& AppContext::Backup()
{
    // The variables of the state the main window runs either machine on.
    if (!m_backup)
        m_backup = std::make_unique<ParameterBackup>(*this, MachineState::Sim());
    return *m_backup;
}

UserManagement& AppContext::Users()
{
    if (!m_users)
        m_users = std::make_unique<UserManagement>(Clock::System());
    return *m_users;
}

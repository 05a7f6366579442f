#include "app/AppContext.h"

#include "foundation/Clock.h"
#include "parameters/GeneralSettings.h"
#include "users/UserManagement.h"

AppContext::AppContext()
{
    UseSettingsStore(&m_settings);
    // The macro and icon folders are those of this context's settings.
    RegisterGlobalFolders();
    UseToolTable(&m_tools);
    SetMessageListStore(&m_messages);
}

AppContext::~AppContext()
{
    SetMessageListStore(nullptr);
    UseToolTable(nullptr);
    UseSettingsStore(nullptr);
}

UserManagement& AppContext::Users()
{
    if (!m_users)
        m_users = std::make_unique<UserManagement>(Clock::System());
    return *m_users;
}

#include "app/AppContext.h"

#include "parameters/GeneralSettings.h"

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

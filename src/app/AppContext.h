#pragma once

#include "foundation/MessageListStore.h"
#include "foundation/UiMessageQueue.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"

#include <memory>

class UserManagement;

// What the program's parts share and the process does not: the settings
// store, the tool table, the operator's message list, the users with the
// one logged in, and the queue from the core's threads up to the GUI. The program builds
// one at start-up and passes it by reference; ncsim and the tests build their
// own. While it lives the core reads its settings and tools from it, so there
// is one context at a time.
class AppContext {
public:
    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    SettingsStore& Settings() { return m_settings; }
    ToolTable& Tools() { return m_tools; }
    MessageListStore& Messages() { return m_messages; }
    UiMessageQueue& UiMessages() { return m_uiMessages; }
    // The users and the rights check; made on first use (building the
    // built-in accounts hashes their passwords, which takes a moment).
    UserManagement& Users();

private:
    SettingsStore m_settings;
    ToolTable m_tools;
    MessageListStore m_messages;
    UiMessageQueue m_uiMessages;
    std::unique_ptr<UserManagement> m_users;
};

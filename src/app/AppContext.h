#pragma once

#include "foundation/Clock.h"
#include "foundation/MessageListStore.h"
#include "foundation/UiMessageQueue.h"
#include "interpreter/ToolUseTimer.h"
#include "modbus/Modbus.h"
#include "parameters/GuiParameters.h"
#include "parameters/MillisecondStopwatch.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"

#include <memory>

class ParameterBackup;
class UserManagement;

// What the program's parts share and the process does not: the settings
// store with its macro and icon folders, the tool table, the operator's
// message list, the GUI record (colours, window places, flags), the users
// with the one logged in, the Modbus model, the queue from the core's
// threads up to the GUI, and the stopwatch (#999) and spindle tool timer
// (#929) on the context's clock. The program builds one at start-up and
// passes it by reference; ncsim and the tests build their own. While it lives
// the core reads its settings, tools and timers from it, Print adds to its
// message list and the parameter files' messages for the operator are posted
// to its queue, so there is one context at a time.
class AppContext {
public:
    explicit AppContext(Clock& clock = Clock::System());
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    SettingsStore& Settings() { return m_settings; }
    ToolTable& Tools() { return m_tools; }
    MessageListStore& Messages() { return m_messages; }
    GuiParameters& Gui() { return m_gui; }
    UiMessageQueue& UiMessages() { return m_uiMessages; }
    // The users and the rights check; made on first use (building the
    // built-in accounts hashes their passwords, which takes a moment).
    UserManagement& Users();
    // The settings archive bound to this context's tables and the real
    // machine's stored variables; made on first use.
    ParameterBackup& Backup();
    MillisecondStopwatch& StopwatchTimer() { return m_stopwatch; }
    ToolUseTimer& ToolTimer() { return m_toolTimer; }
    // The Modbus devices and registers; loaded at start, exchanged by the
    // real machine's I/O once it connects.
    Modbus& ModbusModel() { return m_modbus; }

private:
    SettingsStore m_settings;
    ToolTable m_tools;
    MessageListStore m_messages;
    GuiParameters m_gui;
    UiMessageQueue m_uiMessages;
    std::unique_ptr<UserManagement> m_users;
    std::unique_ptr<ParameterBackup> m_backup;
    MillisecondStopwatch m_stopwatch;
    ToolUseTimer m_toolTimer;
    Modbus m_modbus;
};

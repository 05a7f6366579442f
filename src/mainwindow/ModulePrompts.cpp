#include "mainwindow/ModulePrompts.h"

#include "foundation/LogMessage.h"
#include "io/IoMapping.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"

ModulePrompts::ModulePrompts(IoMapping& mapping, SettingsStore& store, Questions questions)
    : m_mapping(mapping), m_store(store), m_questions(std::move(questions))
{}

int ModulePrompts::CheckModulesOpen()
{
    // The first search finds the sockets the link opened at the start; every
    // later one (a retry, a reconnect) asks for them again, since the adapter
    // may have gone and come back.
    if (m_searched)
        m_mapping.ReopenLink();
    m_searched = true;
    const int kind = m_mapping.CheckModulesOpen();
    LogMessage(LogAlways | LogMessageLevel, "module search: %d", kind);
    return kind;
}

ConnectionPrompts::NetworkCheck ModulePrompts::CheckNetworkProblem()
{
    std::string why;
    if (!m_questions.packetAccess || m_questions.packetAccess(&why))
        return NoProblem;
    LogMessage(LogAlways | LogWarning, "no packet access: %s", why.c_str());
    // Without an answer the machine can only be simulated.
    const NetworkCheck answer = m_questions.networkProblem ? m_questions.networkProblem(why) : RunDemo;
    if (answer == Simulate)
        LogMessage(LogAlways | LogMessageLevel, "no packet access: the simulation runs, the hardware stays chosen");
    return answer;
}

ConnectionPrompts::Answer ModulePrompts::AskHardwareProblem()
{
    return m_questions.hardwareProblem ? m_questions.hardwareProblem() : DemoMode;
}

void ModulePrompts::Withdraw()
{
    m_withdrawn = true;
    if (m_questions.withdraw)
        m_questions.withdraw();
}

void ModulePrompts::OpenHardwareDialog()
{
    if (m_questions.hardwareDialog)
        m_questions.hardwareDialog();
}

int ModulePrompts::GetDemoMode() const
{
    return m_store.Current()->general->DemoMode;
}

void ModulePrompts::SetDemoMode(int mode)
{
    m_store.EditGeneralSettings([mode](GeneralSettings& g) { g.DemoMode = mode; });
}

void ModulePrompts::DropModules()
{
    m_mapping.CloseModules();
    // The search replaced the module objects and cleared the signals with
    // them: demo mode shows, edits and saves the file's signals.
    if (m_mapping.SignalsNeedReading() && m_readMapping)
        m_readMapping(m_mapping);
}

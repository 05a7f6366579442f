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
    return m_questions.networkProblem ? m_questions.networkProblem(why) : RunDemo;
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
}

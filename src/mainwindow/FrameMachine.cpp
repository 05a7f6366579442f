/*
 * Owns either a simulation or a connection and publishes its back-end through m_handle once it is
 * set up. Both Use methods begin with Shutdown, so two machines never coexist. Signals and
 * positions are looked up through the published pointer at each read. The hand-wheel kind and the
 * simulation's signal states outlast a switch and are handed to the next machine.
 */
#include "mainwindow/FrameMachine.h"

#include "io/MappedSignalStates.h"
#include "motion/Simulation.h"
#include "realmachine/RealMachine.h"
#include "realmachine/RealMachineConnection.h"

#include <utility>

FrameMachine::FrameMachine() = default;

FrameMachine::~FrameMachine()
{
    Shutdown();
}

void FrameMachine::UseSimulation(Clock& clock, MachineState& state, UiMessageQueue* queue)
{
    Shutdown();
    m_sim = std::make_unique<Simulation>(nullptr, clock);
    m_sim->SetMachineState(&state);
    m_sim->SetMessageQueue(queue);
    m_sim->SetSignals(m_simSignals.get());
    m_state = &state;
    m_head = m_sim.get();
    m_sim->SetHandwheelKind(m_wheelKind);
    // Published last, so other threads never get a simulation without its state, queue or signals.
    m_handle.Publish(m_sim.get());
}

void FrameMachine::UseConnection(std::unique_ptr<RealMachineConnection> connection, MachineState& state)
{
    Shutdown();
    // The old machine is gone by now: a null connection leaves the window with none.
    if (!connection || connection->Machine() == nullptr)
        return;
    m_connection = std::move(connection);
    m_state = &state;
    m_head = m_connection->Machine();
    m_connection->Machine()->SetHandwheelKind(m_wheelKind);
    m_handle.Publish(m_connection->Machine());
}

RealMachine* FrameMachine::Real() const
{
    return m_connection ? m_connection->Machine() : nullptr;
}

void FrameMachine::BindSignalMapping(const IoMapping* mapping)
{
    // Kept alive to the end of the function, because the simulation may still point to it until
    // SetSignals below. It also tells the states bound here from those set by someone else.
    std::unique_ptr<MappedSignalStates> previous = std::move(m_simSignals);
    if (mapping != nullptr)
        m_simSignals = std::make_unique<MappedSignalStates>(*mapping);
    if (m_sim && (m_sim->GetSignals() == nullptr || m_sim->GetSignals() == previous.get()))
        m_sim->SetSignals(m_simSignals.get());
}

void FrameMachine::SetRunner(ProgramRunner* runner)
{
    // Not remembered, unlike the hand-wheel kind: call it again after each switch of machine.
    if (m_sim)
        m_sim->SetRunner(runner);
    else if (RealMachine* real = Real())
        real->SetRunner(runner);
}

void FrameMachine::SetHandwheelKind(int kind)
{
    m_wheelKind = kind;
    if (BackEnd* backEnd = m_handle.Peek())
        backEnd->SetHandwheelKind(kind);
}

bool FrameMachine::Start()
{
    if (m_sim)
        return m_sim->StartThread();
    return Real() != nullptr;
}

int FrameMachine::Status(bool demoMode) const
{
    if (RealMachine* real = Real())
        return real->UpdateSafetyStatus();
    if (m_sim && demoMode)
        return -1;
    return 0;
}

const BackEndSignals& FrameMachine::Signals() const
{
    if (m_connection)
        return m_connection->PublishedSignals();
    return m_inputs;
}

void FrameMachine::AllOutputsOff()
{
    if (m_connection && m_connection->Machine() != nullptr)
        m_connection->Io().AllOutputsOff();
}

bool FrameMachine::IsLinkLost() const
{
    const RealMachine* real = Real();
    return real != nullptr && !real->IsLinkUp();
}

bool FrameMachine::HasLinkError() const
{
    const RealMachine* real = Real();
    return real != nullptr && real->HasError();
}

// Can be repeated, as each part is tested first. The workers stop before the objects are deleted,
// and m_state is merely forgotten because it belongs to the caller.
void FrameMachine::Shutdown()
{
    // Nobody may reach the back-end through this while it goes; device
    // threads still in a call finish it first.
    m_handle.Publish(nullptr);
    m_head = nullptr;
    if (m_sim)
        m_sim->Shutdown();
    if (m_connection)
        m_connection->Close();
    m_sim.reset();
    m_connection.reset();
    m_state = nullptr;
}

bool FrameMachine::BackEndInputs::GetInput(int signal) const
{
    // Read once into a local, so the null test and the call use the same pointer even if Shutdown
    // clears the published one in between.
    const BackEnd* backEnd = m_owner.Active();
    return backEnd != nullptr && backEnd->GetInput(signal);
}

bool FrameMachine::BackEndInputs::GetOutputState(int signal) const
{
    const BackEnd* backEnd = m_owner.Active();
    return backEnd != nullptr && backEnd->GetOutputState(signal);
}

void FrameMachine::BackEndInputs::SetOutputUnbuffered(int signal, bool on)
{
    if (BackEnd* backEnd = m_owner.Active())
        backEnd->SetSignal(signal, on);
}

AxisVector FrameMachine::PublishedPosition::GetActualPosition() const
{
    const BackEnd* backEnd = m_owner.Active();
    return backEnd != nullptr ? backEnd->GetActualPosition() : AxisVector();
}

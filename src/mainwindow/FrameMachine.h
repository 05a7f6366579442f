#pragma once

#include "interpreter/ActualPositionSource.h"
#include "io/BackEndSignals.h"
#include "motion/BackEndHandle.h"

#include <atomic>
#include <memory>

class BackEnd;
class Clock;
class FrontEnd;
class IoMapping;
class MachineState;
class MappedSignalStates;
class ProgramRunner;
class RealMachine;
class RealMachineConnection;
class Simulation;
class UiMessageQueue;

// The machine behind the main window: a simulation, or a real machine on the
// modules of a connection. The window reaches the back-end, the head of its
// motion chain, its machine state, its status and its inputs only through
// this, whichever it is. Shutdown (also on destruction) stops and joins the
// worker before anything it uses goes.
class FrameMachine {
public:
    FrameMachine();
    ~FrameMachine();
    FrameMachine(const FrameMachine&) = delete;
    FrameMachine& operator=(const FrameMachine&) = delete;

    // A simulation on state whose time is clock; its worker starts with Start.
    void UseSimulation(Clock& clock, MachineState& state, UiMessageQueue* queue);
    // The machine of an opened connection; its worker runs already. The
    // connection's machine must post to queue and report on state.
    void UseConnection(std::unique_ptr<RealMachineConnection> connection, MachineState& state);
    bool IsAttached() const { return m_handle.Peek() != nullptr; }
    bool IsReal() const { return m_connection != nullptr; }

    // Valid while attached.
    BackEnd& Back() const { return *m_handle.Peek(); }
    FrontEnd& Head() const { return *m_head; }
    MachineState& State() const { return *m_state; }
    // The published back-end, safe from any thread; null when none is
    // attached and from the start of Shutdown.
    BackEnd* Active() const { return m_handle.Peek(); }
    // The same for threads that call into it: a switch waits for their leases.
    const BackEndHandle& Handle() const { return m_handle; }
    Simulation* Sim() const { return m_sim.get(); }
    RealMachine* Real() const;
    RealMachineConnection* Connection() const { return m_connection.get(); }

    // The signal mapping whose assigned inputs and outputs a simulation
    // reads and switches (null: none). States that someone else handed the
    // simulation stay.
    void BindSignalMapping(const IoMapping* mapping);

    // What the run command runs; the program session made after the machine.
    void SetRunner(ProgramRunner* runner);
    // The kind of hand-wheel the machine reads its wheel from (0 none, 1 the
    // network hand-set, 3 a USB hand-wheel); kept for a machine attached later.
    void SetHandwheelKind(int kind);
    int HandwheelKind() const { return m_wheelKind; }
    // Starts the simulation's worker; a real machine runs from its connection.
    bool Start();
    // ReadyCheck status: demo -1 (only a simulation is ever in demo mode), a
    // simulation 0, a real machine its safety status; 0 without a machine.
    int Status(bool demoMode) const;
    // The inputs and outputs as any thread reads them; all off without a machine.
    const BackEndSignals& Signals() const;
    // The actual position of the published back-end; zero without one.
    const ActualPositionSource& Position() const { return m_position; }
    // Everything off that the safety levels let go off (a real machine only).
    void AllOutputsOff();
    // A real machine whose link to its modules is disturbed or down.
    bool HasLinkError() const;
    // A real machine whose link to its modules is down.
    bool IsLinkLost() const;
    // Clears the published back-end, stops and joins the worker, closes the
    // modules (drives and outputs off), then deletes the machine.
    void Shutdown();

private:
    // The simulation's signals read through its back-end.
    class BackEndInputs final : public BackEndSignals {
    public:
        explicit BackEndInputs(const FrameMachine& owner) : m_owner(owner) {}
        bool GetInput(int signal) const override;
        bool GetOutputState(int signal) const override;
        void SetOutputUnbuffered(int signal, bool on) override;

    private:
        const FrameMachine& m_owner;
    };

    class PublishedPosition final : public ActualPositionSource {
    public:
        explicit PublishedPosition(const FrameMachine& owner) : m_owner(owner) {}
        AxisVector GetActualPosition() const override;

    private:
        const FrameMachine& m_owner;
    };

    std::unique_ptr<MappedSignalStates> m_simSignals;
    std::unique_ptr<Simulation> m_sim;
    std::unique_ptr<RealMachineConnection> m_connection;
    BackEndHandle m_handle;
    int m_wheelKind = 0;
    FrontEnd* m_head = nullptr;
    MachineState* m_state = nullptr;
    BackEndInputs m_inputs{*this};
    PublishedPosition m_position{*this};
};

/*
 * Ties the module I/O, the machine and its error texts into one lifetime. Open starts the I/O
 * first, since the machine is built from the handle and the limits the I/O reports; Close takes
 * both down again. In between, ModuleIo calls back through the ModuleIoHost overrides, which pass
 * the request to the machine if there is one and otherwise give a neutral answer. Readers of
 * signals go through Published, which asks the mapping rather than the machine.
 */
#include "realmachine/RealMachineConnection.h"

#include "driver/DoriVozevu.h"
#include "foundation/LogMessage.h"
#include "io/IoMapping.h"
#include "io/LogicArray.h"
#include "io/MappingSnapshot.h"
#include "modbus/Modbus.h"
#include "realmachine/DriverMotionModule.h"
#include "realmachine/RealMachine.h"
#include "realmachine/SafetyPlc.h"

#include <algorithm>

bool RealMachineConnection::Published::GetInput(int signal) const
{
    // The logic array and the Modbus model go along because a signal may be mapped to a net or a
    // register instead of a module pin.
    return m_mapping.Snapshot()->ReadInput(signal, &m_logic, m_mapping.GetModbus());
}

double RealMachineConnection::Published::GetAnalogInput(int signal) const
{
    return m_mapping.Snapshot()->ReadAnalog(signal, m_mapping.GetModbus());
}

bool RealMachineConnection::Published::IsInputUnwired(int signal) const
{
    return m_mapping.Snapshot()->IsInputUnwired(signal);
}

bool RealMachineConnection::HasEstopInput() const
{
    // One snapshot answers both questions, so a mapping change in between cannot mix old and new
    // wiring.
    const std::shared_ptr<const MappingSnapshot> mapping = m_mapping.Snapshot();
    return mapping && mapping->GetInput(SafetyPlc::EstopInput) != nullptr &&
           !mapping->IsInputUnwired(SafetyPlc::EstopInput);
}

bool RealMachineConnection::Published::GetOutputState(int signal) const
{
    return m_mapping.IsOutputOn(signal);
}

// m_io receives *this as its host before m_machine is constructed, so the ModuleIo constructor
// must not call back into it. m_published must stay declared ahead of m_texts, which takes it as
// an argument.
RealMachineConnection::RealMachineConnection(IoMapping& mapping, LogicArray& logic, DoriVozevu& driver, Clock& clock,
                                             ModuleIo::Sources sources, Modbus* modbus)
    : m_mapping(mapping), m_logic(logic), m_driver(driver), m_io(mapping, logic, &driver, *this, clock, sources),
      m_published(mapping, logic), m_texts(mapping, m_published, sources.axes), m_modbus(modbus), m_modbusLink(mapping)
{}

RealMachineConnection::~RealMachineConnection()
{
    Close();
}

bool RealMachineConnection::Open(const MachineFactory& makeMachine)
{
    // A second Open leaves the existing machine alone; Close has to come first.
    if (m_machine != nullptr)
        return false;
    // Before the I/O starts: its start switches the exchange on.
    if (m_modbus != nullptr) {
        m_modbus->AttachTo(m_mapping);
        m_modbus->BindLink(&m_modbusLink);
    }
    if (!m_io.InitInOut())
        return false;
    m_module = std::make_unique<DriverMotionModule>(m_driver, m_io.PrimaryHandle());
    m_machine = makeMachine(*m_module);
    m_machine->SetIo(&m_io);
    m_machine->SetSignals(&m_published);
    m_machine->SetServoReadyFlags(m_io.HasServoReady(), m_io.IsEstopSharedWithServoReady());
    m_machine->SetThcCapable(m_io.HasThc());
    // The worker starts only if Connect succeeded. When either fails, Close undoes the steps
    // above, and the live error texts have not been touched yet.
    if (!m_machine->Connect(m_io.AxesPerPosition(), m_io.BufferLimit() + RealMachine::QueueReserve) ||
        !m_machine->StartThread()) {
        Close();
        return false;
    }
    MachineErrorTexts::SetActive(&m_texts);
    m_textsActive = true;
    return true;
}

bool RealMachineConnection::IsHalted() const
{
    return m_machine != nullptr && m_machine->Safety().IsHalted();
}

// Can be called repeatedly, as the destructor does after an explicit Close: the pointers are null
// by then and their steps are skipped.
void RealMachineConnection::Close()
{
    // Texts that someone else has made active since Open stay in place.
    if (m_textsActive && MachineErrorTexts::GetActive() == &m_texts)
        MachineErrorTexts::SetActive(nullptr);
    m_textsActive = false;
    if (m_machine != nullptr)
        m_machine->Shutdown();
    // The drives go off through the machine's sequence before all outputs do.
    if (m_module != nullptr || m_io.IsLinkUp())
        m_io.ShutdownInOut();
    if (m_machine != nullptr)
        m_machine->SetIo(nullptr);
    // The machine goes before the module it was built on.
    m_machine.reset();
    m_module.reset();
    if (m_modbus != nullptr)
        m_modbus->BindLink(nullptr);
}

std::function<bool(int)> RealMachineConnection::NetReader() const
{
    const LogicArray* logic = &m_logic;
    // Captures the logic array, not this connection, so the function depends only on the array's
    // lifetime.
    return [logic](int net) { return logic->GetNet(net); };
}

void RealMachineConnection::PrepareMachine(int32_t* counts, int n)
{
    // The first position record holds the axes where they are.
    std::fill(counts, counts + n, 0);
    // At most six counts are read: with n = 8, counts[6] and counts[7] keep the zero from the
    // fill. A failed read is only logged.
    if (!m_driver.GetPosition(m_io.PrimaryHandle(), counts, std::min(n, 6), nullptr))
        LogMessage(LogAlways | LogError, "RealMachine: the motion controller's position cannot be read");
}

void RealMachineConnection::ServosOff()
{
    if (m_machine != nullptr)
        m_machine->ShutdownDrives();
}

void RealMachineConnection::ReportDriverFailure()
{
    LogMessage(LogAlways | LogError, "RealMachine: the module link failed");
    if (m_machine != nullptr)
        m_machine->DriverCallFailed();
}

int RealMachineConnection::HandwheelKind() const
{
    // Without a machine the kind is 0.
    return m_machine != nullptr ? m_machine->GetHandwheelKind() : 0;
}

void RealMachineConnection::UsbHandwheel(int32_t values[3]) const
{
    if (m_machine != nullptr)
        m_machine->GetUsbHandwheel(values);
    else
        values[0] = values[1] = values[2] = 0;
}

bool RealMachineConnection::IsHandwheelJogActive() const
{
    return m_machine != nullptr && m_machine->IsHandwheelJogActive();
}

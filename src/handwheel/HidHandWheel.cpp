/*
 * Connects a USB hand-wheel device to the GUI thread and to the active back-end. A derived class
 * starts the reader with its report callbacks; Init then sets the ids, waits for the first search
 * and enables reading. Connection changes and jog requests travel as posted events, while wheel
 * counts go straight to the back-end under a short lease. Shutdown undoes this in a fixed order,
 * so that no callback runs on a device being destroyed.
 */
#include "handwheel/HidHandWheel.h"

#include "foundation/LogMessage.h"
#include "handwheel/RCEvent.h"
#include "handwheel/WheelJogRights.h"
#include "motion/BackEnd.h"

#include <algorithm>

HidHandWheel::HidHandWheel(RCEventSink* mainWindow, const HandWheelServices& services, std::string name,
                           uint16_t vendorId, uint16_t productId)
    : USB_HandWheel(mainWindow), m_services(services), m_name(std::move(name)), m_vendorId(vendorId),
      m_productId(productId), m_jogOffWait(services.clock)
{}

HidHandWheel::~HidHandWheel()
{
    Shutdown();
}

void HidHandWheel::StartReader(HidMode mode, HidReader::ReportCallback data, HidReader::ReportCallback wheel)
{
    m_reader = std::make_unique<HidReader>(
        m_services.hid, m_services.clock, mode, std::move(data), [this](bool on) { OnConnect(on); }, std::move(wheel));
}

void HidHandWheel::Shutdown()
{
    // The base destructor calls this again after a derived one; with the reader gone, the second
    // call does nothing.
    if (m_reader == nullptr)
        return;
    // Must come before ClearCallbacks: a callback inside PostJogOffAndWait holds the reader's
    // callback mutex, which ClearCallbacks needs.
    m_jogOffWait.Stop();
    // A report still being read must not move the machine or ask for a jog
    // once the jog below has been ended.
    m_reader->ClearCallbacks();
    m_reader->RequestStop();
    // The lease lives only as long as this if statement, so it is not held while Stop joins the
    // reader's threads.
    if (const auto backEnd = ActiveBackEnd(); backEnd && backEnd->IsHandwheelJogActive())
        backEnd->StartHandwheelJog(false, 0, 0.0, 0.0, true);
    m_reader->Stop();
    m_reader.reset();
}

bool HidHandWheel::IsConnected() const
{
    return m_reader != nullptr && m_reader->IsConnected();
}

bool HidHandWheel::Init()
{
    LogMessage(LogUserActions | LogVerbose, "%s Init", m_name.c_str());
    m_reader->SetVidPid(m_vendorId, m_productId);
    if (!m_reader->WaitConnected()) {
        const std::string error = m_reader->LastOpenError();
        LogMessage(LogUserActions | LogMessageLevel, "%s Init failed%s%s", m_name.c_str(), error.empty() ? "" : ": ",
                   error.c_str());
        return false;
    }
    m_reader->EnableReading(true);
    LogMessage(LogUserActions | LogMessageLevel, "%s Init OK", m_name.c_str());
    OnInitDone();
    return true;
}

void HidHandWheel::OnConnect(bool connected)
{
    RCEvent e;
    e.id = RCEvent::Status;
    e.connected = connected;
    Post(e);
}

BackEndHandle::Lease HidHandWheel::ActiveBackEnd() const
{
    return m_services.backEnd ? m_services.backEnd() : BackEndHandle::Lease();
}

bool HidHandWheel::BackEndJogOn() const
{
    const auto backEnd = ActiveBackEnd();
    return backEnd && backEnd->IsHandwheelJogActive();
}

void HidHandWheel::WheelCount(BackEnd& backEnd, int axis, int counter, int timeStamp, bool& jogAsked)
{
    if (m_services.jogRights) {
        const WheelJogRights::Snapshot rights = m_services.jogRights->Read();
        if (rights.user != m_rightsUser) {
            // Noted before the right is checked, so the old request is forgotten even when the new
            // user may not jog this axis.
            m_rightsUser = rights.user;
            jogAsked = false;
        }
        if (!rights.MayJog(axis))
            return;
    }
    backEnd.SetHandWheelPos(counter, timeStamp, timeStamp);
}

void HidHandWheel::PostJogOn(int axis, double step, double speed) const
{
    RCEvent e;
    e.flags = RCEvent::FlagJog;
    e.axis = axis;
    e.jogStep = step;
    e.jogSpeed = speed;
    e.stepMode = -1;
    Post(e);
}

void HidHandWheel::PostJogOffAndWait()
{
    RCEvent e;
    e.flags = RCEvent::FlagJog;
    e.axis = -1;
    Post(e);
    // The condition takes a new lease each time it is asked, so none is held across the wait and a
    // switch of the machine is not blocked.
    m_jogOffWait.Wait([this] { return BackEndJogOn(); });
}

bool HidHandWheel::SendFeatureReport(const uint8_t* data, size_t length)
{
    return m_reader != nullptr && m_reader->SendFeatureReport(data, length);
}

bool HidHandWheel::SendPendantFrame(const uint8_t* frame, int reports)
{
    bool ok = true;
    for (int i = 0; i < reports && ok; ++i) {
        // Report i carries frame bytes 7 * i to 7 * i + 6, so the frame must hold 7 * reports
        // bytes; with six reports the last one takes bytes 35 to 41.
        uint8_t report[8] = {6};
        std::copy(frame + 7 * i, frame + 7 * i + 7, report + 1);
        ok = SendFeatureReport(report, sizeof report);
    }
    return ok;
}

bool HidHandWheel::SendBlankPendantFrame()
{
    const uint8_t frame[42] = {0xFE, 0xFD, 0x0F};
    return SendPendantFrame(frame, 6);
}

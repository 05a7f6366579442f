/*
 * Carries out motion module calls by passing them to the driver facade together with the stored
 * handle. Apart from that handle the class keeps no state, so buffering, link state and errors
 * stay with the driver, and its results go back to the caller unchanged. Two methods add logic of
 * their own: WaitAnswered builds a synchronisation point out of a parameter read, and LinkBusy
 * turns a count of outstanding frames into a yes or no. A few calls also fix a driver argument
 * that the motion module interface does not offer.
 */
#include "realmachine/DriverMotionModule.h"

#include "driver/DoriVozevu.h"
#include "driver/NetworkBuffer.h"

// Only stores the reference and the handle; nothing is sent to the controller, so the handle has
// to be obtained beforehand.
DriverMotionModule::DriverMotionModule(DoriVozevu& driver, uint32_t handle) : m_driver(driver), m_handle(handle)
{}

bool DriverMotionModule::SetPosition(const int32_t* counts, int n, uint16_t* reference, int* level)
{
    return m_driver.SetPosition(m_handle, counts, n, reference, level);
}

bool DriverMotionModule::GetPosition(int32_t* counts, int n, uint16_t* reference)
{
    return m_driver.GetPosition(m_handle, counts, n, reference);
}

bool DriverMotionModule::PollStatus(int* level, uint16_t* flags)
{
    return m_driver.PollStatus(m_handle, level, flags);
}

bool DriverMotionModule::SetVelocity(double velocity)
{
    return m_driver.SetVelocity(m_handle, velocity);
}

int DriverMotionModule::VelocityToRaw(double velocity)
{
    return m_driver.VelocityToRaw(m_handle, velocity);
}

bool DriverMotionModule::SetAcceleration(double acceleration, double vmax, double filterTime, double estopAcceleration)
{
    // The final driver argument has no counterpart in this interface and is fixed at 0.
    return m_driver.SetAcceleration(m_handle, acceleration, vmax, filterTime, estopAcceleration, 0);
}

bool DriverMotionModule::ClearBuffer()
{
    return m_driver.ClearBuffer(m_handle);
}

// Returns nothing, so a caller cannot learn from this call whether the limits took effect.
void DriverMotionModule::SetAxisStepLimits(const int32_t* counts, int n)
{
    m_driver.SetAxisStepLimits(m_handle, counts, n);
}

bool DriverMotionModule::StopMotion()
{
    return m_driver.StopMotion(m_handle);
}

bool DriverMotionModule::SetAxisPosition(int axis, int32_t count)
{
    return m_driver.SetAxisPosition(m_handle, axis, count);
}

bool DriverMotionModule::SetHandwheelMode(double acceleration, double vmax, double time5ms, double time125us)
{
    return m_driver.SetHandwheelMode(m_handle, acceleration, vmax, time5ms, time125us);
}

bool DriverMotionModule::HandwheelJogTo(int32_t fraction, const int32_t* counts, int n)
{
    return m_driver.HandwheelJogTo(m_handle, fraction, counts, n);
}

bool DriverMotionModule::SendNop()
{
    return m_driver.SendNop(m_handle);
}

bool DriverMotionModule::WaitAnswered()
{
    // A parameter read is answered in order, after everything sent before it;
    // acknowledged, everything before it was answered, reply or not.
    int32_t value = 0;
    // The value read is thrown away; only the fact that an answer came matters.
    if (m_driver.GetParameter(m_handle, 1, &value, 1))
        return true;
    DriverErrorRecord error;
    // The error record is consulted only after the read has failed, and before another driver call
    // could replace it. NoReply still counts as success; another error, or a failure to fetch the
    // record, returns false.
    return m_driver.GetLastError(m_handle, &error, sizeof error) &&
           error.number == CodeNumber(DriverErrorCode::NoReply);
}

bool DriverMotionModule::SetFeedOverride(double percent)
{
    return m_driver.SetFeedOverride(m_handle, percent);
}

bool DriverMotionModule::SetSpindleOverride(double percent)
{
    return m_driver.SetSpindleOverride(m_handle, percent);
}

bool DriverMotionModule::IsConnectionBad()
{
    return m_driver.IsConnectionBad(m_handle);
}

bool DriverMotionModule::SetOutputSynced(int bit, bool on, uint16_t* reference)
{
    // The trailing false is fixed here and in SetOutputs, so callers of this interface cannot
    // choose that driver option.
    return m_driver.SetOutputSynced(m_handle, bit, on, reference, false);
}

bool DriverMotionModule::SetOutputs(uint16_t word, uint16_t* reference)
{
    return m_driver.SetOutputs(m_handle, word, reference, false);
}

// duty and value are separate numbers, and both are passed on even when onTheFly is false.
bool DriverMotionModule::SetPwm(double duty, uint16_t* reference, bool onTheFly, double value)
{
    return m_driver.SetPwm(m_handle, duty, reference, onTheFly, value);
}

bool DriverMotionModule::UBufOutput(int bit, bool on)
{
    return m_driver.UBufOutput(m_handle, bit, on);
}

bool DriverMotionModule::SetParameter(uint16_t id, const int32_t* values, int n)
{
    return m_driver.SetParameter(m_handle, id, values, n);
}

bool DriverMotionModule::GetParameter(uint16_t id, int32_t* values, int n)
{
    return m_driver.GetParameter(m_handle, id, values, n);
}

bool DriverMotionModule::SetThc(const ThcSettings& settings)
{
    return m_driver.SetThc(m_handle, settings);
}

// moduleQueue is an output pointer that goes straight to the driver, while the stall time comes
// back as the return value.
int DriverMotionModule::LinkStallMicros(int* moduleQueue)
{
    return m_driver.LinkStallMicros(m_handle, moduleQueue);
}

uint32_t DriverMotionModule::LinkImplausible(const char** why)
{
    return m_driver.LinkImplausible(m_handle, why);
}

std::string DriverMotionModule::LinkGiveUpReason()
{
    return m_driver.LinkGiveUpReason(m_handle);
}

void DriverMotionModule::LimitLinkWaits(int marginMicros)
{
    m_driver.LimitLinkWaits(m_handle, marginMicros);
}

void DriverMotionModule::GiveUpLink()
{
    m_driver.GiveUpLink(m_handle);
}

bool DriverMotionModule::LinkBusy()
{
    // Reports busy one frame before the window is full, so a caller that checks first still leaves
    // room for one frame. With a window of 8, that would be from 7 outstanding frames on.
    return m_driver.FramesOutstanding(m_handle) >= NetworkBuffer::kWindow - 1;
}

bool DriverMotionModule::RequestStatus()
{
    return m_driver.RequestStatus(m_handle);
}

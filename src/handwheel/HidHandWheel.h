#pragma once

#include "handwheel/HandWheelServices.h"
#include "handwheel/HidReader.h"
#include "handwheel/JogOffWait.h"
#include "handwheel/USB_HandWheel.h"

#include <cstdint>
#include <memory>
#include <string>

class BackEnd;

// What the USB devices share: the reader, its search in Init, connection
// events, the active back-end and the bounded jog-off wait.
class HidHandWheel : public USB_HandWheel {
public:
    ~HidHandWheel() override;

    bool IsConnected() const override;
    bool Init() override;
    virtual void OnConnect(bool connected);
    // Stops the reader and cuts a jog-off wait short; the device is inert
    // afterwards. Ends a wheel jog itself, since a reader waiting for the GUI
    // thread to end it would wait for the thread that is deleting the device.
    // Called first by every derived destructor, as the callbacks use its state.
    void Shutdown();

protected:
    HidHandWheel(RCEventSink* mainWindow, const HandWheelServices& services, std::string name, uint16_t vendorId,
                 uint16_t productId);

    // Called by the derived constructor once its state is ready.
    void StartReader(HidMode mode, HidReader::ReportCallback data, HidReader::ReportCallback wheel = {});
    virtual void OnInitDone() {}

    // Keep the lease only for the calls at hand.
    BackEndHandle::Lease ActiveBackEnd() const;
    bool BackEndJogOn() const;
    // Hands a wheel count of a jog of axis to the back-end when the current
    // user may jog the axis. After a change of user the old jog has ended:
    // jogAsked is cleared so that the jog is asked again for the new user.
    void WheelCount(BackEnd& backEnd, int axis, int counter, int timeStamp, bool& jogAsked);
    // Queues a jog-on event with the device's own step and speed.
    void PostJogOn(int axis, double step, double speed) const;
    // Queues a jog-off event and waits until the back-end's wheel jog ended.
    void PostJogOffAndWait();
    bool SendFeatureReport(const uint8_t* data, size_t length);
    // The pendants' display frames: feature reports of id 6 with 7 frame bytes
    // each, each sent only when the one before succeeded.
    bool SendPendantFrame(const uint8_t* frame, int reports);
    // Six reports of an empty frame (header FE FD 0F).
    bool SendBlankPendantFrame();

    HandWheelServices m_services;

private:
    std::string m_name;
    uint16_t m_vendorId;
    uint16_t m_productId;
    JogOffWait m_jogOffWait;
    std::unique_ptr<HidReader> m_reader;
    uint32_t m_rightsUser = 0; // reader thread
};

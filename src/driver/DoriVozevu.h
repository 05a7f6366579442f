#pragma once

#include "driver/DriverErrorRecord.h"
#include "driver/ModuleInfoRecord.h"
#include "driver/ThcSettings.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class KestInternal;
struct LinkRecord;
class ModuleInfo;

// The one entry point of the module link. Every operation but the scans takes
// a module handle, returns a success flag (or a handle or value) and leaves the
// reason for a failure in the module's or the driver's error record, taken out
// once with GetLastError. Nothing here throws. Any thread may call.
class DoriVozevu {
public:
    // Builds the network layer on every usable adapter.
    DoriVozevu();
    // Takes over an existing network layer (tools, tests).
    explicit DoriVozevu(KestInternal* layer);
    virtual ~DoriVozevu();
    DoriVozevu(const DoriVozevu&) = delete;
    DoriVozevu& operator=(const DoriVozevu&) = delete;

    KestInternal* GetLayer() const { return m_layer; }

    // Longest display text the modules take, line header included.
    static constexpr int kMaxDisplayBytes = 60;
    // Characters of one hand-set display line behind its 3-byte header.
    static constexpr int kMaxDisplayChars = kMaxDisplayBytes - 3;
    // The bytes of one hand-set display line for SetDisplayText: 0xFF 0x01 0x00
    // for an empty text, else 0xFF 0x02 0x00 and at most kMaxDisplayChars
    // characters in the display's character set, so the line always fits.
    // out holds kMaxDisplayBytes + 1 bytes (a 0 follows, not counted).
    static int FormatDisplayLine(const char* text, uint8_t* out);

    // Connection and discovery.
    // The adapters' sockets anew, as at the start (a reconnect). True when one is open.
    bool ReopenAdapters();
    uint32_t SearchModule(const uint8_t mac[6]);
    uint32_t FirstFreeModule();
    uint32_t NextFreeModule(uint32_t handle);
    bool OpenModule(uint32_t handle, bool quiet = false);
    bool CloseModule(uint32_t handle);
    bool GetModuleInfo(uint32_t handle, ModuleInfoRecord* out, size_t size);
    bool KeepAlive(uint32_t handle, bool force);
    // Asks a connected module for a fresh status when nothing came or went
    // for most of a module tick: a NOP, or with frames unanswered the oldest
    // one again (a few times at most). Never waits.
    bool RequestStatus(uint32_t handle);
    bool IsConnectionBad(uint32_t handle);
    // See NetworkBuffer::StallMicros; 0 for an unknown module.
    int LinkStallMicros(uint32_t handle, int* moduleQueue);
    // Frames sent and not yet acknowledged.
    int FramesOutstanding(uint32_t handle);
    // See NetworkBuffer::Implausible; 0 for an unknown module.
    uint32_t LinkImplausible(uint32_t handle, const char** why);
    // See NetworkBuffer::GiveUpReason; empty for an unknown module.
    std::string LinkGiveUpReason(uint32_t handle);
    // See NetworkBuffer::LimitWaits: the module's callers wait no longer
    // than its queue lasts plus marginMicros for an acknowledgement.
    bool LimitLinkWaits(uint32_t handle, int marginMicros);
    // Marks the link broken: what is outstanding is dropped and nothing more
    // is sent, whatever the module answers later.
    void GiveUpLink(uint32_t handle);
    bool GetLastError(uint32_t handle, DriverErrorRecord* out, size_t size);
    // Writes the number's text and the input's detail text at byte 14 of out.
    static void GetErrorText(const DriverErrorRecord* in, DriverErrorRecord* out);

    // Motion.
    bool SetPosition(uint32_t handle, const int32_t* counts, int n, uint16_t* reference, int* level);
    bool SetVelocity(uint32_t handle, double velocity);
    int VelocityToRaw(uint32_t handle, double velocity);
    bool SetAcceleration(uint32_t handle, double acceleration, double vmax, double filterTime, double estopAcceleration,
                         double thirdTime);
    bool SetAxisPosition(uint32_t handle, int axis, int32_t count);
    // Counts each axis may move in one 5 ms tick at most (0: unchecked); the
    // module's status with counts further off is refused (NetworkBuffer).
    bool SetAxisStepLimits(uint32_t handle, const int32_t* counts, int n);
    bool StopMotion(uint32_t handle);
    bool ClearBuffer(uint32_t handle);
    bool SendNop(uint32_t handle);
    bool SetFeedOverride(uint32_t handle, double percent);
    bool ResumeFeed(uint32_t handle) { return SetFeedOverride(handle, 100.0); }
    bool StopFeed(uint32_t handle) { return SetFeedOverride(handle, 0.0); }
    bool SetSpindleOverride(uint32_t handle, double percent);
    bool SetHandwheelMode(uint32_t handle, double velocity, double vmax, double time5ms, double time125us);
    bool HandwheelJogTo(uint32_t handle, int32_t first, const int32_t* targets, int n);
    bool SendStopMasks(uint32_t handle, uint32_t selectMask, uint32_t stateMask, uint32_t estopMask);
    bool SetThc(uint32_t handle, const ThcSettings& settings);
    bool GetPosition(uint32_t handle, int32_t* counts, int n, uint16_t* reference);
    bool ReadDravelWheel(uint32_t handle, int32_t* value);

    // Outputs, parameters and data.
    bool SetOutputs(uint32_t handle, uint16_t word, uint16_t* reference, bool collect);
    bool SetPwm(uint32_t handle, double dutyPercent, uint16_t* reference, bool collect, double value);
    bool SetOutputSynced(uint32_t handle, int bit, bool state, uint16_t* reference, bool collect);
    bool UBufOutput(uint32_t handle, int bit, bool state);
    bool SendMappingPairs(uint32_t handle, const uint8_t* pairs, int count);
    bool SetDisplayText(uint32_t handle, uint16_t word, const uint8_t* text, int length);
    bool SetParameter(uint32_t handle, uint16_t id, const int32_t* values, int n);
    // Fails with DriverErrorCode::NoReply when the module acknowledged without
    // answering, WrongState when it did not acknowledge (see LimitLinkWaits).
    bool GetParameter(uint32_t handle, uint16_t id, int32_t* values, int n);
    bool GetInputs(uint32_t handle, uint32_t* word);
    bool PollStatus(uint32_t handle, int* level, uint16_t* flags);
    bool SendModbus(uint32_t handle, const uint8_t* request, int length);
    bool ReadModbusReply(uint32_t handle, uint8_t* buffer, int size);
    bool SetUpdateKey(uint32_t handle, const uint8_t key[128]);
    bool WriteFirmwareBlock(uint32_t handle, uint32_t address, int length, const uint8_t* data);

    // Reflected CRC-32 (IEEE 802.3) continued from crc; 0 starts a new sum.
    static uint32_t UpdateCrc32(uint32_t crc, const uint8_t* bytes, size_t length);

private:
    // Sends an output-like record under the next reference number: collected,
    // or at once with a standstill velocity behind it.
    bool SendReferenced(uint32_t handle, ModuleInfo* module, const std::function<void(LinkRecord&, uint16_t)>& build,
                        uint16_t* reference, bool collect);

    KestInternal* m_layer;
};

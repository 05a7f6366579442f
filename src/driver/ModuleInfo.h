#pragma once
// The record of one module: its command channel plus what it told about
// itself in its identification reply.

#include "driver/DriverErrorRecord.h"
#include "driver/ModuleInfoRecord.h"
#include "driver/NetworkBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class NetInterface;

class ModuleInfo : public NetworkBuffer {
public:
    static constexpr uint32_t kBufferSize = 512;

    // frame: an identification reply of n bytes.
    ModuleInfo(NetInterface* adapter, const uint8_t* frame, size_t n);

    void NewModule(NetInterface* adapter, const uint8_t* frame, size_t n);
    void GetInfoRecord(ModuleInfoRecord& out);
    double GetMaxVelocity();
    void SetMaxVelocity(double v);

    uint32_t Handle() const { return MacToKey(m_moduleMac); }
    NetInterface* Interface() const { return m_interface; }
    bool NewerThan131() const { return m_newerThan131; }
    bool V135() const { return m_v135; }
    DriverErrorRecord& ErrorRecord() { return m_error; }
    const char* Name() const { return m_name; }
    const char* Hw() const { return m_hw; }
    const char* Sw() const { return m_sw; }
    // Scan answers handled so far (counted once the answer is taken whole);
    // a scan compares it to tell whether the module answered that scan.
    uint32_t ScanAnswers() const { return m_scanAnswers; }
    void CountScanAnswer() { ++m_scanAnswers; }

private:
    DriverErrorRecord m_error;
    bool m_newerThan131 = false;
    bool m_v135 = false;
    NetInterface* m_interface = nullptr;
    uint32_t m_bufferSize = kBufferSize;
    char m_sw[16] = {};
    char m_hw[16] = {};
    char m_name[260] = {};
    double m_maxVelocity = 0.0;
    std::atomic<uint32_t> m_scanAnswers{0};
};

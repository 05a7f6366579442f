#pragma once

#include "driver/IoModule.h"

#include <atomic>
#include <cstdint>
#include <string>

// A classified module: the pin model of its kind. Reservation and release run
// on the GUI thread; the back-end's worker only reads (bits, pin count, THC).
class IoModuleBase : public IoModule {
public:
    IoModuleBase() = default;
    IoModuleBase(const IoModuleBase&) = delete;
    IoModuleBase& operator=(const IoModuleBase&) = delete;
    // Closes the module's driver connection when a driver and handle are set.
    ~IoModuleBase() override;

    virtual int NextFreeOutputPin(int after) const = 0;
    virtual int NextFreeInputPin(int after) const = 0;
    virtual std::string PinName(int pin) const = 0;
    virtual int PinCount() const = 0;
    virtual bool ReserveOutputPin(int pin) = 0;
    virtual bool ReserveInputPin(int pin) = 0;
    virtual void ReleaseOutputPin(int pin) = 0;
    virtual void ReleaseInputPin(int pin) = 0;
    virtual bool SuitsInputSignal(int signal, int pin) const = 0;
    virtual bool SuitsOutputSignal(int signal, int pin) const = 0;
    virtual int InputBitOfPin(int pin) const;
    virtual int OutputBitOfPin(int pin) const;
    virtual bool HasThc() const;

    int GetBasePin() const { return m_basePin; }

    // True for the kinds that can head the module list and receive the motion.
    static bool IsAxisControllerKind(const ModuleInfoRecord& record);
    static bool IsAxisControllerKind(int kind);

    // Single-bit changes of the output word; the GUI thread and the back-end's
    // worker both switch outputs, so no bit may be lost to a read-modify-write.
    void SetOutputBit(int bit, bool on);
    bool IsOutputBitSet(int bit) const;
    bool IsInputBitSet(int bit) const;

    int32_t m_basePin = 0;
    std::atomic<uint32_t> m_inputWord{0};
    std::atomic<uint32_t> m_outputWord{0};
};

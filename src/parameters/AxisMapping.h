#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "parameters/SettingsPin.h"

class AxisParameters;
class ParaFile;

// Turns the nine configured axis slots (each an axis-name index) into motion
// channels 0..8 and answers every channel question by one table look-up.
// X, Y, Z, A, B, C take channels 0..5; every other name the next free
// channel; two slots with one name form a gantry pair on one channel.
class AxisMapping {
public:
    static constexpr int NumSlots = 9;
    static constexpr int NumChannels = 9;
    static constexpr int NumNames = 28;

    // Rebuilds every table from the slot names, the machine kind and the
    // display and hand-wheel flags of the global axis parameters.
    void Assign(const int names[NumSlots]);
    void Assign(const int names[NumSlots], int machineType, const AxisParameters& params);
    // The same names again against these parameters: the displayed and
    // jogged channels follow the axis flags they hold.
    void Reassign(int machineType, const AxisParameters& params);
    // Reads "Axis#0".."Axis#8"; assigns when at least one slot was found.
    void ReadFromFile(ParaFile& file);
    void WriteToFile(ParaFile& file) const;

    bool IsNameUsed(int n) const;
    int GetChannelOfName(int n) const { return n >= 0 && n < NumNames ? m_nameChannel[n] : -1; }
    int GetChannelOfLetter(char letter) const;
    int GetNameOfChannel(int c) const { return IsChannel(c) ? m_channelName[c] : 0; }
    std::string GetChannelName(int c) const;
    int GetChannelOfAxis(int i) const { return IsChannel(i) ? m_slotChannel[i] : -1; }
    int GetNameOfAxis(int i) const { return IsChannel(i) ? m_slotName[i] : 0; }
    bool IsAxisActive(int i) const { return GetChannelOfAxis(i) >= 0; }
    bool IsChannelUsed(int c) const { return IsChannel(c) && (m_usedMask & (1u << c)) != 0; }
    bool IsDisplayChannel(int c) const { return IsChannel(c) && (m_displayMask & (1u << c)) != 0; }
    int GetMasterAxis(int c) const { return IsChannel(c) ? m_masterSlot[c] : -1; }
    int GetSlaveAxis(int c) const { return IsChannel(c) ? m_slaveSlot[c] : -1; }
    int GetHandwheelChannel(int k) const { return IsChannel(k) ? m_jogChannel[k] : -1; }
    int GetChannelJogSlot(int c) const { return IsChannel(c) ? m_channelJogSlot[c] : -1; }
    uint32_t GetNameMask() const;
    bool IsDuplicateName(int i) const;
    static bool IsRotaryName(int n);
    // A channel in use carries a rotary axis.
    bool HasRotaryChannel() const;

    // Gantry homing detaches one motor of a pair for a while.
    void DecoupleMaster(int c);
    void DecoupleSlave(int c);
    void RecoupleChannel(int c);

private:
    // Slots, channels and jog slots share the range 0..8; a caller's index
    // outside it reads as "none" instead of past the tables.
    static bool IsChannel(int c) { return c >= 0 && c < NumChannels; }

    int32_t m_slotName[NumSlots] = {};
    int32_t m_channelName[NumChannels] = {};
    int32_t m_nameChannel[NumNames] = {};
    int32_t m_slotChannel[NumSlots] = {};
    int32_t m_masterSlot[NumChannels] = {};
    int32_t m_slaveSlot[NumChannels] = {};
    int32_t m_usedMask = 0;
    int32_t m_displayMask = 0;
    int32_t m_jogChannel[NumSlots] = {};
    int32_t m_channelJogSlot[NumChannels] = {};
};

// The current snapshot (all zero, no channel in use, until one is assigned);
// on a worker thread, the one its job pinned (see SettingsPin).
std::shared_ptr<const AxisMapping> TheAxisMapping();

// read(*TheAxisMapping()) without copying the pointer (see ReadSetting).
template <class Read> auto ReadAxisMapping(Read&& read)
{
    return ReadSetting(&SettingsSnapshot::mapping, &TheAxisMapping, std::forward<Read>(read));
}

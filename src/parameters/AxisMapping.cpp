/*
 * Works out which channel drives each axis slot, starting from the name number in each slot, where
 * 0 means none. Assign rebuilds the tables in both directions, and the lookups read them.
 * Decoupling changes just the slot-to-channel table; the master and slave slots stay recorded,
 * which lets RecoupleChannel restore it.
 */
#include "parameters/AxisMapping.h"

#include "foundation/LogMessage.h"
#include "parameters/AxisNames.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/Parameters.h"

void AxisMapping::Assign(const int names[NumSlots])
{
    Assign(names, TheGeneralSettings()->MachineType, *TheAxisParameters());
}

// Name numbers out of range count as 0. The steps build on each other: names get channels, slots
// take the channel of their name, and master and slave follow from the slots.
void AxisMapping::Assign(const int names[NumSlots], int machineType, const AxisParameters& params)
{
    m_usedMask = 0;
    m_displayMask = 0;
    bool present[NumNames] = {};
    for (int i = 0; i < NumSlots; ++i) {
        const int n = names[i] >= 0 && names[i] < NumNames ? names[i] : 0;
        m_slotName[i] = n;
        present[n] = true;
        m_channelName[i] = 0;
        m_slotChannel[i] = -1;
        m_masterSlot[i] = -1;
        m_slaveSlot[i] = -1;
    }
    for (int n = 0; n < NumNames; ++n)
        m_nameChannel[n] = -1;

    auto take = [this](int channel, int name) {
        m_channelName[channel] = name;
        m_nameChannel[name] = channel;
        m_usedMask |= 1 << channel;
    };
    // X, Y, Z, A, B, C sit on their fixed channels whatever slot holds them.
    for (int n = 1; n <= 6; ++n)
        if (present[n])
            take(n - 1, n);

    // Free names take the next free channels in name order; a foam cutter
    // keeps channels 0 to 2 for its fixed wire axes.
    int next = machineType == MachineKinds::FoamCutter ? 3 : 0;
    for (int n = 7; n < NumNames; ++n) {
        if (!present[n])
            continue;
        // Skips channels already taken. With names 1, 3 and 7, channels 0 and 2 are fixed, so name
        // 7 gets channel 1, or channel 3 on a foam cutter.
        while (next < NumChannels && m_channelName[next] != 0)
            ++next;
        if (next >= NumChannels) {
            LogMessage(LogUserActions | LogWarning, "Axis mapping: no free channel for axis %s, left unassigned",
                       AxisNames[n]);
            continue;
        }
        take(next, n);
    }

    // Slots with the same name get the same channel, which is what makes a master and slave pair.
    for (int i = 0; i < NumSlots; ++i)
        m_slotChannel[i] = m_slotName[i] == 0 ? -1 : m_nameChannel[m_slotName[i]];

    // Master is the lowest, slave the highest slot of each channel.
    for (int i = 0; i < NumSlots; ++i) {
        // The last write wins: i rises, leaving the highest slot as slave, while j falls, leaving
        // the lowest as master. A name in slots 0 and 4 gives master 0 and slave 4.
        const int j = NumSlots - 1 - i;
        if (m_slotChannel[i] >= 0)
            m_slaveSlot[m_slotChannel[i]] = i;
        if (m_slotChannel[j] >= 0)
            m_masterSlot[m_slotChannel[j]] = j;
    }

    for (int c = 0; c < NumChannels; ++c) {
        // Equal values mean a single slot, or none at all, so there is no slave.
        if (m_slaveSlot[c] == m_masterSlot[c])
            m_slaveSlot[c] = -1;
        if (params.Axis[c].DisplayAxis)
            m_displayMask |= 1 << c;
    }

    for (int c = 0; c < NumChannels; ++c) {
        if (c <= 2 && IsChannelUsed(c)) {
            m_jogChannel[c] = c;
            m_channelJogSlot[c] = c;
        } else {
            m_jogChannel[c] = -1;
            m_channelJogSlot[c] = -1;
        }
    }
    // Jog slots from 3 up are filled without gaps: if channels 3 and 5 are the handwheel axes,
    // they get jog slots 3 and 4.
    int k = 3;
    for (int c = 3; c < NumChannels; ++c) {
        if (IsChannelUsed(c) && params.Axis[c].HandwheelAxis) {
            m_channelJogSlot[c] = k;
            m_jogChannel[k] = c;
            ++k;
        }
    }
}

// Keeps the slot names and rebuilds the rest, which also ends any decoupling.
void AxisMapping::Reassign(int machineType, const AxisParameters& params)
{
    int names[NumSlots];
    for (int i = 0; i < NumSlots; ++i)
        names[i] = m_slotName[i];
    Assign(names, machineType, params);
}

void AxisMapping::ReadFromFile(ParaFile& file)
{
    int names[NumSlots];
    bool found = false;
    for (int i = 0; i < NumSlots; ++i) {
        int32_t index = 0;
        if (Parameters::GetAxisName(file, i, index))
            found = true;
        names[i] = index;
    }
    // A file without a single axis name leaves the current mapping untouched.
    if (found)
        Assign(names);
}

void AxisMapping::WriteToFile(ParaFile& file) const
{
    for (int i = 0; i < NumSlots; ++i)
        Parameters::SetAxisName(file, i, m_slotName[i]);
}

bool AxisMapping::IsNameUsed(int n) const
{
    const int c = GetChannelOfName(n);
    return c >= 0 && IsChannelUsed(c);
}

// Capital letters only. A known letter whose name has no channel gives -1 too.
int AxisMapping::GetChannelOfLetter(char letter) const
{
    int name;
    switch (letter) {
    case 'X':
        name = 1;
        break;
    case 'Y':
        name = 2;
        break;
    case 'Z':
        name = 3;
        break;
    case 'A':
        name = 4;
        break;
    case 'B':
        name = 5;
        break;
    case 'C':
        name = 6;
        break;
    case 'U':
        name = 7;
        break;
    case 'V':
        name = 8;
        break;
    case 'W':
        name = 9;
        break;
    default:
        return -1;
    }
    return m_nameChannel[name];
}

std::string AxisMapping::GetChannelName(int c) const
{
    const int n = GetNameOfChannel(c);
    return n > 0 && n < NumNames ? AxisNames[n] : std::string();
}

// Bit n stands for name n, so an empty slot sets bit 0.
uint32_t AxisMapping::GetNameMask() const
{
    uint32_t mask = 0;
    for (int i = 0; i < NumSlots; ++i)
        mask |= 1u << m_slotName[i];
    return mask;
}

// The lowest slot holding a name is not a duplicate; later slots with it are.
bool AxisMapping::IsDuplicateName(int i) const
{
    if (!IsChannel(i))
        return false;
    for (int j = 0; j < i; ++j)
        if (m_slotName[j] == m_slotName[i])
            return true;
    return false;
}

bool AxisMapping::IsRotaryName(int n)
{
    return (n >= 4 && n <= 6) || (n >= 10 && n <= 18);
}

bool AxisMapping::HasRotaryChannel() const
{
    for (int c = 0; c < NumChannels; ++c)
        if (IsChannelUsed(c) && IsRotaryName(GetNameOfChannel(c)))
            return true;
    return false;
}

void AxisMapping::DecoupleMaster(int c)
{
    if (!IsChannel(c))
        return;
    if (m_masterSlot[c] >= 0)
        m_slotChannel[m_masterSlot[c]] = -1;
}

void AxisMapping::DecoupleSlave(int c)
{
    if (!IsChannel(c))
        return;
    if (m_slaveSlot[c] >= 0)
        m_slotChannel[m_slaveSlot[c]] = -1;
}

// Restores what DecoupleMaster and DecoupleSlave cleared, using the slots recorded by Assign.
void AxisMapping::RecoupleChannel(int c)
{
    if (!IsChannel(c))
        return;
    if (m_slaveSlot[c] >= 0)
        m_slotChannel[m_slaveSlot[c]] = c;
    if (m_masterSlot[c] >= 0)
        m_slotChannel[m_masterSlot[c]] = c;
}

#pragma once

#include "foundation/AxisVector.h"
#include "interpreter/StateCmd.h"

#include <cstdint>
#include <mutex>

class MachineState;

// A deferred state change: a command record from a fixed pool of PoolSize
// records that waits in a StateChangeList until the machine reaches the
// point of the program where it stands. No record is allocated while a
// program runs. One re-entrant lock guards the pool and every list.
class StateChange : public StateCmd {
public:
    static constexpr int PoolSize = 10000;

    StateChange() { num = -1; }
    StateChange(const StateChange&) = delete;
    StateChange& operator=(const StateChange&) = delete;

    // Relinks every record that is not in use into the free list.
    static void Init();
    // A record from the pool, or null when all are in use.
    static StateChange* GetNew();
    static StateChange* GetNew(const StateCmd& cmd);
    static StateChange* GetNew(char code, double arg);
    // As GetNew(cmd), but an exhausted pool raises the pool error instead of
    // handing out no record.
    static StateChange* GetNewOrThrow(const StateCmd& cmd);

    static int GetFreeCount();
    static std::recursive_mutex& Lock();

    // Gives the record back to the pool; a record not in use is left alone.
    void Dispose();
    void Execute(MachineState& target);

    AxisVector start; // 'G' 1 to 3: the announced start point
    int32_t kind = 0;
    int32_t t = 0; // serial number of the take
    StateChange* next = nullptr;
    bool isUsed = false;
};

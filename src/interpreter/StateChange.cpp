/*
 * Hands out command records from one fixed array, takes them back, and applies a record to a
 * machine state. Free records are chained through next, starting at firstNew; once a record is
 * taken, its next belongs to the list that holds it. The other ways to take a record go through
 * the plain GetNew(), which marks it used. Execute() does not return the record, so its holder
 * must call Dispose() afterwards.
 */
#include "interpreter/StateChange.h"

#include "foundation/Error_t.h"
#include "foundation/LogMessage.h"
#include "interpreter/ConsistencyCheck.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/ExecuteStateChange.h"
#include "interpreter/MachineState.h"

namespace {

constexpr int LogPool = 0x24;

struct Pool {
    std::recursive_mutex lock;
    StateChange records[StateChange::PoolSize];
    StateChange* firstNew = nullptr;
    int freeCount = 0;
    int serial = 0;
    // Counts down on each GetNew() call, failed ones included, and Dispose() never raises it.
    // After three takes and three returns it reads 9997 while freeCount is back at 10000, so only
    // freeCount tells how many records are left.
    int allocCount = StateChange::PoolSize;

    Pool() { Relink(); }

    // Links every free record, in array order.
    void Relink()
    {
        firstNew = nullptr;
        freeCount = 0;
        // Walking backwards while pushing at the front leaves the lowest free index first: with
        // records 0 and 2 in use, the chain starts 1, 3, 4. Used records are skipped with their
        // next untouched, since it may link them inside a list.
        for (int i = StateChange::PoolSize - 1; i >= 0; --i) {
            if (records[i].isUsed)
                continue;
            records[i].next = firstNew;
            firstNew = &records[i];
            ++freeCount;
        }
    }
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

} // namespace

std::recursive_mutex& StateChange::Lock()
{
    return ThePool().lock;
}

void StateChange::Init()
{
    Pool& pool = ThePool();
    // The lock must be recursive: StateChangeList holds it while calling Dispose(), which takes it
    // again on the same thread.
    std::lock_guard<std::recursive_mutex> guard(pool.lock);
    // Records still held by a list stay where they are.
    pool.Relink();
    pool.allocCount = PoolSize;
    LogMessage(LogPool, "StateChange::Init() %d", pool.freeCount);
}

int StateChange::GetFreeCount()
{
    Pool& pool = ThePool();
    std::lock_guard<std::recursive_mutex> guard(pool.lock);
    return pool.freeCount;
}

StateChange* StateChange::GetNew()
{
    Pool& pool = ThePool();
    std::lock_guard<std::recursive_mutex> guard(pool.lock);
    if (pool.firstNew == nullptr) {
        LogMessage(0x8001, "StateChange firstNew==0 %d free: %d count=%d", pool.allocCount, pool.freeCount,
                   pool.serial);
        --pool.allocCount;
        ConsistencyCheck(false, "GetNew", "firstNew != 0", "StateChange heap exhausted");
        return nullptr;
    }
    LogMessage(LogPool, "StateChange::GetNew() %d free: %d count=%d", pool.allocCount, pool.freeCount, pool.serial);
    --pool.allocCount;
    StateChange* record = pool.firstNew;
    pool.firstNew = record->next;
    --pool.freeCount;
    record->isUsed = true;
    record->code = 0;
    record->next = nullptr;
    record->t = pool.serial++;
    return record;
}

StateChange* StateChange::GetNew(const StateCmd& cmd)
{
    StateChange* record = GetNew();
    // Assigns only the StateCmd part, so the next, isUsed and t just set by GetNew() survive.
    if (record != nullptr)
        static_cast<StateCmd&>(*record) = cmd;
    return record;
}

StateChange* StateChange::GetNew(char code, double arg)
{
    StateChange* record = GetNew();
    if (record != nullptr) {
        record->code = code;
        record->arg = arg;
    }
    return record;
}

StateChange* StateChange::GetNewOrThrow(const StateCmd& cmd)
{
    StateChange* record = GetNew(cmd);
    if (record == nullptr) {
        ErrorTable::Register();
        throw Error_t(ErrorCode::StateChangePoolExhausted);
    }
    return record;
}

void StateChange::Dispose()
{
    Pool& pool = ThePool();
    std::lock_guard<std::recursive_mutex> guard(pool.lock);
    // A second return would chain the record twice and count it twice in freeCount.
    if (!isUsed)
        return;
    LogMessage(LogPool, "StateChange::Dispose() t=%d", t);
    code = 0;
    isUsed = false;
    // Overwrites the link, so a list has to read next before disposing of a node. The record goes
    // to the front and is the next one handed out.
    next = pool.firstNew;
    pool.firstNew = this;
    ++pool.freeCount;
}

void StateChange::Execute(MachineState& target)
{
    if (&target == &MachineState::Real())
        LogMessage(LogPool, "StateChange::Execute (actState) t=%d code=%c num=%d arg=%f", t, code, num, arg);
    else
        LogMessage(LogPool, "StateChange::Execute (%p) t=%d code=%c num=%d arg=%f", static_cast<void*>(&target), t,
                   code, num, arg);
    // G1 to G3 set the start point first and then still run through ExecuteStateChange(), whereas
    // 'b' is finished here and returns.
    if (code == 'G' && num >= 1 && num <= 3) {
        LogMessage(LogPool, "StateChange::Execute G1-G3!!! target=%s start=(%f,%f,%f)", target.GetName().c_str(),
                   start[0], start[1], start[2]);
        target.SetStartPoint(XyzVector(start), kind);
    } else if (code == 'b') {
        LogMessage(LogPool, "SetBacklashOffset signs=%x", static_cast<unsigned>(num));
        target.SetBacklashOffset(static_cast<uint32_t>(num));
        return;
    }
    ExecuteStateChange(target, *this);
}

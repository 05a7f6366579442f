/*
 * Keeps the numbered variables and gives typed access to the table files. Each view has its own
 * locals and globals, while the bits that tell which globals are loaded or changed, the stopwatch
 * and the count of open views are shared by the process. A global not yet loaded or set is read
 * from the variable file by GetVar; SetVar marks it changed, and SaveChangedVariables collects the
 * marked ones and writes them. CopyVars brings the globals of one view into another, using the
 * change log of both to skip slots that stayed the same. The last view to close also closes the
 * table files.
 */
#include "parameters/Parameters.h"

#include "parameters/AxisNames.h"
#include "parameters/MillisecondStopwatch.h"
#include "parameters/ParameterMessageBox.h"
#include "parameters/SysVar.h"
#include "parameters/TextLines.h"

#include "foundation/Folders.h"
#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "foundation/TextMark.h"

#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

constexpr int UserLog = LogUserActions;
constexpr int TraceLog = LogTraceBuffer;
constexpr int WordBits = 64;
// Rounded up, so a last, partly used word is counted too: 900 globals give (900 + 63) / 64 = 15
// words, of which 60 bits stay unused.
constexpr int NumWords = (Parameters::NumGlobals + WordBits - 1) / WordBits;

// Process-wide state shared by every view. The bit sets are atomic words so
// that the worker and the GUI thread can set variables while a save runs.
struct VariableSets {
    std::atomic<std::uint64_t> loaded[NumWords] = {};
    std::atomic<std::uint64_t> changed[NumWords] = {};
};

VariableSets& Sets()
{
    static VariableSets sets;
    return sets;
}

// The mask of a slot inside its word; slot 130 is bit 2 of word 2. The one must be 64 bits wide,
// as shifting a plain int by 32 or more is undefined.
std::uint64_t Bit(int slot)
{
    return std::uint64_t{1} << (slot % WordBits);
}

void SetBit(std::atomic<std::uint64_t>* words, int slot)
{
    // An atomic OR, so two threads setting neighbouring bits of one word do not lose either. The
    // release half pairs with the acquire in TestBit: who sees the bit also sees the value stored
    // before it.
    words[slot / WordBits].fetch_or(Bit(slot), std::memory_order_acq_rel);
}

bool TestBit(const std::atomic<std::uint64_t>* words, int slot)
{
    return (words[slot / WordBits].load(std::memory_order_acquire) & Bit(slot)) != 0;
}

// Each word is cleared in a step of its own, so a reader may meet a set that is half cleared.
void ClearAll(std::atomic<std::uint64_t>* words)
{
    for (int w = 0; w < NumWords; ++w)
        words[w].store(0, std::memory_order_release);
}

// Guards the variable file against the worker's lazy reads and the GUI's saves.
std::mutex& VariableFileMutex()
{
    static std::mutex& m = *new std::mutex; // outlives the views closed at exit
    return m;
}

std::atomic<int> openCount{0};
// Ids are handed out once and not reused. CopyVars knows its last source by id, so a new view that
// lies at the address of a destroyed one is not taken for it.
std::atomic<uint64_t> nextViewId{1};
// Once set, LoadVariables leaves the machine-state values alone when it reads any file but the
// variable table.
std::atomic<bool> startupDone{false};

// Stands in as the tool use time while a view has no bound source. One instance serves all such
// views, hence the atomic value.
class StoredToolUseTime final : public ToolUseTimeSource {
public:
    double GetToolUseTime() override { return m_minutes.load(); }
    void SetToolUseTime(double minutes) override { m_minutes.store(minutes); }

private:
    std::atomic<double> m_minutes{0.0};
};

StoredToolUseTime& DefaultToolUseTime()
{
    static StoredToolUseTime source;
    return source;
}

void ReportVariableWriteFailure()
{
    LogMessage(UserLog | LogDebug, "#PARAMETERS Parameterfile could not be written.");
    ReportWriteFailure(VariableTableFile.GetName(), TextMark("The variables hold until the program ends."));
}

bool IsMachineStateVar(int n)
{
    return n > SysVar::MachineStateFirst && n <= SysVar::MachineStateLast;
}

// strtol rules: leading blanks, an optional sign, digits up to the first
// other character. No digits at all, or a number beyond 32 bits, is no value.
bool ParseLeadingInt(const std::string& text, int32_t& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno only on failure, so an old ERANGE must be cleared first. The 32-bit limits
    // are tested as well because long may have 64 bits. "12mm" gives 12, "3.7" gives 3, "mm" gives
    // no value.
    errno = 0;
    const long v = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || v > INT32_MAX || v < INT32_MIN)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

} // namespace

// --- Views ---

Parameters::Parameters() : m_id(nextViewId.fetch_add(1))
{
    for (auto& g : m_globals)
        g.store(0.0, std::memory_order_relaxed);
    // All ones stand for "never written": the count part of such an entry is 2^48 - 1, which no
    // real change reaches, so ChangedSlots rejects it.
    for (auto& e : m_changeLog)
        e.store(~uint64_t{0}, std::memory_order_relaxed);
    // fetch_add returns the count before this view, so only the first open view resets the shared
    // stopwatch.
    if (openCount.fetch_add(1) == 0)
        SetTimerVar(0);
}

// The copy takes the values and the bound tool use time source, but starts with an id and a change
// log of its own, since both describe one view's history.
Parameters::Parameters(const Parameters& other)
    : m_localVars(other.m_localVars), m_toolUseTime(other.m_toolUseTime), m_id(nextViewId.fetch_add(1))
{
    for (int i = 0; i < NumGlobals; ++i)
        m_globals[i].store(other.m_globals[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
    for (auto& e : m_changeLog)
        e.store(~uint64_t{0}, std::memory_order_relaxed);
    if (openCount.fetch_add(1) == 0)
        SetTimerVar(0);
}

// The id and the tool use time source stay those of this view. A single AllSlots entry stands for
// the whole assignment and makes the next CopyVars that meets it compare every slot.
Parameters& Parameters::operator=(const Parameters& other)
{
    if (this != &other) {
        m_localVars = other.m_localVars;
        for (int i = 0; i < NumGlobals; ++i)
            m_globals[i].store(other.m_globals[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
        NoteGlobalChanged(AllSlots);
    }
    return *this;
}

Parameters::~Parameters()
{
    // fetch_sub returns the old count, so one less is what remains open. Whoever reaches 0 closes
    // the files under the variable lock, so that no save or lazy read is in the middle of one.
    const int count = openCount.fetch_sub(1) - 1;
    LogMessage(UserLog | LogDebug, "#PARAMETERS OpenCount on Close is %d.", count);
    if (count != 0)
        return;
    LogMessage(UserLog | LogDebug, "#PARAMETERS Last Close, OpenCount is 0");
    ParaFile* const order[] = {&ParameterTableFile, &VariableTableFile, &ToolTableFile, &MappingTableFile,
                               &GuiSettingsFile,    &HotkeysFile,       &StorageFile,   &SpindleMappingFile,
                               &LogicArrayFile,     &UsersFile,         &DealerFile,    &ModbusTableFile};
    std::lock_guard<std::mutex> lock(VariableFileMutex());
    for (ParaFile* file : order)
        CloseParameterFile(*file);
}

int Parameters::GetOpenCount()
{
    return openCount.load();
}

void Parameters::SetStartupDone()
{
    startupDone.store(true);
}

bool Parameters::IsStartupDone()
{
    return startupDone.load();
}

// --- Variables ---

void Parameters::LogVarAccess(const char* what, int n, double value) const
{
    // The first letter of the text picks the level: "GetVar" is logged as debug, anything else as
    // verbose.
    LogMessage(TraceLog | (what[0] == 'G' ? LogDebug : LogVerbose), "%s view=%lX #=%d val=%f", what,
               static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(this)), n, value);
}

// Numbers outside 0 to MaxVar read 0.0. Below MinGlobal the view's locals answer; tool use time
// and stopwatch come from their live sources, and the rest from the slot, which is filled from the
// variable file first if its loaded bit is clear.
double Parameters::GetVar(int n) const
{
    if (n < 0 || n > MaxVar)
        return 0.0;
    if (n < MinGlobal)
        return m_localVars.Get(n);
    if (n == SysVar::ToolUseTime)
        return ToolUseTime().GetToolUseTime();
    if (n == SysVar::Stopwatch)
        return GetTimerVar();
    const int slot = static_cast<int>(Slot(n));
    double value;
    if (TestBit(Sets().loaded, slot)) {
        value = m_globals[Slot(n)].load(std::memory_order_acquire);
    } else {
        // Not loaded yet: take it from the variable file once; a missing key
        // or a text that is no number reads 0.0. Under the lock, so that a
        // SetVar racing with this read is never overwritten by the file value.
        std::lock_guard<std::mutex> lock(VariableFileMutex());
        // Tested again under the lock: another thread may have loaded or set the variable while
        // this one waited, and its value must stay.
        if (!TestBit(Sets().loaded, slot)) {
            std::string text;
            if (!VariableTableFile.GetValue(MakeVarKey(n), text))
                text.clear();
            m_globals[Slot(n)].store(Utils::TextToDouble(text), std::memory_order_release);
            SetBit(Sets().loaded, slot);
            NoteGlobalChanged(slot);
        }
        value = m_globals[Slot(n)].load(std::memory_order_acquire);
    }
    if (IsMachineStateVar(n))
        LogVarAccess("GetVar", n, value);
    return value;
}

// Numbers out of range are ignored. Locals and the stopwatch carry no bits and are never saved
// through the changed set; any other global is marked changed even if it gets the value it already
// had.
void Parameters::SetVar(int n, double value)
{
    if (n < 0 || n > MaxVar)
        return;
    if (n < MinGlobal) {
        m_localVars.Set(n, value);
        return;
    }
    if (n == SysVar::Stopwatch) {
        SetTimerVar(value);
        return;
    }
    const int slot = static_cast<int>(Slot(n));
    // The value goes in before the bits, so a save that takes the bit reads it.
    // A loaded bit stays set: it is set once (a locked write per move saved).
    if (TestBit(Sets().loaded, slot)) {
        // The value it replaced, not one read before: a write in between must not hide this change.
        const double old = m_globals[Slot(n)].exchange(value, std::memory_order_acq_rel);
        // Compared as bits, not as numbers: a NaN replaced by the same NaN is no change, while 0.0
        // replaced by -0.0 is one.
        if (std::bit_cast<uint64_t>(old) != std::bit_cast<uint64_t>(value))
            NoteGlobalChanged(slot);
    } else {
        // A lazy read of the same variable may be under way (GetVar).
        std::lock_guard<std::mutex> lock(VariableFileMutex());
        m_globals[Slot(n)].store(value, std::memory_order_release);
        SetBit(Sets().loaded, slot);
        NoteGlobalChanged(slot);
    }
    SetBit(Sets().changed, slot);
    if (IsMachineStateVar(n))
        LogVarAccess("SetVar", n, value);
}

// Maps a letter and an index to a variable number, or -1 when there is none. P3 gives SysVar::P0 +
// 3; # takes 0 to 29 and the globals, so #29 is accepted and #30 is not. The callers turn -1 into
// a read of 0.0 or an ignored write.
int Parameters::LetterIndexVarIndex(char letter, int k)
{
    if (letter == 'P' && k >= 0 && k <= 9)
        return SysVar::P0 + k;
    if (letter == '#' && ((k >= 0 && k <= 29) || (k >= MinGlobal && k <= MaxVar)))
        return k;
    return -1;
}

double Parameters::GetLetterIndexVar(char letter, int k) const
{
    const int n = LetterIndexVarIndex(letter, k);
    return n < 0 ? 0.0 : GetVar(n);
}

void Parameters::SetLetterIndexVar(char letter, int k, double value)
{
    const int n = LetterIndexVarIndex(letter, k);
    if (n >= 0)
        SetVar(n, value);
}

// Copies the given locals, then brings all globals of the source over, whatever the range. A bad
// range is logged and clamped, not refused: -3 becomes 0, and an end above MinGlobal becomes
// MinGlobal.
void Parameters::CopyVars(const Parameters& source, int start, int end)
{
    if (!(start >= 0 && start <= end && end <= MinGlobal)) {
        LogMessage(UserLog | LogError, "src/parameters CopyVars: assertion \"%s\" failed (%d, %d)",
                   "start >= 0 && start <= end && end <= MinGlobal", start, end);
        // Only the locals that lie in range are copied.
        if (start < 0)
            start = 0;
        if (end > MinGlobal)
            end = MinGlobal;
    }
    m_localVars.CopyRange(source.m_localVars, start, end);
    if (&source == this)
        return;
    // Each macro call copies all 900 globals, mostly unchanged since the last call: only the slots that
    // changed in either view since then are copied, while both change logs still hold them.
    std::lock_guard<std::mutex> lock(m_copyLock);
    // Both counts are read before any value. A change that arrives during the copy then has a
    // count at or past the one remembered, and the next copy looks at its slot again.
    const uint64_t sourceNow = source.m_globalChanges.load(std::memory_order_acquire);
    const uint64_t ownNow = m_globalChanges.load(std::memory_order_acquire);
    // Each of the two ChangedSlots calls adds at most ChangeLogSize slots, the second behind the
    // first, so the array cannot overflow.
    std::array<int, 2 * ChangeLogSize> slots;
    int count = 0;
    // The remembered counts belong to one source only; after a copy from another view they say
    // nothing. The own log matters as well: a slot changed here since the last copy must go back
    // to the source's value even if the source never touched it.
    bool whole = m_lastCopy.sourceId != source.m_id;
    if (!whole)
        whole = !source.ChangedSlots(m_lastCopy.sourceChanges, sourceNow, slots.data(), count) ||
                !ChangedSlots(m_lastCopy.ownChanges, ownNow, slots.data(), count);
    if (whole) {
        // Gathers every differing bit of all slots, so it stays 0 only if nothing changed. The
        // loop needs no branch, and an identical copy adds no AllSlots entry, which would force
        // full copies on views that copy from this one.
        uint64_t differs = 0;
#pragma GCC unroll 8
        for (int i = 0; i < NumGlobals; ++i) {
            const double value = source.m_globals[i].load(std::memory_order_acquire);
            differs |=
                std::bit_cast<uint64_t>(value) ^ std::bit_cast<uint64_t>(m_globals[i].load(std::memory_order_relaxed));
            m_globals[i].store(value, std::memory_order_release);
        }
        if (differs != 0)
            NoteGlobalChanged(AllSlots);
    } else {
        // A slot may be listed more than once. The second exchange finds equal bits and logs
        // nothing.
        for (int k = 0; k < count; ++k) {
            const int i = slots[static_cast<size_t>(k)];
            const double value = source.m_globals[static_cast<size_t>(i)].load(std::memory_order_acquire);
            const double old = m_globals[static_cast<size_t>(i)].exchange(value, std::memory_order_acq_rel);
            if (std::bit_cast<uint64_t>(old) != std::bit_cast<uint64_t>(value))
                NoteGlobalChanged(i);
        }
    }
    // The own count is read after the copy, so the entries the copy itself made are not taken for
    // changes next time.
    m_lastCopy = {source.m_id, sourceNow, m_globalChanges.load(std::memory_order_acquire)};
}

void Parameters::NoteGlobalChanged(int slot) const
{
    // The value is in before the count moves on; the entry names its count, so
    // a reader never takes an entry not yet written or already written over.
    const uint64_t n = m_globalChanges.fetch_add(1, std::memory_order_acq_rel);
    // The count sits above the low 16 bits and the slot in them: change 5 of slot 7 is stored as 5
    // * 65536 + 7 = 327687. The ring index n % ChangeLogSize reuses places, and the count tells
    // old entries from new ones.
    m_changeLog[n % ChangeLogSize].store(n << 16 | static_cast<uint64_t>(slot), std::memory_order_release);
}

// Appends the slots changed in the counts from `from` up to but not including `to`. False means
// the log cannot tell, and the caller must copy everything: the span is longer than the ring, an
// entry is overwritten or not yet written, or it stands for all slots. `count` may have grown by
// then.
bool Parameters::ChangedSlots(uint64_t from, uint64_t to, int* slots, int& count) const
{
    if (to - from > ChangeLogSize)
        return false;
    for (uint64_t n = from; n != to; ++n) {
        const uint64_t entry = m_changeLog[n % ChangeLogSize].load(std::memory_order_acquire);
        const int slot = static_cast<int>(entry & 0xFFFF);
        if (entry >> 16 != n || slot == AllSlots)
            return false;
        slots[count++] = slot;
    }
    return true;
}

// Replaces the globals of this view by those of the file and forgets all loaded and changed bits
// first, for every view. A key the file lacks stores 0.0 but leaves the loaded bit clear, so a
// later GetVar still asks the variable file.
void Parameters::LoadVariables(ParaFile& file)
{
    std::lock_guard<std::mutex> lock(VariableFileMutex());
    ClearAll(Sets().loaded);
    ClearAll(Sets().changed);
    const bool protectState = startupDone.load() && &file != &VariableTableFile;
    std::string text;
    for (int n = MinGlobal; n <= MaxVar; ++n) {
        // After start-up an archive must not overwrite the machine-state values.
        if (protectState && n >= SysVar::MachineStateFirst && n <= SysVar::MachineStateLast)
            continue;
        const int slot = static_cast<int>(Slot(n));
        if (file.GetValue(MakeVarKey(n), text)) {
            const double value = Utils::TextToDouble(text);
            m_globals[Slot(n)].store(value, std::memory_order_release);
            SetBit(Sets().loaded, slot);
            // GetVar answers this variable from the source and not from the slot, so the source
            // must get the value too.
            if (n == SysVar::ToolUseTime)
                ToolUseTime().SetToolUseTime(value);
        } else {
            m_globals[Slot(n)].store(0.0, std::memory_order_release);
        }
    }
    NoteGlobalChanged(AllSlots);
}

void Parameters::PutLoadedVariables(ParaFile& file)
{
    std::lock_guard<std::mutex> lock(VariableFileMutex());
    for (int n = MinGlobal; n <= MaxVar; ++n) {
        const int slot = static_cast<int>(Slot(n));
        // A variable without the loaded bit was neither read nor set; its slot holds no value
        // worth writing, so it gets no key.
        if (TestBit(Sets().loaded, slot))
            file.SetValue(MakeVarKey(n), Utils::FormatExactNumber(m_globals[Slot(n)].load()));
    }
    if (!VariableTableFile.Write())
        ReportVariableWriteFailure();
    ParaFile::SyncFile();
}

void Parameters::SaveChangedVariables()
{
    // The live tool use time goes into its slot only while a maximum life is set. This must come
    // before the lock below: GetVar and SetVar may take the same mutex, which is not recursive,
    // and would block forever.
    if (GetVar(SysVar::ToolMaxLife) != 0.0) {
        const double t = ToolUseTime().GetToolUseTime();
        const double stored = m_globals[Slot(SysVar::ToolUseTime)].load();
        if (t != stored || std::isnan(t) || std::isnan(stored))
            SetVar(SysVar::ToolUseTime, t);
    }
    std::lock_guard<std::mutex> lock(VariableFileMutex());
    bool written = false;
    for (int w = 0; w < NumWords; ++w) {
        // Take the bits and clear them in one step: a variable set while this
        // save runs keeps its bit for the next save.
        std::uint64_t bits = Sets().changed[w].exchange(0, std::memory_order_acq_rel);
        while (bits != 0) {
            // Visits the set bits from the lowest up; bits &= bits - 1 drops the one just taken.
            // With binary 1100 in word 2, b is 2 and then 3, which gives the slots 130 and 131.
            const int b = __builtin_ctzll(bits);
            bits &= bits - 1;
            const int slot = w * WordBits + b;
            if (slot >= NumGlobals)
                continue;
            const int n = slot + MinGlobal;
            VariableTableFile.SetValue(
                MakeVarKey(n),
                Utils::FormatExactNumber(m_globals[static_cast<std::size_t>(slot)].load(std::memory_order_acquire)));
            written = true;
        }
    }
    // One write for all collected variables, and none if no bit was set, so calling this often
    // costs no file access while nothing changes.
    if (written && !VariableTableFile.Write())
        ReportVariableWriteFailure();
}

double Parameters::GetTimerVar()
{
    return TheStopwatch().Get();
}

void Parameters::SetTimerVar(double ms)
{
    TheStopwatch().Set(ms);
}

// The source is not owned and must outlive this view and the copies made from it, which take over
// the pointer. Null goes back to the shared default.
void Parameters::BindToolUseTime(ToolUseTimeSource* source)
{
    m_toolUseTime = source;
}

ToolUseTimeSource& Parameters::ToolUseTime() const
{
    return m_toolUseTime != nullptr ? *m_toolUseTime : DefaultToolUseTime();
}

// The range test comes first because a local number has no slot in the bit sets.
bool Parameters::IsLoaded(int n)
{
    return n >= MinGlobal && n <= MaxVar && TestBit(Sets().loaded, static_cast<int>(Slot(n)));
}

bool Parameters::IsChanged(int n)
{
    return n >= MinGlobal && n <= MaxVar && TestBit(Sets().changed, static_cast<int>(Slot(n)));
}

// --- Keys and text escapes ---

std::string MakeVarKey(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02d", n);
    return buf;
}

// Name "Pos" with index 3 gives "Pos_03", and index 120 gives "Pos_120"; the two digits are a
// minimum, not a limit.
std::string Parameters::MakeIndexedKey(const std::string& name, int index)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "_%02d", index);
    return name + buf;
}

// Puts the direction before the indexed key: name "Pin" with index 4 gives "outPin_04" for an
// output and "inPin_04" for an input.
std::string MakeIoKey(bool output, const std::string& name, int index)
{
    return (output ? "out" : "in") + Parameters::MakeIndexedKey(name, index);
}

std::string EscapeNewlines(const std::string& text)
{
    return TextLines::EscapeLineBreaks(text);
}

// Only a backslash followed by n becomes a line break. Other pairs and a backslash at the very end
// stay as they are.
std::string UnescapeNewlines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// --- Typed accessors ---

bool Parameters::GetInt(ParaFile& file, const std::string& key, int32_t& value)
{
    std::string text;
    if (!file.GetValue(key, text))
        return false;
    if (!ParseLeadingInt(text, value)) {
        // A value that is no number must not pass as 0: the caller keeps its default.
        LogMessage(UserLog | LogWarning, "#PARAMETERS %s: \"%s\" is not an integer, value kept.", key.c_str(),
                   text.c_str());
        return false;
    }
    return true;
}

void Parameters::SetInt(ParaFile& file, const std::string& key, int32_t value)
{
    file.SetValue(key, std::to_string(value));
}

// Any integer but 0 counts as true. A text such as "true" is no integer, so it returns false and
// leaves the value as it was.
bool Parameters::GetBool(ParaFile& file, const std::string& key, bool& value)
{
    int32_t v = 0;
    if (!GetInt(file, key, v))
        return false;
    value = v != 0;
    return true;
}

void Parameters::SetBool(ParaFile& file, const std::string& key, bool value)
{
    SetInt(file, key, value ? 1 : 0);
}

bool Parameters::GetDouble(ParaFile& file, const std::string& key, double& value)
{
    std::string text;
    if (!file.GetValue(key, text))
        return false;
    std::string work = text;
    double parsed = 0.0;
    if (!Utils::ParseDouble(work, &parsed)) {
        // A stray blank after a hand edit must not turn a value into 0.
        LogMessage(UserLog | LogWarning, "#PARAMETERS %s: \"%s\" is not a number, value kept.", key.c_str(),
                   text.c_str());
        return false;
    }
    // Assigned only after the whole parse succeeded, so a missing key or a bad text leaves the
    // caller's default in place.
    value = parsed;
    return true;
}

void Parameters::SetDouble(ParaFile& file, const std::string& key, double value)
{
    file.SetValue(key, Utils::FormatExactNumber(value));
}

bool Parameters::GetString(ParaFile& file, const std::string& key, std::string& value)
{
    std::string text;
    if (!file.GetValue(key, text))
        return false;
    value = UnescapeNewlines(text);
    return true;
}

void Parameters::SetString(ParaFile& file, const std::string& key, const std::string& value)
{
    file.SetValue(key, EscapeNewlines(value));
}

// No unescaping: a path such as C:\new arrives unchanged, while GetString would turn its \n into a
// line break.
bool Parameters::GetRawString(ParaFile& file, const std::string& key, std::string& value)
{
    return file.GetValue(key, value);
}

void Parameters::SetRawString(ParaFile& file, const std::string& key, const std::string& value)
{
    file.SetValue(key, value);
}

bool Parameters::GetIndexedBool(ParaFile& file, const std::string& name, int index, bool& value)
{
    return GetBool(file, MakeIndexedKey(name, index), value);
}

bool Parameters::GetIndexedInt(ParaFile& file, const std::string& name, int index, int32_t& value)
{
    return GetInt(file, MakeIndexedKey(name, index), value);
}

bool Parameters::GetIndexedDouble(ParaFile& file, const std::string& name, int index, double& value)
{
    return GetDouble(file, MakeIndexedKey(name, index), value);
}

bool Parameters::GetIndexedString(ParaFile& file, const std::string& name, int index, std::string& value)
{
    return GetRawString(file, MakeIndexedKey(name, index), value);
}

void Parameters::SetIndexedInt(ParaFile& file, const std::string& name, int index, int32_t value)
{
    SetInt(file, MakeIndexedKey(name, index), value);
}

void Parameters::SetIndexedDouble(ParaFile& file, const std::string& name, int index, double value)
{
    SetDouble(file, MakeIndexedKey(name, index), value);
}

void Parameters::SetIndexedString(ParaFile& file, const std::string& name, int index, const std::string& value)
{
    SetRawString(file, MakeIndexedKey(name, index), value);
}

void Parameters::SetIndexedFloat3(ParaFile& file, const std::string& name, const float values[3])
{
    for (int i = 0; i < 3; ++i)
        file.SetValue(MakeIndexedKey(name, i), Utils::FormatExactFloat(values[i]));
}

void Parameters::RemoveIndexedKey(ParaFile& file, const std::string& name, int index)
{
    file.RemoveKey(MakeIndexedKey(name, index));
}

bool Parameters::GetIoBool(ParaFile& file, bool output, const std::string& name, int index, bool& value)
{
    return GetBool(file, MakeIoKey(output, name, index), value);
}

bool Parameters::GetIoInt(ParaFile& file, bool output, const std::string& name, int index, int32_t& value)
{
    return GetInt(file, MakeIoKey(output, name, index), value);
}

bool Parameters::GetIoDouble(ParaFile& file, bool output, const std::string& name, int index, double& value)
{
    return GetDouble(file, MakeIoKey(output, name, index), value);
}

bool Parameters::GetIoString(ParaFile& file, bool output, const std::string& name, int index, std::string& value)
{
    return GetString(file, MakeIoKey(output, name, index), value);
}

void Parameters::SetIoInt(ParaFile& file, bool output, const std::string& name, int index, int32_t value)
{
    SetInt(file, MakeIoKey(output, name, index), value);
}

void Parameters::SetIoDouble(ParaFile& file, bool output, const std::string& name, int index, double value)
{
    SetDouble(file, MakeIoKey(output, name, index), value);
}

void Parameters::SetIoString(ParaFile& file, bool output, const std::string& name, int index, const std::string& value)
{
    SetRawString(file, MakeIoKey(output, name, index), value);
}

// Unlike GetInt, this sets the result before it looks: a missing key or an unknown name returns
// false with index 0, not the caller's old value.
bool Parameters::GetAxisName(ParaFile& file, int axis, int32_t& index)
{
    index = 0;
    std::string text;
    if (!file.GetValue("Axis#" + std::to_string(axis), text))
        return false;
    const int found = FindAxisName(text);
    if (found < 0)
        return false;
    index = found;
    return true;
}

void Parameters::SetAxisName(ParaFile& file, int axis, int index)
{
    // Outside the table the axis is stored as unassigned.
    const char* name = index >= 0 && index < NumAxisNames ? AxisNames[index] : AxisNames[0];
    file.SetValue("Axis#" + std::to_string(axis), name);
}

// --- Table files ---

namespace {

// Ties a table file object to its file name; the pointer refers to a global object and is not
// owned.
struct TableFile {
    ParaFile* file;
    const char* name;
};

// The order counts: OpenParameterFiles takes the first six, up to Users.txt, as required. A new
// entry belongs behind them unless start-up shall depend on it.
std::array<TableFile, 12> AllTableFiles()
{
    return {{{&ParameterTableFile, "ParameterTable.txt"},
             {&VariableTableFile, "VariableTable.txt"},
             {&ToolTableFile, "ToolTable.txt"},
             {&MappingTableFile, "MappingTable.txt"},
             {&GuiSettingsFile, "GuiSettings.txt"},
             {&UsersFile, "Users.txt"},
             {&StorageFile, "storage.txt"},
             {&SpindleMappingFile, "SpindleMapping.txt"},
             {&LogicArrayFile, "LogicArray.txt"},
             {&DealerFile, "dealer.txt"},
             {&ModbusTableFile, "ModbusTable.txt"},
             {&HotkeysFile, "Hotkeys.txt"}}};
}

} // namespace

// Tries every file even after one has failed. Only a failure among the first six turns the result
// false; those of the others show up in UnloadedFiles.
bool Parameters::OpenParameterFiles()
{
    bool all = true;
    std::lock_guard<std::mutex> lock(VariableFileMutex());
    int i = 0;
    for (const TableFile& table : AllTableFiles()) {
        const bool ok = table.file->Load(table.name);
        if (i++ < 6)
            all = all && ok;
    }
    return all;
}

// One line per file with a load problem, as "name: problem"; empty when there is none apart from
// the excepted file.
std::string Parameters::UnloadedFiles(const ParaFile* except)
{
    std::string text;
    for (const TableFile& table : AllTableFiles())
        if (table.file != except && !table.file->LoadProblem().empty())
            text += std::string(table.name) + ": " + table.file->LoadProblem() + "\n";
    return text;
}

bool Parameters::IsTableFile(const std::string& path)
{
    std::error_code ec;
    // Resolves links and dot segments as far as the path exists, so "x/../Users.txt" in the
    // configuration folder is recognised as the table file. The target itself need not exist yet.
    const std::filesystem::path target = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec)
        return false;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(Utils::GetConfigFolder(), ec);
    for (const TableFile& table : AllTableFiles())
        if (!ec && target == folder / table.name)
            return true;
    return false;
}

/*
 * Keeps the tool records in a sorted vector behind one mutex and moves them to and from a
 * parameter file. Public methods take the lock and then call the Locked helpers, which do not lock
 * themselves because the mutex is not recursive. Lookups go through FindIndexLocked, so they share
 * its rule for place -1. Save and Load work on a copy and on a scratch table, which keeps file
 * access outside the lock. Both walk the same key list, VisitToolKeys, so a field added there is
 * stored and read back alike.
 */
#include "parameters/ToolTable.h"

#include "foundation/TextMark.h"
#include "parameters/MachineKinds.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"
#include "parameters/TextLines.h"

#include <atomic>
#include <utility>

namespace {

// Not owned: whoever registers a table must reset this before destroying it.
std::atomic<ToolTable*> g_table{nullptr};

} // namespace

ToolTable& TheToolTable()
{
    // Acquire pairs with the release store in UseToolTable, so a thread that sees the pointer also
    // sees the table built before it was set.
    if (ToolTable* table = g_table.load(std::memory_order_acquire))
        return *table;
    // Created on first use and never destroyed, so references to it stay valid during static
    // destruction.
    static ToolTable& fallback = *new ToolTable;
    return fallback;
}

void UseToolTable(ToolTable* table)
{
    g_table.store(table, std::memory_order_release);
}

namespace {

struct FieldCaption {
    const char* label;
    const char* shortLabel;
    const char* unit;
};

// The position is the key: rows lie class by class, with NumToolFields rows each, in the field
// order of kSizeFields. A row added or moved in one class shifts the captions of what follows.
const FieldCaption kCaptions[ToolTable::NumToolClasses * ToolTable::NumToolFields] = {
    // class 0: milling and all other kinds
    {TextMark("Diameter 1"), TextMark("Dia1"), "mm"},
    {TextMark("Diameter 2"), TextMark("Dia2"), "mm"},
    {TextMark("Length 1"), TextMark("Len1"), "mm"},
    {TextMark("Length 2"), TextMark("Len2"), "mm"},
    {TextMark("Default S"), TextMark("Def.S"), "/min"},
    {TextMark("Default F"), TextMark("Def.F"), "mm/min"},
    {TextMark("Pressure"), TextMark("Pres."), "bar"},
    {TextMark("Max. RPM"), TextMark("Max.S"), "/min"},
    {TextMark("Max. life"), TextMark("Life"), "min"},
    {TextMark("Time used"), TextMark("Used"), "min"},
    // class 1: plasma cutter
    {TextMark("Kerf width"), TextMark("Kerf"), "mm"},
    {TextMark("Mat. height"), TextMark("MatH"), "mm"},
    {TextMark("Pierce height"), TextMark("P.ht."), "mm"},
    {TextMark("Pierce delay"), TextMark("Pdel."), "s"},
    {TextMark("Current"), TextMark("Curr"), "A"},
    {TextMark("Default F"), TextMark("Def.F"), "mm/min"},
    {TextMark("Pressure"), TextMark("Pres."), "bar"},
    {TextMark("Material"), TextMark("Mat."), ""},
    {TextMark("Nozzle life"), TextMark("Life"), "min"},
    {TextMark("Time used"), TextMark("Used"), "min"},
    // class 2: waterjet cutter
    {TextMark("Kerf width"), TextMark("Kerf"), "mm"},
    {TextMark("Mat. height"), TextMark("MatH"), "mm"},
    {TextMark("Pierce strategy"), TextMark("P.st."), "mm"},
    {TextMark("Pierce delay"), TextMark("Pdel."), "s"},
    {TextMark("Sand flow"), TextMark("Sand"), "g/min"},
    {TextMark("Default F"), TextMark("Def.F"), "mm/min"},
    {TextMark("Pressure"), TextMark("Pres."), "bar"},
    {TextMark("Material"), TextMark("Mat."), ""},
    {TextMark("Nozzle life"), TextMark("Life"), "min"},
    {TextMark("Time used"), TextMark("Used"), "min"},
};

const FieldCaption* Caption(int toolClass, int field)
{
    if (toolClass < 0 || toolClass >= ToolTable::NumToolClasses || field < 0 || field >= ToolTable::NumToolFields)
        return nullptr;
    // Class 1, field 4 gives row 1 * 10 + 4 = 14, the plasma cutter's "Current".
    return &kCaptions[toolClass * ToolTable::NumToolFields + field];
}

// Names and materials are stored raw. Files of earlier builds wrote a line
// break in them as the two characters \n and lack this key.
constexpr const char* kRawTextsKey = "rawTexts";

std::string Key(const char* stem, int index)
{
    return Parameters::MakeIndexedKey(stem, index);
}

// Stored per tool under "<key><index>", saved and loaded in this order.
struct DoubleField {
    const char* key;
    double ToolRecord::*field;
};
// The keys are part of the file format: renaming one makes Load miss the values in existing files.
constexpr DoubleField kSizeFields[] = {
    {"dia1", &ToolRecord::dia1},         {"dia2", &ToolRecord::dia2},         {"len1", &ToolRecord::len1},
    {"len2", &ToolRecord::len2},         {"defaultS", &ToolRecord::defaultS}, {"defaultF", &ToolRecord::defaultF},
    {"pressure", &ToolRecord::pressure}, {"maxRpm", &ToolRecord::maxRpm},     {"maxLife", &ToolRecord::maxLife},
    {"useTime", &ToolRecord::useTime},
};
constexpr DoubleField kCutFields[] = {
    {"SW_ab", &ToolRecord::SW_ab}, {"SW_ae", &ToolRecord::SW_ae}, {"SW_zp", &ToolRecord::SW_zp},
    {"SW_zf", &ToolRecord::SW_zf}, {"SW_fm", &ToolRecord::SW_fm}, {"SW_fz", &ToolRecord::SW_fz},
    {"SW_zw", &ToolRecord::SW_zw},
};

// Every value a tool stores, under "<key><index>" in file order. Save and Load
// walk this one list with their own visitor: Record is const for saving.
template <class Record, class Visitor> void VisitToolKeys(Record& r, Visitor& v)
{
    // Saved as decimal numbers, read back as integers.
    v.IntAsNumber("numT", r.numT);
    v.IntAsNumber("numP", r.numP);
    v.IntAsNumber("type", r.type);
    for (const DoubleField& f : kSizeFields)
        v.Double(f.key, r.*f.field);
    v.Text("name", r.name);
    v.Text("material", r.material);
    v.Flag("overrideS", r.overrideS);
    v.Flag("overrideF", r.overrideF);
    v.Int("colour", r.colour);
    v.Double("offsetX", r.offset.x);
    v.Double("offsetY", r.offset.y);
    v.Double("offsetZ", r.offset.z);
    v.Int("altZaxis", r.altZaxis);
    v.Int("altSpindle", r.altSpindle);
    v.Int("toolOrient", r.toolOrient);
    for (const DoubleField& f : kCutFields)
        v.Double(f.key, r.*f.field);
}

// Visitor that writes one record; the index becomes part of each key, so every record has its own
// set of keys.
class ToolSaver {
public:
    ToolSaver(ParaFile& file, int index) : m_file(file), m_index(index) {}
    void IntAsNumber(const char* key, int32_t value) { Parameters::SetIndexedDouble(m_file, key, m_index, value); }
    void Double(const char* key, double value) { Parameters::SetIndexedDouble(m_file, key, m_index, value); }
    void Int(const char* key, int32_t value) { Parameters::SetIndexedInt(m_file, key, m_index, value); }
    void Flag(const char* key, bool value) { Parameters::SetIndexedInt(m_file, key, m_index, value ? 1 : 0); }
    // The table holds single-line texts only.
    void Text(const char* key, const std::string& value) { Parameters::SetRawString(m_file, Key(key, m_index), value); }

private:
    ParaFile& m_file;
    int m_index;
};

// A key missing from the file leaves the record's value as it is.
class ToolLoader {
public:
    // The rawTexts argument tells how this file's texts were written and must match it, or a
    // backslash followed by n in a name is read wrongly.
    ToolLoader(ParaFile& file, int index, bool rawTexts) : m_file(file), m_index(index), m_rawTexts(rawTexts) {}
    void IntAsNumber(const char* key, int32_t& value) { Int(key, value); }
    void Double(const char* key, double& value) { Parameters::GetIndexedDouble(m_file, key, m_index, value); }
    void Int(const char* key, int32_t& value) { Parameters::GetIndexedInt(m_file, key, m_index, value); }
    void Flag(const char* key, bool& value)
    {
        // Read into a local first, so that a missing key keeps the flag as it was; any non-zero
        // number counts as true.
        int32_t flag = 0;
        if (Parameters::GetIndexedInt(m_file, key, m_index, flag))
            value = flag != 0;
    }
    void Text(const char* key, std::string& value)
    {
        if (m_rawTexts)
            Parameters::GetRawString(m_file, Key(key, m_index), value);
        else
            Parameters::GetString(m_file, Key(key, m_index), value);
    }

private:
    ParaFile& m_file;
    int m_index;
    bool m_rawTexts;
};

} // namespace

// Written out because a mutex cannot be copied: the new table gets its own, and only the source
// has to be locked.
ToolTable::ToolTable(const ToolTable& other)
{
    std::lock_guard<std::mutex> g(other.m_lock);
    m_tools = other.m_tools;
}

ToolTable& ToolTable::operator=(const ToolTable& other)
{
    if (this == &other)
        return *this;
    // The copy is made under the other table's lock, which is released before ours is taken. Two
    // threads assigning a = b and b = a therefore never hold one lock while waiting for the other.
    std::vector<ToolRecord> copy = other.GetTools();
    std::lock_guard<std::mutex> g(m_lock);
    // After the swap the old records sit in the local copy, which is destroyed after the lock is
    // released.
    m_tools.swap(copy);
    return *this;
}

void ToolTable::Clear()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_tools.clear();
}

// The caller holds m_lock, or owns a table no other thread can see, as Load does with its scratch
// table. This is the one place that adds records, so it alone keeps the vector sorted.
void ToolTable::AddLocked(ToolRecord record)
{
    // A line break would split the text's line in the tool file.
    record.name = TextLines::BlankLineBreaks(std::move(record.name));
    record.material = TextLines::BlankLineBreaks(std::move(record.material));
    // Stops at the first record that is not less than the new one. With tool 5 at places 0 and 2,
    // a new place 1 passes place 0, stops at place 2, is not the same tool and goes in between. A
    // new place 2 stops at the same spot and replaces that record.
    size_t i = 0;
    while (i < m_tools.size() && m_tools[i].IsLess(record))
        ++i;
    if (i == m_tools.size())
        m_tools.push_back(std::move(record));
    else if (record.IsSameTool(m_tools[i]))
        m_tools[i] = std::move(record);
    else
        m_tools.insert(m_tools.begin() + static_cast<std::ptrdiff_t>(i), std::move(record));
}

void ToolTable::AddTool(const ToolRecord& record)
{
    std::lock_guard<std::mutex> g(m_lock);
    AddLocked(record);
}

// Returns the first match in table order, or -1. A query with place -1 thus finds the lowest
// listed place of that tool number.
int ToolTable::FindIndexLocked(const ToolRecord& record) const
{
    for (size_t i = 0; i < m_tools.size(); ++i)
        if (record.IsSameTool(m_tools[i]))
            return static_cast<int>(i);
    return -1;
}

int ToolTable::FindToolLocked(int toolNo, int place) const
{
    // Tool 0 keeps the default query, number 0 and place 0, so the place argument has no effect
    // for it.
    ToolRecord query;
    if (toolNo != 0) {
        query.numT = toolNo;
        query.numP = place;
    }
    return FindIndexLocked(query);
}

// Erases one record at most: with place -1 that is the first listed place of the tool, and the
// others stay. An unlisted tool changes nothing.
void ToolTable::RemoveTool(int toolNo, int place)
{
    std::lock_guard<std::mutex> g(m_lock);
    ToolRecord query;
    query.numT = toolNo;
    query.numP = place;
    int i = FindIndexLocked(query);
    if (i >= 0)
        m_tools.erase(m_tools.begin() + i);
}

int ToolTable::FindIndex(const ToolRecord& record) const
{
    std::lock_guard<std::mutex> g(m_lock);
    return FindIndexLocked(record);
}

bool ToolTable::GetTool(ToolRecord& out, int toolNo, int place) const
{
    // Tool 0 succeeds with a blank record, whether or not the table lists one.
    if (toolNo == 0) {
        out = ToolRecord();
        return true;
    }
    // The output doubles as the query, so after a failed lookup it carries the requested number
    // and place, with its other fields untouched.
    out.numT = toolNo;
    out.numP = place;
    std::lock_guard<std::mutex> g(m_lock);
    int i = FindIndexLocked(out);
    if (i < 0)
        return false;
    out = m_tools[static_cast<size_t>(i)];
    return true;
}

int ToolTable::FindToolIndex(int toolNo, int place) const
{
    std::lock_guard<std::mutex> g(m_lock);
    return FindToolLocked(toolNo, place);
}

// Starts a walk that GetNext continues; on an empty table the output is reset to a blank record.
bool ToolTable::GetFirst(ToolRecord& out) const
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_tools.empty()) {
        out = ToolRecord();
        return false;
    }
    out = m_tools.front();
    return true;
}

// Finds the given record again by number and place on each call, so a walk holds no index or lock
// between steps and goes on when other tools are added or removed. It returns false, leaving the
// record as it is, at the end of the table or when the current tool is no longer listed.
bool ToolTable::GetNext(ToolRecord& inout) const
{
    std::lock_guard<std::mutex> g(m_lock);
    int i = FindIndexLocked(inout);
    if (i < 0 || static_cast<size_t>(i) + 1 >= m_tools.size())
        return false;
    inout = m_tools[static_cast<size_t>(i) + 1];
    return true;
}

int ToolTable::GetFreeToolNumber() const
{
    std::lock_guard<std::mutex> g(m_lock);
    // Relies on the sorted order: with tools 1, 2, 2 and 4, n climbs to 3, the second 2 changes
    // nothing, and 4 ends the search with 3. Numbers below 1 are passed over.
    int n = 1;
    for (const ToolRecord& r : m_tools) {
        if (r.numT > n)
            break;
        if (r.numT == n)
            ++n;
    }
    return n;
}

int ToolTable::GetCount() const
{
    std::lock_guard<std::mutex> g(m_lock);
    // The count may be outdated once the lock is released, so a loop over the records is better
    // based on GetTools.
    return static_cast<int>(m_tools.size());
}

std::vector<ToolRecord> ToolTable::GetTools() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_tools;
}

bool ToolTable::IsToolEnabled(int toolNo) const
{
    // Answered before the lookup, since the default for unlisted tools would otherwise enable tool
    // 0.
    if (toolNo == 0)
        return false;
    // A tool the table does not list counts as enabled.
    return GetToolFlag(toolNo, &ToolRecord::enabled, true);
}

void ToolTable::SetToolEnabled(int toolNo, bool enabled)
{
    SetToolFlag(toolNo, &ToolRecord::enabled, enabled);
}

bool ToolTable::GetOverrideS(int toolNo) const
{
    return GetToolFlag(toolNo, &ToolRecord::overrideS, false);
}

bool ToolTable::GetOverrideF(int toolNo) const
{
    return GetToolFlag(toolNo, &ToolRecord::overrideF, false);
}

void ToolTable::SetOverrideS(int toolNo, bool on)
{
    SetToolFlag(toolNo, &ToolRecord::overrideS, on);
}

void ToolTable::SetOverrideF(int toolNo, bool on)
{
    SetToolFlag(toolNo, &ToolRecord::overrideF, on);
}

bool ToolTable::IsToolUsed(int toolNo) const
{
    return GetToolFlag(toolNo, &ToolRecord::used, false);
}

void ToolTable::SetToolUsed(int toolNo)
{
    SetToolFlag(toolNo, &ToolRecord::used, true);
}

// Searches with place -1, so for a tool listed at several places the flag of the first one
// answers. SetToolFlag picks its record the same way, which keeps the two consistent.
bool ToolTable::GetToolFlag(int toolNo, bool ToolRecord::*flag, bool whenMissing) const
{
    std::lock_guard<std::mutex> g(m_lock);
    int i = FindToolLocked(toolNo, -1);
    return i < 0 ? whenMissing : m_tools[static_cast<size_t>(i)].*flag;
}

void ToolTable::SetToolFlag(int toolNo, bool ToolRecord::*flag, bool on)
{
    std::lock_guard<std::mutex> g(m_lock);
    int i = FindToolLocked(toolNo, -1);
    // An unlisted tool is ignored without notice to the caller.
    if (i >= 0)
        m_tools[static_cast<size_t>(i)].*flag = on;
}

// Clears the flags at every place of every tool, unlike SetToolFlag. The two overrides are stored
// values, so the next Save writes them as off.
void ToolTable::ClearJobFlags()
{
    std::lock_guard<std::mutex> g(m_lock);
    for (ToolRecord& r : m_tools)
        r.enabled = r.overrideS = r.overrideF = r.used = false;
}

std::string ToolTable::GetFieldLabel(int toolClass, int field)
{
    const FieldCaption* c = Caption(toolClass, field);
    // A class or field out of range gives an empty text instead of an access past the captions.
    return c ? c->label : std::string();
}

std::string ToolTable::GetFieldShortLabel(int toolClass, int field)
{
    const FieldCaption* c = Caption(toolClass, field);
    return c ? c->shortLabel : std::string();
}

std::string ToolTable::GetFieldUnit(int toolClass, int field)
{
    const FieldCaption* c = Caption(toolClass, field);
    return c ? c->unit : std::string();
}

int ToolTable::GetToolClass(int machineType)
{
    if (machineType == MachineKinds::PlasmaCutter)
        return 1;
    if (machineType == MachineKinds::WaterjetCutter)
        return 2;
    return 0;
}

bool ToolTable::Save(ParaFile& file) const
{
    // Works on a snapshot, so the interpreter is not held up by the file. The table's lock does
    // not protect the file: for a file shared between threads, the caller holds its Guard().
    const std::vector<ToolRecord> tools = GetTools();
    for (size_t n = 0; n < tools.size(); ++n) {
        ToolSaver saver(file, static_cast<int>(n));
        VisitToolKeys(tools[n], saver);
    }
    // This count limits what Load reads, so indexed keys left in the file by a longer table are
    // not picked up.
    Parameters::SetInt(file, "numTools", static_cast<int32_t>(tools.size()));
    // Must be set with every save, because ToolSaver writes the texts raw and Load chooses its
    // reading by this mark.
    Parameters::SetInt(file, kRawTextsKey, 1);
    return file.Write();
}

void ToolTable::Load(ParaFile& file)
{
    // Stays 0 when the key is missing, so a file without "numTools" leaves the table empty.
    int32_t count = 0;
    Parameters::GetInt(file, "numTools", count);
    int32_t rawTexts = 0;
    Parameters::GetInt(file, kRawTextsKey, rawTexts);
    ToolTable scratch; // sorts and merges without holding our lock
    for (int i = 0; i < count; ++i) {
        // Starts from the defaults, so keys missing for this tool do not take over values from the
        // one before. The enabled and used flags are not stored and come up false.
        ToolRecord r;
        ToolLoader loader(file, i, rawTexts != 0);
        VisitToolKeys(r, loader);
        // Derived from the code just read and not stored itself, so it has to follow the visit.
        r.orientation = ToolRecord::GetOrientationVector(r.toolOrient);
        // Inserting one by one restores the order whatever the file's order was. Of two records
        // with the same number and place the later one wins, so the table can end up shorter than
        // the count.
        scratch.AddLocked(r);
    }
    // Readers see either the old or the whole new table.
    std::lock_guard<std::mutex> g(m_lock);
    // Only the swap needs the lock; the old records go with the scratch table after it is
    // released.
    m_tools.swap(scratch.m_tools);
}

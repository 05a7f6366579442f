/*
 * Edits the sorted jog speed and step tables while the hand-wheel levels go on meaning the same
 * value. A table change runs in three steps: Remember notes what each level's position stands for,
 * the table or the rapid switch changes, and Follow looks up the new position. In another order,
 * old positions would be resolved against the new table. The rest keeps hot-key positions ordered
 * and in range and converts between tables, list texts and combo box input.
 */
#include "config/JogTables.h"

#include "config/ConfigLimits.h"

#include "foundation/NumberText.h"
#include "parameters/AxisParameters.h"

#include <array>

namespace {

// What a hand-wheel position stood for before a table changed.
struct Target {
    enum Kind { Keep, Entry, Rapid } kind = Keep;
    double value = 0;
};

// Position `count` is the rapid item: with three entries and rapid on, 0 to 2 give an Entry and 3
// gives Rapid. All else is Keep, which later leaves the level alone.
Target Resolve(int index, const double table[], int count, bool rapid)
{
    if (index >= 0 && index < count)
        return {Target::Entry, table[index]};
    if (rapid && index == count)
        return {Target::Rapid, 0};
    return {};
}

// An entry that is gone turns the level into a free value: index -1 with the old number. Values
// are compared exactly, which works because entries are moved within the table, never
// recalculated.
void Relocate(int32_t& index, double& value, const Target& target, const double table[], int count, bool rapid)
{
    switch (target.kind) {
    case Target::Keep:
        return;
    case Target::Rapid:
        if (rapid) {
            index = count;
            return;
        }
        index = -1; // the level's own value stands in
        return;
    case Target::Entry:
        for (int i = 0; i < count; ++i)
            if (table[i] == target.value) {
                index = i;
                return;
            }
        index = -1;
        value = target.value;
        return;
    }
}

} // namespace

struct JogTables::Saved {
    std::array<Target, AxisParameters::NumWheelLevels> speed;
    std::array<Target, AxisParameters::NumWheelLevels> step;
};

int JogTables::Count(const double table[NumSlots])
{
    int n = 0;
    for (int i = 0; i < NumSlots; ++i)
        if (table[i] > 0)
            ++n;
    return n;
}

JogTables::Saved JogTables::Remember(const AxisParameters& p)
{
    Saved s;
    const int speeds = Count(p.JogSpeed);
    const int steps = Count(p.JogStep);
    for (int l = 0; l < AxisParameters::NumWheelLevels; ++l) {
        s.speed[l] = Resolve(p.WheelLevels[l].SpeedIndex, p.JogSpeed, speeds, p.JogRapid);
        s.step[l] = Resolve(p.WheelLevels[l].StepIndex, p.JogStep, steps, false);
    }
    return s;
}

void JogTables::Follow(AxisParameters& p, const Saved& s)
{
    const int speeds = Count(p.JogSpeed);
    const int steps = Count(p.JogStep);
    for (int l = 0; l < AxisParameters::NumWheelLevels; ++l) {
        HandwheelLevel& w = p.WheelLevels[l];
        Relocate(w.SpeedIndex, w.Speed, s.speed[l], p.JogSpeed, speeds, p.JogRapid);
        Relocate(w.StepIndex, w.Step, s.step[l], p.JogStep, steps, false);
    }
}

JogTables::Added JogTables::Insert(double t[NumSlots], double v)
{
    // Written this way round, the test also turns away NaN, which `v <= 0` would let through.
    if (!(v > 0))
        return Added::Invalid;
    const int count = Count(t);
    for (int i = 0; i < count; ++i)
        if (t[i] == v)
            return Added::Invalid;
    // Never drop an entry the operator made to fit a new one.
    if (count >= NumSlots)
        return Added::Full;
    // Larger entries shift up from the end until the gap fits: adding 300 to 100, 200, 500 moves
    // 500 to slot 3 and puts 300 in slot 2.
    int i = count;
    while (i > 0 && t[i - 1] > v) {
        t[i] = t[i - 1];
        --i;
    }
    t[i] = v;
    return Added::Yes;
}

bool JogTables::Remove(double t[NumSlots], int slot)
{
    if (slot < 0 || slot >= NumSlots || t[slot] <= 0)
        return false;
    // Closing the gap keeps the filled slots in front, which Count and the position arithmetic
    // rely on.
    for (int k = slot; k < NumSlots - 1; ++k)
        t[k] = t[k + 1];
    t[NumSlots - 1] = 0;
    return true;
}

JogTables::Added JogTables::AddSpeed(AxisParameters& p, double value)
{
    const Saved s = Remember(p);
    const Added added = Insert(p.JogSpeed, value);
    if (added == Added::Yes)
        Follow(p, s);
    return added;
}

JogTables::Added JogTables::AddStep(AxisParameters& p, double value)
{
    const Saved s = Remember(p);
    const Added added = Insert(p.JogStep, value);
    if (added == Added::Yes)
        Follow(p, s);
    return added;
}

bool JogTables::RemoveSpeed(AxisParameters& p, int slot)
{
    const Saved s = Remember(p);
    if (!Remove(p.JogSpeed, slot))
        return false;
    Follow(p, s);
    return true;
}

bool JogTables::RemoveStep(AxisParameters& p, int slot)
{
    const Saved s = Remember(p);
    if (!Remove(p.JogStep, slot))
        return false;
    Follow(p, s);
    return true;
}

void JogTables::SetRapid(AxisParameters& p, bool rapid)
{
    const Saved s = Remember(p);
    p.JogRapid = rapid;
    Follow(p, s);
}

void JogTables::ChooseFast(int& fast, int& slow, int position)
{
    if (position < 0)
        return;
    // The slow position is pulled down with the fast one: fast 3, slow 2 and a choice of 1 give 1
    // and 1.
    fast = position;
    if (position < slow)
        slow = position;
}

void JogTables::ChooseSlow(int& fast, int& slow, int position)
{
    if (position < 0)
        return;
    slow = position;
    if (position > fast)
        fast = position;
}

// The upper limit goes first, so an empty list turns any position into -1, while an unset -1 in a
// filled list becomes 0.
int JogTables::ClampPosition(int position, int count)
{
    if (position > count - 1)
        position = count - 1;
    if (position < 0)
        position = count > 0 ? 0 : -1;
    return position;
}

// Hot keys keep their position, not their value, when the table changes; this brings them back
// into the list, where rapid counts as one more item.
void JogTables::OrderHotkeys(AxisParameters& p)
{
    const int items = Count(p.JogSpeed) + (p.JogRapid ? 1 : 0);
    if (p.JogFastLin < p.JogSlowLin)
        p.JogFastLin = p.JogSlowLin;
    p.JogFastLin = ClampPosition(p.JogFastLin, items);
    p.JogSlowLin = ClampPosition(p.JogSlowLin, items);
    p.JogFastRot = ClampPosition(p.JogFastRot, items);
    p.JogSlowRot = ClampPosition(p.JogSlowRot, items);
}

void JogTables::ReadComboValue(int selected, const std::string& text, int& index, double& value)
{
    index = selected;
    if (index >= 0)
        return;
    index = -1;
    const std::string::size_type end = text.find_first_not_of("0123456789-+.,");
    std::string number = text.substr(0, end);
    double parsed = 0;
    if (Utils::ParseDouble(number, &parsed))
        value = parsed;
    else
        value = 1.0;
}

std::string JogTables::ComboRefusal(int selected, const std::string& text, bool speed, const std::string& label)
{
    if (selected >= 0)
        return {};
    const std::string number = text.substr(0, text.find_first_not_of("0123456789-+.,"));
    // Without a leading number the whole text is passed on rather than an empty one.
    return ConfigLimits::Refusal(speed ? "JogSpeed" : "JogStep", label, number.empty() ? text : number);
}

std::vector<std::string> JogTables::Items(const double table[NumSlots], const std::string& suffix,
                                          const std::string& rapidText)
{
    std::vector<std::string> items;
    for (int i = 0; i < NumSlots; ++i)
        if (table[i] > 0)
            items.push_back(Utils::FormatNumber(table[i], 9, true) + " " + suffix);
    if (!rapidText.empty())
        items.push_back(rapidText);
    return items;
}

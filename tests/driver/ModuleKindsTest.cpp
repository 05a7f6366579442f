// Pin tables of every module kind, written out from the module descriptions
// (not derived from the classes), and the reservation rules.
#include "driver/CorvaneModule.h"
#include "driver/DravelModule.h"
#include "driver/IoExtModule.h"
#include "driver/Lumark2Module.h"
#include "driver/LumarkModule.h"
#include "driver/SepralModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {
// Signal numbers handed to SuitsInputSignal and SuitsOutputSignal. Inputs 1 and outputs 5 and 6
// have pin rules of their own; 2 and 7 are samples standing for the signals without such rules.
constexpr int kEStop = 1;
constexpr int kPwm = 5;
constexpr int kChargePump = 6;
constexpr int kOtherInput = 2;
constexpr int kOtherOutput = 7;

// Both ends are included, so Range(22, 29) has eight pins; a first above last gives an empty list.
std::vector<int> Range(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

// Concatenates in the order given and neither sorts nor removes repeats. Callers must pass the
// parts in ascending pin order, because the lists are compared element by element with the order
// in which a module offers its pins.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

// Consecutive pins take consecutive bits: MapRange(22, 29, 16) maps pin 22 to bit 16 and pin 29 to
// bit 23.
std::map<int, int> MapRange(int firstPin, int lastPin, int firstBit)
{
    std::map<int, int> m;
    for (int p = firstPin; p <= lastPin; ++p)
        m[p] = firstBit + (p - firstPin);
    return m;
}

// map::insert keeps the value already present, so if two parts named the same pin the earlier part
// would win without notice. Keep the pins of the parts disjoint.
std::map<int, int> Merge(std::initializer_list<std::map<int, int>> parts)
{
    std::map<int, int> m;
    for (const auto& p : parts)
        m.insert(p.begin(), p.end());
    return m;
}

// The expected behaviour of one module kind and the parameter of the capability tests. The lists
// are complete: a pin left out of one is tested as refused, not passed over.
struct KindTable {
    std::string label;
    // A factory rather than a module, so every test starts with nothing reserved.
    std::function<std::unique_ptr<IoModuleBase>()> make;
    int pinCount;
    std::function<std::string(int)> name;
    std::vector<int> inputs;  // input-capable pins, ascending
    std::vector<int> outputs; // output-capable pins, ascending
    // Bit that each pin has in the input word. A pin without an entry must report -1; the same
    // holds for outputBits.
    std::map<int, int> inputBits;
    std::map<int, int> outputBits;
    // The one pin that may take signal 1; every other pin must refuse it, even one that reads
    // other inputs.
    int eStopPin;
    std::vector<int> pwmPins;         // pins that suit output signal 5
    std::vector<int> chargePumpPins;  // pins that suit output signal 6
    std::vector<int> otherOutputPins; // pins that suit any other output signal
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a failing parameter
// instead of a dump of the object's bytes.
void PrintTo(const KindTable& k, std::ostream* os)
{
    *os << k.label;
}

// The format must hold exactly one int conversion. Text beyond 63 characters would be cut off by
// snprintf.
std::string Fmt(const char* f, int a)
{
    char t[64];
    std::snprintf(t, sizeof t, f, a);
    return t;
}

// Each block fills its own KindTable and copies it into the list, so no field carries over from
// one kind to the next.
std::vector<KindTable> CapabilityKinds()
{
    std::vector<KindTable> kinds;

    // Motion controller, kind 2.
    {
        KindTable k;
        k.label = "Corvane";
        k.make = [] { return std::make_unique<CorvaneModule>(); };
        k.pinCount = 40;
        k.name = [](int p) {
            char t[32];
            // Two ports of 20 pins are laid end to end, and the second counts from 0 again: pin 37
            // is named "Lpt2 pin17".
            if (p < 20)
                std::snprintf(t, sizeof t, "Lpt1 pin%d", p);
            else
                std::snprintf(t, sizeof t, "Lpt2 pin%d", p - 20);
            return std::string(t);
        };
        // Pins 22 to 29 appear here and in the outputs, so they can serve either direction; 30 to
        // 33 and 35 only read.
        k.inputs = Join({{10, 11, 12, 13, 15}, Range(22, 33), {35}});
        k.outputs = Join({{1, 14, 16, 17}, Range(21, 29), {34, 36, 37}});
        // The bits are not contiguous: the first port fills 0 to 4, pins 30 to 33 and 35 fill 8 to
        // 12, and the two-way pins fill 16 to 23. Bits 5 to 7 and 13 to 15 belong to no pin.
        k.inputBits =
            Merge({{{10, 0}, {11, 1}, {12, 2}, {13, 3}, {15, 4}, {30, 8}, {31, 9}, {32, 10}, {33, 11}, {35, 12}},
                   MapRange(22, 29, 16)});
        // A two-way pin has different bits in the two directions: pin 24 is input bit 18 but
        // output bit 10.
        k.outputBits =
            Merge({{{1, 0}, {14, 1}, {16, 2}, {17, 3}, {21, 4}, {34, 5}, {36, 6}, {37, 7}}, MapRange(22, 29, 8)});
        k.eStopPin = 11;
        k.pwmPins = {1, 17, 37};
        k.chargePumpPins = k.outputs;
        k.otherOutputPins = k.outputs;
        kinds.push_back(k);
    }
    // Small motion controller, kind 8.
    {
        KindTable k;
        k.label = "Sepral";
        k.make = [] { return std::make_unique<SepralModule>(); };
        k.pinCount = 40;
        // Pins 20 to 39 all carry the name "Lpt1 pin24", including the input pin 35, so a name
        // does not identify a pin on this kind.
        k.name = [](int p) { return Fmt("Lpt1 pin%d", p <= 19 ? p : 24); };
        k.inputs = {10, 11, 12, 13, 15, 35};
        k.outputs = {1, 14, 16, 17};
        // Pin 35 keeps bit 12, as on the motion controller above, although bits 5 to 11 have no
        // pin here.
        k.inputBits = {{10, 0}, {11, 1}, {12, 2}, {13, 3}, {15, 4}, {35, 12}};
        k.outputBits = {{1, 0}, {14, 1}, {16, 2}, {17, 3}};
        k.eStopPin = 11;
        k.pwmPins = {1, 17};
        k.chargePumpPins = k.outputs;
        k.otherOutputPins = k.outputs;
        kinds.push_back(k);
    }
    // Breakout board, kinds 3 and 4.
    {
        KindTable k;
        k.label = "Lumark";
        k.make = [] { return std::make_unique<LumarkModule>(); };
        k.pinCount = 40;
        const std::map<int, std::string> names = {{1, "Relais1"}, {10, "Input3"},  {11, "EStop"},  {12, "Input2"},
                                                  {13, "Input1"}, {14, "Relais2"}, {15, "Input4"}, {16, "WDog"},
                                                  {17, "PWM"},    {21, "Enable"},  {31, "DFault"}, {34, "Brake"},
                                                  {35, "Probe"}};
        // The map is captured by value because the function is called long after this block and
        // its local map are gone.
        k.name = [names](int p) {
            auto it = names.find(p);
            return it == names.end() ? std::string("???") : it->second;
        };
        k.inputs = {10, 11, 12, 13, 15, 31, 35};
        k.outputs = {1, 14, 16, 17, 21, 34};
        k.inputBits = {{10, 0}, {11, 1}, {12, 2}, {13, 3}, {15, 4}, {31, 9}, {35, 12}};
        k.outputBits = {{1, 0}, {14, 1}, {16, 2}, {17, 3}, {21, 4}, {34, 5}};
        k.eStopPin = 11;
        k.pwmPins = {17};
        // Signal 6 is tied to pin 16 and signal 5 to pin 17, yet both pins still take other output
        // signals, as the next list holds all outputs.
        k.chargePumpPins = {16};
        k.otherOutputPins = k.outputs;
        kinds.push_back(k);
    }
    // Second breakout board, kind 7.
    {
        KindTable k;
        k.label = "Lumark2";
        k.make = [] { return std::make_unique<Lumark2Module>(); };
        k.pinCount = 50;
        k.name = [](int p) {
            if (p >= 1 && p <= 9)
                return Fmt("Output%d", p);
            if (p >= 10 && p <= 15)
                return Fmt("Enable%d", p - 9);
            if (p == 16)
                return std::string("WDog");
            if (p == 17)
                return std::string("PWM");
            if (p == 20)
                return std::string("EStop");
            if (p >= 21 && p <= 26)
                return Fmt("RefSw%d", p - 20);
            if (p >= 27 && p <= 36)
                return Fmt("Input%d", p - 26);
            if (p >= 37 && p <= 42)
                return Fmt("Status%d", p - 36);
            return std::string("???");
        };
        k.inputs = Range(20, 42);
        k.outputs = Range(1, 17);
        // Pins 20 to 23 follow no sequence, so they are written singly. From pin 24 on the bits
        // rise with the pins, with bit 7 left out: pin 26 is bit 6 and pin 27 is bit 8.
        k.inputBits = Merge(
            {{{20, 1}, {21, 3}, {22, 2}, {23, 0}}, MapRange(24, 26, 4), MapRange(27, 36, 8), MapRange(37, 42, 18)});
        // Pin 9 breaks the run: it takes bit 14, while pins 10 to 15 go on with bits 8 to 13. Bit
        // 16 has no pin, and pin 17 takes bit 17.
        k.outputBits = Merge({MapRange(1, 8, 0), {{9, 14}}, MapRange(10, 15, 8), {{16, 15}, {17, 17}}});
        k.eStopPin = 20;
        // Pin 17 suits signal 5 and nothing else, hence the two lists below end at 16. Pin 9 suits
        // all three groups.
        k.pwmPins = {9, 17};
        k.chargePumpPins = Range(1, 16);
        k.otherOutputPins = Range(1, 16);
        kinds.push_back(k);
    }
    return kinds;
}

bool Contains(const std::vector<int>& v, int x)
{
    return std::find(v.begin(), v.end(), x) != v.end();
}

// Collects the pins by feeding each answer back as the next starting point, from -1 until a
// negative answer. The callback must return a pin above its argument; one that returned the same
// pin again would keep the loop running and the list growing.
std::vector<int> WalkFree(const std::function<int(int)>& next)
{
    std::vector<int> pins;
    for (int p = next(-1); p >= 0; p = next(p))
        pins.push_back(p);
    return pins;
}

class CapabilityKindTest : public testing::TestWithParam<KindTable> {};

// Every pin is compared for equality in both directions, so a pin the module accepts too many
// fails just as one it lacks.
TEST_P(CapabilityKindTest, PinTableMatchesTheDescription)
{
    const KindTable& k = GetParam();
    auto m = k.make();
    // Fatal, because the loop below would otherwise ask the module about pins outside its own
    // range.
    ASSERT_EQ(m->PinCount(), k.pinCount);
    for (int p = 0; p < k.pinCount; ++p) {
        SCOPED_TRACE("pin " + std::to_string(p));
        EXPECT_EQ(m->PinName(p), k.name(p));
        auto in = k.inputBits.find(p);
        auto out = k.outputBits.find(p);
        // -1 is the answer for a pin that has no bit in this direction; 0 would not do, as it is a
        // valid bit.
        EXPECT_EQ(m->InputBitOfPin(p), in == k.inputBits.end() ? -1 : in->second);
        EXPECT_EQ(m->OutputBitOfPin(p), out == k.outputBits.end() ? -1 : out->second);
        EXPECT_EQ(m->SuitsInputSignal(kOtherInput, p), Contains(k.inputs, p));
        EXPECT_EQ(m->SuitsInputSignal(kEStop, p), p == k.eStopPin);
        EXPECT_EQ(m->SuitsOutputSignal(kPwm, p), Contains(k.pwmPins, p));
        EXPECT_EQ(m->SuitsOutputSignal(kChargePump, p), Contains(k.chargePumpPins, p));
        EXPECT_EQ(m->SuitsOutputSignal(kOtherOutput, p), Contains(k.otherOutputPins, p));
    }
    // Nothing is reserved yet, so the walk must yield every capable pin, in ascending order.
    EXPECT_EQ(WalkFree([&](int a) { return m->NextFreeInputPin(a); }), k.inputs);
    EXPECT_EQ(WalkFree([&](int a) { return m->NextFreeOutputPin(a); }), k.outputs);
    EXPECT_FALSE(m->HasThc());
}

// Besides the negative pin, pinCount itself is tried as the first number past the end: 40 or 50
// depending on the kind.
TEST_P(CapabilityKindTest, OutOfRangePinsAreRefused)
{
    const KindTable& k = GetParam();
    auto m = k.make();
    for (int p : {-1, k.pinCount, 64, 1000}) {
        EXPECT_FALSE(m->ReserveInputPin(p)) << p;
        EXPECT_FALSE(m->ReserveOutputPin(p)) << p;
        EXPECT_EQ(m->InputBitOfPin(p), -1) << p;
        EXPECT_EQ(m->OutputBitOfPin(p), -1) << p;
        EXPECT_FALSE(m->SuitsInputSignal(kOtherInput, p)) << p;
        EXPECT_FALSE(m->SuitsOutputSignal(kOtherOutput, p)) << p;
        // The releases return nothing to check. Whether they disturbed a pin shows only in the two
        // walks after the loop.
        m->ReleaseInputPin(p);
        m->ReleaseOutputPin(p);
    }
    EXPECT_EQ(WalkFree([&](int a) { return m->NextFreeInputPin(a); }), k.inputs);
    EXPECT_EQ(WalkFree([&](int a) { return m->NextFreeOutputPin(a); }), k.outputs);
}

// Reserving every pin in both directions and releasing it all again restores
// the free sets exactly.
TEST_P(CapabilityKindTest, ClearingTheMappingRestoresEveryPin)
{
    const KindTable& k = GetParam();
    auto m = k.make();
    std::vector<int> asInput, asOutput;
    for (int p = 0; p < k.pinCount; ++p) {
        // Even output pins are driven and the remaining input-capable pins are read, so both
        // directions are in use at once. On the motion controller pin 24 becomes an output and 23
        // an input; an odd pin that only drives, such as 17, stays free.
        if (Contains(k.outputs, p) && p % 2 == 0 && m->ReserveOutputPin(p))
            asOutput.push_back(p);
        else if (Contains(k.inputs, p) && m->ReserveInputPin(p))
            asInput.push_back(p);
    }
    // Without these two checks the test would also pass for a module that refused every
    // reservation.
    EXPECT_FALSE(asOutput.empty());
    EXPECT_FALSE(asInput.empty());
    for (int p : asInput)
        m->ReleaseInputPin(p);
    for (int p : asOutput)
        m->ReleaseOutputPin(p);
    EXPECT_EQ(WalkFree([&](int a) { return m->NextFreeInputPin(a); }), k.inputs);
    EXPECT_EQ(WalkFree([&](int a) { return m->NextFreeOutputPin(a); }), k.outputs);
}

// The label becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Kinds, CapabilityKindTest, testing::ValuesIn(CapabilityKinds()),
                         [](const testing::TestParamInfo<KindTable>& tc) { return tc.param.label; });

// Pins 22..29 of the motion controller read and drive; they carry one kind of
// signal at a time, inputs shared, outputs exclusive.
TEST(CapabilityReservation, SharedInputsAndExclusiveOutputs)
{
    CorvaneModule m;
    // Input reservations are counted: after these two, pin 24 needs two releases before it may
    // drive.
    ASSERT_TRUE(m.ReserveInputPin(24));
    ASSERT_TRUE(m.ReserveInputPin(24)) << "a second input signal may share the pin";
    // The search starts after its argument, so 23 asks for 24 onwards. A pin already read is still
    // offered as an input.
    EXPECT_EQ(m.NextFreeInputPin(23), 24);
    EXPECT_FALSE(m.ReserveOutputPin(24));
    EXPECT_NE(m.NextFreeOutputPin(23), 24);
    m.ReleaseInputPin(24);
    // The count has gone from 2 to 1, which is enough to keep the output out.
    EXPECT_FALSE(m.ReserveOutputPin(24)) << "still used by one input";
    m.ReleaseInputPin(24);
    // The count is already 0 here and must stay there.
    m.ReleaseInputPin(24); // a stray release changes nothing
    ASSERT_TRUE(m.ReserveOutputPin(24));
    EXPECT_FALSE(m.ReserveOutputPin(24)) << "an output pin is reserved once";
    EXPECT_FALSE(m.ReserveInputPin(24));
    // While pin 24 drives, the input search passes over it too.
    EXPECT_EQ(m.NextFreeInputPin(23), 25);
    EXPECT_TRUE(m.IsOutputReserved(24));
    m.ReleaseOutputPin(24);
    EXPECT_FALSE(m.IsOutputReserved(24));
    // One release is enough for an output, and the pin returns to both searches.
    EXPECT_EQ(m.NextFreeInputPin(23), 24);
    EXPECT_EQ(m.NextFreeOutputPin(23), 24);
    EXPECT_TRUE(m.ReserveInputPin(24));
}

// Pin 14 drives but cannot read, so freeing its output must not add it to the free inputs: the
// search from 13 goes on to 15.
TEST(CapabilityReservation, ReleasedOutputIsOfferedAsInputOnlyWhenInputCapable)
{
    CorvaneModule m;
    ASSERT_TRUE(m.ReserveOutputPin(14)); // output only
    m.ReleaseOutputPin(14);
    EXPECT_FALSE(m.ReserveInputPin(14));
    EXPECT_EQ(m.NextFreeInputPin(13), 15);
    EXPECT_EQ(m.NextFreeOutputPin(13), 14);
    m.ReleaseOutputPin(14); // not reserved: nothing happens
    EXPECT_EQ(m.NextFreeOutputPin(13), 14);
}

// The same module is renamed twice, so the answer has to come from the present name; one kept from
// an earlier call would fail the last check.
TEST(CorvaneModuleTest, ThcFollowsTheDisplayName)
{
    CorvaneModule m;
    EXPECT_FALSE(m.HasThc());
    m.m_displayName = "Corvane+THC Dodizor #01020304";
    EXPECT_TRUE(m.HasThc());
    m.m_displayName = "Corvane Dodizor #01020304";
    EXPECT_FALSE(m.HasThc());
}

// The function returns its table through a pointer and a count of pairs, two bytes each: the eight
// bytes expected for signal 5 on pin 0 mean a count of 4. Signals and pins without a table must
// return false and a count of 0.
TEST(CorvaneModuleTest, PinFunctionTables)
{
    struct Case {
        int signal, pin;
        std::vector<uint8_t> pairs; // empty: no table
    };
    const Case cases[] = {
        {5, 0, {42, 0, 27, 17, 31, 37, 24, 1}},
        {5, 1, {24, 0, 27, 17, 42, 1, 31, 37}},
        {5, 9, {42, 9}},
        {5, 17, {27, 0, 42, 17, 31, 37, 24, 1}},
        {5, 37, {31, 0, 42, 37, 27, 17, 24, 1}},
        {6, 0, {40, 0, 41, 0, 26, 16, 30, 36}},
        {6, 16, {26, 0, 40, 16}},
        {6, 36, {30, 0, 41, 36}},
        {5, 16, {}},
        {6, 17, {}},
        {7, 0, {}},
        {1, 11, {}},
    };
    for (const Case& c : cases) {
        // Both out values start out impossible. A count left at -1 fails the size check even where
        // no table is expected, and the pointer is read only after the function reported a table.
        const uint8_t* pairs = reinterpret_cast<const uint8_t*>(1);
        int count = -1;
        bool found = CorvaneModule::GetPinFunctionTable(c.signal, c.pin, pairs, count);
        SCOPED_TRACE(std::to_string(c.signal) + "/" + std::to_string(c.pin));
        EXPECT_EQ(found, !c.pairs.empty());
        // Fatal, because a wrong count would make the vector below read past the end of the table.
        ASSERT_EQ(count * 2, static_cast<int>(c.pairs.size()));
        if (found) {
            EXPECT_EQ(std::vector<uint8_t>(pairs, pairs + 2 * count), c.pairs);
        }
    }
}

// The hand-set: buttons are never reserved, LEDs once each.
struct DravelTable {
    int variant;
    // Size reported by the module. The names and suitability of pins beyond it are still tested,
    // up to pin 39.
    int pinCount;
    std::vector<int> inputs;
    std::vector<int> outputs;
    std::map<int, int> outputBits;
};

void PrintTo(const DravelTable& t, std::ostream* os)
{
    *os << "variant " << t.variant;
}

class DravelKindTest : public testing::TestWithParam<DravelTable> {};

std::string DravelName(int variant, int p)
{
    static const std::map<int, std::string> common = {
        {1, "start button"},   {2, "axis button"},     {3, "speed button"},    {4, "feed button"},
        {5, "spindle button"}, {6, "enable button"},   {7, "enable panic"},    {8, "zero button"},
        {9, "park button"},    {11, "macro 1 button"}, {12, "macro 2 button"}, {13, "start LED"},
        {14, "axis1 LED"},     {15, "axis2 LED"},      {16, "axis3 LED"},      {17, "axis4 LED"},
        {18, "axis5 LED"},     {19, "axis6 LED"},      {20, "speed LED"},      {21, "feed LED"},
        {22, "spindle LED"},   {23, "park LED"},       {25, "macro 1 LED"},    {26, "macro 2 LED"},
        {27, "enable LED"},    {30, "X+ button"},      {31, "X- button"},      {32, "Y+ button"},
        {33, "Y- button"},     {34, "Z+ button"},      {35, "Z- button"},      {36, "measure button"},
        {37, "home button"}};
    if (p == 10)
        return variant == 0 ? "coolant button" : "exhaust button";
    if (p == 24)
        return variant == 0 ? "coolant LED" : "exhaust LED";
    auto it = common.find(p);
    return it == common.end() ? "???" : it->second;
}

TEST_P(DravelKindTest, PinTableMatchesTheDescription)
{
    const DravelTable& t = GetParam();
    DravelModule m(t.variant);
    EXPECT_EQ(m.GetVariant(), t.variant);
    EXPECT_EQ(m.PinCount(), t.pinCount);
    EXPECT_FALSE(m.HasThc());
    // The loop runs to 40 for both variants, so the 30-pin one must also name pins 30 to 37.
    for (int p = 0; p < 40; ++p) {
        SCOPED_TRACE("pin " + std::to_string(p));
        EXPECT_EQ(m.PinName(p), DravelName(t.variant, p));
        const bool in = Contains(t.inputs, p);
        EXPECT_EQ(m.SuitsInputSignal(kOtherInput, p), in);
        EXPECT_EQ(m.SuitsInputSignal(kEStop, p), in);
        // Suitability covers the whole LED range in both variants, whether or not the variant
        // drives the pin: pin 14 suits in variant 1 but cannot be reserved there.
        EXPECT_EQ(m.SuitsOutputSignal(kOtherOutput, p), p >= 13 && p <= 27);
        if (in) {
            // Pins 1 to 12 map to bits 0 to 11, and from pin 30 the bits go on at 15: pin 37 is
            // bit 22. Pins that are no inputs are not checked here.
            EXPECT_EQ(m.InputBitOfPin(p), p < 30 ? p - 1 : p - 15);
        }
        if (Contains(t.outputs, p)) {
            EXPECT_EQ(m.OutputBitOfPin(p), t.outputBits.at(p));
        }
    }
    EXPECT_EQ(WalkFree([&](int a) { return m.NextFreeInputPin(a); }), t.inputs);
    EXPECT_EQ(WalkFree([&](int a) { return m.NextFreeOutputPin(a); }), t.outputs);

    // Inputs stay available however often they are taken.
    for (int p : t.inputs) {
        // Taken twice with no release, after which the walk must still offer the full list.
        EXPECT_TRUE(m.ReserveInputPin(p));
        EXPECT_TRUE(m.ReserveInputPin(p));
    }
    EXPECT_EQ(WalkFree([&](int a) { return m.NextFreeInputPin(a); }), t.inputs);
    // Outputs are exclusive until released; pins outside the LEDs never reserve.
    for (int p = 0; p < 40; ++p)
        EXPECT_EQ(m.ReserveOutputPin(p), Contains(t.outputs, p)) << p;
    // The loop above has taken every output, so the search from the start finds none and answers
    // -1.
    EXPECT_EQ(m.NextFreeOutputPin(-1), -1);
    for (int p : t.outputs)
        EXPECT_FALSE(m.ReserveOutputPin(p));
    // Also releases pins that were never reserved, such as 14 in variant 1; only the variant's own
    // outputs may come back.
    for (int p = 0; p < 40; ++p)
        m.ReleaseOutputPin(p);
    EXPECT_EQ(WalkFree([&](int a) { return m.NextFreeOutputPin(a); }), t.outputs)
        << "a release never frees a pin the variant does not drive";
}

// Variant 1 numbers its five outputs without gaps, so the same pin has another bit: pin 24 is bit
// 11 in variant 0 and bit 1 in variant 1.
INSTANTIATE_TEST_SUITE_P(Variants, DravelKindTest,
                         testing::Values(DravelTable{0, 30, Range(1, 12), Range(13, 26), MapRange(13, 26, 0)},
                                         DravelTable{1,
                                                     40,
                                                     Join({{1, 6, 8, 9, 10, 11, 12}, Range(30, 37)}),
                                                     {13, 24, 25, 26, 27},
                                                     {{13, 0}, {24, 1}, {25, 2}, {26, 3}, {27, 4}}}),
                         [](const testing::TestParamInfo<DravelTable>& tc) {
                             return "Variant" + std::to_string(tc.param.variant);
                         });

// A pin that suits a signal is not thereby available. Callers have to go by the result of
// ReserveOutputPin.
TEST(DravelModuleTest, EnableLedOfTheFirstModelSuitsButCannotBeReserved)
{
    DravelModule m(0);
    EXPECT_EQ(m.PinName(27), "enable LED");
    EXPECT_TRUE(m.SuitsOutputSignal(kOtherOutput, 27));
    EXPECT_FALSE(m.ReserveOutputPin(27));
}

TEST(IoExtModuleTest, PinTableAndReservation)
{
    IoExtModule m;
    EXPECT_EQ(m.PinCount(), 20);
    EXPECT_FALSE(m.HasThc());
    for (int p = 0; p < 20; ++p) {
        SCOPED_TRACE("pin " + std::to_string(p));
        // Names follow a plain rule even for unusable pins: 0 is "InOut Pin0" and 19 is "Input
        // Pin11".
        EXPECT_EQ(m.PinName(p), p <= 8 ? Fmt("InOut Pin%d", p) : Fmt("Input Pin%d", p - 8));
        EXPECT_EQ(m.SuitsInputSignal(kOtherInput, p), p >= 1 && p <= 16);
        EXPECT_EQ(m.SuitsOutputSignal(kOtherOutput, p), p >= 1 && p <= 8);
    }
    // Both directions number their bits from pin 1, so pin 3 is bit 2 as an input and as an
    // output.
    for (int p = 1; p <= 16; ++p)
        EXPECT_EQ(m.InputBitOfPin(p), p - 1);
    for (int p = 1; p <= 8; ++p)
        EXPECT_EQ(m.OutputBitOfPin(p), p - 1);
    EXPECT_EQ(WalkFree([&](int a) { return m.NextFreeInputPin(a); }), Range(1, 16));
    EXPECT_EQ(WalkFree([&](int a) { return m.NextFreeOutputPin(a); }), Range(1, 8));

    ASSERT_TRUE(m.ReserveOutputPin(3));
    EXPECT_FALSE(m.ReserveOutputPin(3));
    EXPECT_TRUE(m.ReserveInputPin(3)) << "an output pin still reads as an input";
    EXPECT_EQ(m.NextFreeOutputPin(2), 4);
    // Pin 9 only reads and 0 is no usable pin, so both refuse to drive; 17 is the first pin past
    // the inputs.
    EXPECT_FALSE(m.ReserveOutputPin(9));
    EXPECT_FALSE(m.ReserveOutputPin(0));
    EXPECT_FALSE(m.ReserveInputPin(17));
    EXPECT_FALSE(m.ReserveInputPin(0));
    m.ReleaseOutputPin(3);
    EXPECT_EQ(m.NextFreeOutputPin(2), 3);
}

// Reading and driving do not exclude each other on the extension's pins, and
// the emergency stop may be read on any of them.
TEST(IoExtModuleTest, InputsAndOutputsShareThePins)
{
    IoExtModule m;
    ASSERT_TRUE(m.ReserveInputPin(5));
    EXPECT_TRUE(m.ReserveOutputPin(5)) << "an input signal does not keep the pin from driving";
    // Pin 5 is both read and driven at this point and is still offered as an input; reservations
    // never shorten this list.
    EXPECT_EQ(WalkFree([&](int a) { return m.NextFreeInputPin(a); }), Range(1, 16));
    EXPECT_EQ(m.NextFreeOutputPin(4), 6);
    m.ReleaseInputPin(5);
    m.ReleaseInputPin(5); // a stray release changes nothing
    // The input releases must leave the output side alone, so the search from 4 still skips 5.
    EXPECT_EQ(m.NextFreeOutputPin(4), 6) << "the output stays reserved";
    EXPECT_TRUE(m.ReserveInputPin(5));
    m.ReleaseOutputPin(5);
    EXPECT_EQ(m.NextFreeOutputPin(4), 5);
    EXPECT_EQ(WalkFree([&](int a) { return m.NextFreeInputPin(a); }), Range(1, 16));
    for (int p = 0; p < 20; ++p)
        EXPECT_EQ(m.SuitsInputSignal(kEStop, p), p >= 1 && p <= 16) << p;
}
} // namespace

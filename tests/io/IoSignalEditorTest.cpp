// The input/output page's edits on a live mapping, with the assignment
// dialog scripted: retry after a refusal, the E-stop rule, pins moved last,
// and what Cancel puts back.

#include "io/IoSignalEditor.h"

#include "driver/SepralModule.h"
#include "io/IoMapping.h"
#include "io/IoSignalState.h"

#include "support/AssignScript.h"
#include "support/ControllerMapping.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Notice = IoSignalEditor::Notice;
using Caption = IoSignalEditor::Caption;

// The tests share one pattern: queue the dialog's replies, call the editor, then look at the
// mapping, the script's record and the collected notices. The editor works on the same mapping
// object that the assertions read, so an edit shows up at once.
class IoSignalEditorTest : public ::testing::Test {
protected:
    // The body runs after all members are initialised, so the editor is set up on a mapping that
    // gets its controller only now.
    IoSignalEditorTest() { m_controller = AddController(m_map); }

    // The search starts behind the given pin, so passing the last result gives a different pin
    // even while that one is still unassigned.
    IoPin FreeIn(int after = 0) const { return IoPin::ModulePin(m_controller->NextFreeInputPin(after)); }
    // A pin of no module in the list.
    IoPin NoSuchPin() const { return IoPin::ModulePin(m_map.TotalPins() + 50); }
    IoPin FreeOut(int after = 0) const { return IoPin::ModulePin(m_controller->NextFreeOutputPin(after)); }
    // Leaves out the unassigned slots and keeps list order, which lets a test compare the order of
    // pins directly. Output n must exist.
    std::vector<IoPin> PinsOf(int n) const
    {
        std::vector<IoPin> pins;
        for (const IoPin& pin : m_map.GetOutput(n)->m_pins)
            if (pin.IsAssigned())
                pins.push_back(pin);
        return pins;
    }

    IoMapping m_map;
    CorvaneModule* m_controller = nullptr;
    AssignScript m_script;
    std::vector<std::pair<Notice, Caption>> m_notices;
    // Members are initialised in declaration order. This one uses the mapping, the script and,
    // through its callback, the notice list, so it has to stay below them.
    IoSignalEditor m_editor{m_map, m_script.Opener(), [this](Notice n, Caption c) { m_notices.emplace_back(n, c); }};
};

// A single AddInput call uses up four replies. The first three each lead to a notice and another
// showing, and only the fourth is stored.
TEST_F(IoSignalEditorTest, AddInputRetriesOnAnExistingNumberAndOnARefusedPin)
{
    const IoPin taken = FreeIn();
    ASSERT_TRUE(m_map.AssignInput(150, taken, false, "door"));
    ASSERT_NE(m_map.GetInput(2), nullptr) << "predefined inputs exist without pin";
    const IoPin free = FreeIn(taken.GetPin());

    m_script.Queue(AssignScript::Ok(free, 150));        // custom number in use
    m_script.Queue(AssignScript::Ok(free, 2));          // predefined number, no pin: in use too
    // Number 151 is unused, so this reply passes the number check and is turned down for its pin.
    m_script.Queue(AssignScript::Ok(NoSuchPin(), 151)); // the mapping refuses it
    m_script.Queue(AssignScript::Ok(free, 151, "clamp"));
    bool assigned = false;
    EXPECT_TRUE(m_editor.AddInput(assigned));
    EXPECT_TRUE(assigned);

    EXPECT_EQ(m_script.Openings(), 1) << "one dialog shown again after each refusal";
    // Seen has one entry for each showing, while Openings counts the dialog itself, hence 4
    // against 1.
    ASSERT_EQ(m_script.Seen().size(), 4U);
    EXPECT_EQ(m_script.Seen()[0].number, 100) << "first free custom number";
    EXPECT_TRUE(m_script.Seen()[0].isNew);
    EXPECT_EQ(m_script.Seen()[3].pin, NoSuchPin()) << "shown again as entered";
    const std::vector<std::pair<Notice, Caption>> expected = {{Notice::SameInputNumber, Caption::AddInput},
                                                              {Notice::SameInputNumber, Caption::AddInput},
                                                              {Notice::InputRefused, Caption::AddInput}};
    EXPECT_EQ(m_notices, expected);
    ASSERT_NE(m_map.GetInput(151), nullptr);
    EXPECT_EQ(m_map.GetInput(151)->m_pin, free);
    EXPECT_EQ(m_map.GetInput(151)->m_name, "clamp");
    // The refused second reply paired this number with a good pin, which must not have reached the
    // predefined input.
    EXPECT_FALSE(m_map.GetInput(2)->m_pin.IsAssigned());
}

// The return value and the flag answer different questions: true counts as a change for the page,
// while the flag says whether a signal was really stored. The flag starts as true here so that the
// false must come from AddInput.
TEST_F(IoSignalEditorTest, CancelledAddStillCountsAsAChangeButChangesNothing)
{
    const IoSignalState before = IoSignalState::Capture(m_map);
    m_script.Queue(AssignScript::Cancel());
    bool assigned = true;
    EXPECT_TRUE(m_editor.AddInput(assigned));
    EXPECT_FALSE(assigned);
    m_script.Queue(AssignScript::Cancel());
    // AddInput proposes a number itself, whereas AddOutput is given one by its caller. That is
    // also how a further pin is added to an existing output.
    EXPECT_TRUE(m_editor.AddOutput(m_map.FindFreeOutputNumber(), assigned));
    EXPECT_FALSE(assigned);
    EXPECT_TRUE(IoSignalState::Capture(m_map) == before);
}

// Input 1 is tried with three mappings: one with the usual controller, one without a module and
// one with SepralModule. Only the last lets it be edited.
TEST_F(IoSignalEditorTest, EstopInputIsEditableOnlyBehindTheSmallController)
{
    ASSERT_TRUE(m_map.AssignInput(1, FreeIn(), true, "E-stop"));
    const IoSignalState before = IoSignalState::Capture(m_map);
    EXPECT_FALSE(IoSignalEditor::MayRemoveInput(1));
    // The removal is refused without a notice. The one notice expected below belongs to the edit.
    EXPECT_FALSE(m_editor.RemoveInput(1));
    EXPECT_FALSE(m_editor.EditInput(1)) << "refused: the page stays unmodified";
    EXPECT_EQ(m_script.Openings(), 0);
    EXPECT_EQ(m_notices, (std::vector<std::pair<Notice, Caption>>{{Notice::EstopHardwired, Caption::EditInput}}));
    EXPECT_TRUE(IoSignalState::Capture(m_map) == before);

    IoMapping bare; // no module at all
    IoSignalEditor noModule(bare, m_script.Opener(), [](Notice, Caption) {});
    EXPECT_FALSE(noModule.MayEditInput(1));
    EXPECT_TRUE(noModule.MayEditInput(2));

    IoMapping small;
    small.SetModule(std::make_shared<SepralModule>());
    small.NumberPins();
    IoSignalEditor smallEditor(small, m_script.Opener(), [](Notice, Caption) {});
    EXPECT_TRUE(smallEditor.MayEditInput(1));
    m_script.Queue(AssignScript::Cancel());
    EXPECT_TRUE(smallEditor.EditInput(1));
    // All three editors open their dialogs through the same script, so this total also shows that
    // the earlier refusal opened none.
    EXPECT_EQ(m_script.Openings(), 1);
}

// EditInput takes the input out of the mapping before asking. Cancel therefore has to put back the
// original pin, inversion and name, not the values typed before the refusal.
TEST_F(IoSignalEditorTest, CancelAfterARefusedEditRestoresTheInput)
{
    const IoPin own = FreeIn();
    ASSERT_TRUE(m_map.AssignInput(150, own, true, "door"));
    const IoSignalState before = IoSignalState::Capture(m_map);

    // The reply changes pin, inversion and name together, so a restore from the dialog's contents
    // would differ from the captured state in each of them.
    m_script.Queue([&](AssignScript::Asked& a) {
        EXPECT_FALSE(a.isNew);
        EXPECT_EQ(a.pin, own);
        EXPECT_TRUE(a.invert);
        EXPECT_EQ(m_map.GetInput(150), nullptr) << "released while the dialog is open";
        a.pin = NoSuchPin();
        a.invert = false;
        a.name = "renamed";
        return true;
    });
    m_script.Queue(AssignScript::Cancel());
    EXPECT_TRUE(m_editor.EditInput(150));
    EXPECT_EQ(m_notices, (std::vector<std::pair<Notice, Caption>>{{Notice::InputRefused, Caption::EditInput}}));
    EXPECT_TRUE(IoSignalState::Capture(m_map) == before);
}

// Removal depends on the kind of input: a predefined one loses its pin but keeps its entry, a
// custom one disappears, and GetInput then returns null.
TEST_F(IoSignalEditorTest, RemovedPredefinedInputStaysWithoutPinCustomGoes)
{
    ASSERT_TRUE(m_map.AssignInput(2, FreeIn(), false, ""));
    ASSERT_TRUE(m_map.AssignInput(150, FreeIn(m_map.GetInput(2)->m_pin.GetPin()), false, "door"));
    EXPECT_TRUE(m_editor.RemoveInput(2));
    EXPECT_TRUE(m_editor.RemoveInput(150));
    ASSERT_NE(m_map.GetInput(2), nullptr);
    EXPECT_FALSE(m_map.GetInput(2)->m_pin.IsAssigned());
    EXPECT_EQ(m_map.GetInput(150), nullptr);
}

// An edit takes the pin out and appends the result. From a, b, c, confirming a gives b, c, a;
// cancelling the edit of b then puts b back at the end, giving c, a, b.
TEST_F(IoSignalEditorTest, EditedOutputPinMovesLastWhetherConfirmedOrCancelled)
{
    const IoPin a = FreeOut();
    const IoPin b = FreeOut(a.GetPin());
    const IoPin c = FreeOut(b.GetPin());
    for (const IoPin& pin : {a, b, c})
        ASSERT_TRUE(m_map.AssignOutput(160, pin, "lamp"));

    m_script.Queue(AssignScript::Ok(a));
    EXPECT_TRUE(m_editor.EditOutputPin(160, a));
    EXPECT_EQ(PinsOf(160), (std::vector<IoPin>{b, c, a}));
    m_script.Queue(AssignScript::Cancel());
    EXPECT_TRUE(m_editor.EditOutputPin(160, b));
    EXPECT_EQ(PinsOf(160), (std::vector<IoPin>{c, a, b}));
    EXPECT_EQ(m_map.GetOutput(160)->m_name, "lamp");
}

// A custom output vanishes with its last pin, and its safety level with it. Editing the only pin
// passes through that state, so level and name have to be carried across for both outcomes.
TEST_F(IoSignalEditorTest, EditingTheOnlyPinOfACustomOutputKeepsItsSafetyLevel)
{
    const IoPin a = FreeOut();
    const IoPin b = FreeOut(a.GetPin());
    ASSERT_TRUE(m_map.AssignOutput(160, a, "pump"));
    ASSERT_TRUE(m_map.SetSafetyLevel(160, 3));

    struct Case {
        const char* what;
        AssignScript::Reply reply;
        IoPin expected;
    };
    // The cases run in order on the same mapping. The first moves the output from a to b, which is
    // why cancelling the second must leave b.
    const Case cases[] = {{"new pin", AssignScript::Ok(b), b}, {"cancelled", AssignScript::Cancel(), b}};
    for (const Case& c : cases) {
        m_script.Queue(c.reply);
        EXPECT_TRUE(m_editor.EditOutputPin(160, m_map.GetOutput(160)->m_pins[0]));
        const OutputSignal* pump = m_map.GetOutput(160);
        ASSERT_NE(pump, nullptr) << c.what;
        EXPECT_EQ(pump->GetSafetyLevel(), 3) << c.what;
        EXPECT_EQ(pump->m_pins[0], c.expected) << c.what;
        EXPECT_EQ(pump->m_name, "pump") << c.what;
        EXPECT_EQ(m_script.Seen().back().safetyLevel, 3) << "shown to the operator: " << c.what;
    }
}

// Adding to a number that is already in use is no conflict for outputs: the pin joins the existing
// output and the dialog still counts as new.
TEST_F(IoSignalEditorTest, DuplicateAddsPinsUntilTheListIsFull)
{
    IoPin pin = FreeOut();
    ASSERT_TRUE(m_map.AssignOutput(160, pin, "lamp"));
    // Starts at 1 because the output already has one pin, so the loop ends with exactly kMaxPins.
    for (int k = 1; k < OutputSignal::kMaxPins; ++k) {
        pin = FreeOut(pin.GetPin());
        // The pin is captured by value because the loop variable is assigned anew on each round.
        m_script.Queue([&, pin](AssignScript::Asked& a) {
            EXPECT_EQ(a.number, 160);
            EXPECT_TRUE(a.isNew);
            a.pin = pin;
            return true;
        });
        bool assigned = false;
        EXPECT_TRUE(m_editor.AddOutput(160, assigned));
        EXPECT_TRUE(assigned);
    }
    EXPECT_TRUE(m_map.GetOutput(160)->IsPinListFull());
    m_script.Queue(AssignScript::Ok(FreeOut(pin.GetPin())));
    // The pin that no longer fits is refused and the dialog shown again, so a second reply is
    // needed to end the call.
    m_script.Queue(AssignScript::Cancel());
    bool assigned = true;
    EXPECT_TRUE(m_editor.AddOutput(160, assigned));
    EXPECT_FALSE(assigned);
    EXPECT_EQ(m_notices, (std::vector<std::pair<Notice, Caption>>{{Notice::OutputRefused, Caption::AddOutput}}));
    EXPECT_EQ(m_script.Pending(), 0U);
}

} // namespace

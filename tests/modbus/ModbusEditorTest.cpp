/*
 * Runs the editor's add, edit, copy and move operations against a real Modbus model, with the
 * dialog and both questions replaced by scripted callbacks. A test queues its answers first, then
 * makes one editor call that consumes them, and finally compares the returned outcome, the dialogs
 * that were shown and the registers and devices left in the model. Since the answers are consumed
 * in order, they must be queued in the order the editor will ask. The baud rate table is checked
 * separately at the end, without the fixture.
 */
#include "modbus/ModbusEditor.h"

#include "modbus/Modbus.h"
#include "modbus/ModbusDevice.h"
#include "modbus/ModbusRegister.h"

#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Mode = ModbusEditor::FormMode;

uint32_t Key(int address, int number, bool write)
{
    // The write flag is part of the key, so a read and a write register with the same address and
    // number are two different registers.
    return ModbusRegister::MakeKey(address, number, write);
}

// Scripts the register dialog and the two questions, and records what was shown.
class ModbusEditorTest : public ::testing::Test {
protected:
    using FormAnswer = std::function<bool(ModbusRegisterForm&)>;

    // Queues one answer for one showing of the dialog. A run that reopens the dialog needs a
    // second entry.
    void Form(FormAnswer answer) { m_forms.push_back(std::move(answer)); }
    static FormAnswer Ok(std::function<void(ModbusRegisterForm&)> edit = {})
    {
        return [edit](ModbusRegisterForm& v) {
            if (edit)
                edit(v);
            return true;
        };
    }
    // The edits are applied before refusing, so a test can prove that values typed into a
    // cancelled dialog are discarded.
    static FormAnswer Cancel(std::function<void(ModbusRegisterForm&)> edit = {})
    {
        return [edit](ModbusRegisterForm& v) {
            if (edit)
                edit(v);
            return false;
        };
    }

    // Returns the keys in the order the model iterates them. Comparisons are therefore
    // order-sensitive, and the expected lists are written by ascending address, then number.
    std::vector<uint32_t> Keys() const
    {
        std::vector<uint32_t> keys;
        for (const ModbusRegister* r = m_modbus.GetNextRegister(nullptr); r != nullptr; r = m_modbus.GetNextRegister(r))
            keys.push_back(r->GetKey());
        return keys;
    }
    // A map sorts by address, so comparisons of devices do not depend on the model's iteration
    // order.
    std::map<int, std::string> Devices() const
    {
        std::map<int, std::string> out;
        for (const ModbusDevice* d = m_modbus.GetNextDevice(nullptr); d != nullptr; d = m_modbus.GetNextDevice(d))
            out[d->GetAddress()] = d->GetName();
        return out;
    }
    void Add(int address, const std::string& device, int number, bool write, int interval = 200)
    {
        // A failed ASSERT in a helper returns only from the helper. The test is marked as failed
        // but carries on with its next line.
        ASSERT_TRUE(
            m_modbus.AddRegister(address, device, number, "r" + std::to_string(number), interval, write, false));
    }

    // Pops the next scripted answer to a question; an unscripted one says No/Cancel.
    static bool Answer(std::deque<bool>& answers, int& asked)
    {
        // Counted before the script is looked at, so a question nobody expected still shows up in
        // the counter.
        ++asked;
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // Declaration order matters here: the model is built from the clock, and the editor further
    // down from the model. Members are initialised in this order and destroyed in reverse.
    FakeClock m_clock;
    Modbus m_modbus{m_clock};
    std::deque<FormAnswer> m_forms;
    std::vector<Mode> m_modes;
    std::vector<ModbusRegisterForm> m_shown;
    std::deque<bool> m_moveAnswers;
    std::deque<bool> m_conflictAnswers;
    int m_moveAsked = 0;
    int m_conflictAsked = 0;
    ModbusEditor m_editor{m_modbus,
                          [this](Mode mode, ModbusRegisterForm& v) {
                              m_modes.push_back(mode);
                              // The form is copied before the scripted answer edits it, so m_shown
                              // holds what the editor proposed, not what was typed.
                              m_shown.push_back(v);
                              EXPECT_FALSE(m_forms.empty()) << "register dialog shown once too often";
                              // EXPECT only records the failure and goes on, so this return is
                              // needed to keep front() off an empty deque. The editor sees a
                              // Cancel, which also ends a loop of repeated dialogs.
                              if (m_forms.empty())
                                  return false;
                              // Taken as a copy because pop_front() destroys the element; a
                              // reference would dangle when it is called.
                              FormAnswer a = m_forms.front();
                              m_forms.pop_front();
                              return a(v);
                          },
                          [this] { return Answer(m_moveAnswers, m_moveAsked); },
                          [this] { return Answer(m_conflictAnswers, m_conflictAsked); }};
};

TEST_F(ModbusEditorTest, AddProposesTheDefaultsThenWhatTheLastRunEndedWith)
{
    Form(Ok([](ModbusRegisterForm& v) {
        v.deviceAddress = 2;
        v.deviceName = "Pump";
        v.number = 7;
        v.interval = 500;
        v.write = true;
    }));
    // Key 0 matches no register in the empty model, so the form starts from the built-in defaults:
    // address 1, number 0, interval 200.
    const auto outcome = m_editor.AddRegister(0);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_modes[0], Mode::Add);
    EXPECT_EQ(m_shown[0].deviceAddress, 1);
    EXPECT_EQ(m_shown[0].number, 0);
    EXPECT_EQ(m_shown[0].interval, 200);
    EXPECT_FALSE(m_shown[0].write);
    EXPECT_FALSE(m_shown[0].is32);
    EXPECT_TRUE(outcome.changed);
    EXPECT_EQ(outcome.selectDevice, 2);
    EXPECT_EQ(Keys(), std::vector<uint32_t>{Key(2, 7, true)});
    EXPECT_EQ(m_modbus.FindRegister(Key(2, 7, true))->GetPollInterval(), 500);

    // The second run is cancelled at once; it serves only to see what the editor now proposes.
    Form(Cancel());
    EXPECT_FALSE(m_editor.AddRegister(0).changed);
    ASSERT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_shown[1].deviceAddress, 2);
    EXPECT_EQ(m_shown[1].deviceName, "Pump");
    // The number is the exception: 7 was entered before, but the proposal starts at 0 again while
    // address, name, interval and write flag are carried over.
    EXPECT_EQ(m_shown[1].number, 0);
    EXPECT_EQ(m_shown[1].interval, 500);
    EXPECT_TRUE(m_shown[1].write);
    EXPECT_EQ(Keys().size(), 1u);
}

TEST_F(ModbusEditorTest, CancelledRunStillMovesTheDefaultsButNotToTheTypedValues)
{
    // The interval of 900 differs from the default 200, so finding it in the defaults later proves
    // that it came from this register.
    Add(3, "Valve", 4, false, 900);
    Form(Cancel([](ModbusRegisterForm& v) { v.deviceAddress = 9; }));
    m_editor.AddRegister(Key(3, 4, false));
    // The selected register's values were shown; the typed 9 was thrown away.
    EXPECT_EQ(m_editor.GetAddDefaults().deviceAddress, 3);
    EXPECT_EQ(m_editor.GetAddDefaults().interval, 900);
    EXPECT_EQ(Keys(), std::vector<uint32_t>{Key(3, 4, false)});
}

TEST_F(ModbusEditorTest, AddingAnExistingKeyAsksAndCancelKeepsTheModel)
{
    Add(1, "A", 10, false);
    // The form is accepted unedited. It was filled from the selected register 1/10, so the entered
    // key is already taken.
    Form(Ok());
    m_conflictAnswers = {false};
    EXPECT_FALSE(m_editor.AddRegister(Key(1, 10, false)).changed);
    EXPECT_EQ(m_shown[0].number, 10);
    EXPECT_EQ(m_conflictAsked, 1);
    EXPECT_EQ(Keys(), std::vector<uint32_t>{Key(1, 10, false)});
}

TEST_F(ModbusEditorTest, ConflictOkRunsTheDialogAgainWithTheEnteredValues)
{
    Add(1, "A", 10, false);
    // The first answer leaves the number at 10 and so provokes the conflict. The second changes
    // only the number, so the name "typed" can reach the stored register only if the first run's
    // input was kept.
    Form(Ok([](ModbusRegisterForm& v) { v.registerName = "typed"; }));
    Form(Ok([](ModbusRegisterForm& v) { v.number = 11; }));
    m_conflictAnswers = {true};
    EXPECT_TRUE(m_editor.AddRegister(Key(1, 10, false)).changed);
    ASSERT_EQ(m_modes.size(), 2u);
    EXPECT_EQ(m_modes[1], Mode::Again);
    EXPECT_EQ(m_shown[1].registerName, "typed");
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{Key(1, 10, false), Key(1, 11, false)}));
    EXPECT_EQ(m_modbus.FindRegister(Key(1, 11, false))->GetName(), "typed");
}

TEST_F(ModbusEditorTest, AddressOutsideTheRangeIsNeverStored)
{
    // 0 and 256 lie just outside the valid range of 1 to 255. No conflict answer is scripted, and
    // an unscripted question counts as Cancel, so the second dialog must come from the range check
    // itself.
    for (const int bad : {0, 256, -1}) {
        SCOPED_TRACE(bad);
        m_modes.clear();
        Form(Ok([bad](ModbusRegisterForm& v) { v.deviceAddress = bad; }));
        Form(Cancel());
        EXPECT_FALSE(m_editor.AddRegister(0).changed);
        EXPECT_EQ(m_modes, (std::vector<Mode>{Mode::Add, Mode::Again}));
        EXPECT_TRUE(Keys().empty());
    }
}

// Yes carries register 11 along and device 1 disappears. No moves only the edited register: device
// 5 is created under the same name "A", and device 1 stays with register 11.
TEST_F(ModbusEditorTest, EditToANewDeviceAsksWhetherToMoveTheWholeDevice)
{
    struct Case {
        bool yes;
        std::vector<uint32_t> keys;
        std::map<int, std::string> devices;
    };
    const Case cases[] = {
        {true, {Key(5, 10, false), Key(5, 11, false)}, {{5, "A"}}},
        {false, {Key(1, 11, false), Key(5, 10, false)}, {{1, "A"}, {5, "A"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yes);
        m_modbus.Clear();
        Add(1, "A", 10, false);
        Add(1, "A", 11, false);
        m_moveAsked = 0;
        // Assigning replaces the whole queue, so an answer left over from the previous case cannot
        // leak into this one.
        m_moveAnswers = {c.yes};
        Form(Ok([](ModbusRegisterForm& v) { v.deviceAddress = 5; }));
        const auto outcome = m_editor.EditRegister(Key(1, 10, false));
        EXPECT_TRUE(outcome.changed);
        EXPECT_TRUE(outcome.devicesChanged);
        EXPECT_EQ(m_moveAsked, 1);
        EXPECT_EQ(Keys(), c.keys);
        EXPECT_EQ(Devices(), c.devices);
    }
}

// The move question comes up only when the new address has no device yet. In the first two cases
// the target device exists, so the editor goes straight to the conflict.
TEST_F(ModbusEditorTest, EditOntoATakenKeyChangesNothingOnCancel)
{
    struct Case {
        const char* what;
        std::function<void(ModbusRegisterForm&)> edit;
        bool yesMove;
        int moveAsked;
    };
    const Case cases[] = {
        {"other device has it", [](ModbusRegisterForm& v) { v.deviceAddress = 2; }, false, 0},
        {"same device has it", [](ModbusRegisterForm& v) { v.number = 11; }, false, 0},
        // Moving device 1 to 5 would carry register 11 along, so 5/11 clashes too.
        {"moved device has it",
         [](ModbusRegisterForm& v) {
             v.deviceAddress = 5;
             // With the edit alone 5/11 would be free. It becomes taken by the answer Yes, so the
             // conflict can be found only after the move question.
             v.number = 11;
         },
         true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_modbus.Clear();
        Add(1, "A", 10, false);
        Add(1, "A", 11, false);
        Add(2, "B", 10, false);
        Add(2, "B", 11, false);
        const auto before = Keys();
        m_moveAsked = m_conflictAsked = 0;
        m_moveAnswers = {c.yesMove};
        m_conflictAnswers = {false};
        Form(Ok(c.edit));
        EXPECT_FALSE(m_editor.EditRegister(Key(1, 10, false)).changed);
        EXPECT_EQ(m_conflictAsked, 1);
        EXPECT_EQ(m_moveAsked, c.moveAsked);
        // After Yes to the move and Cancel at the conflict, device 1 must still be whole: the move
        // may not be carried out ahead of the check.
        EXPECT_EQ(Keys(), before);
        EXPECT_EQ(Devices(), (std::map<int, std::string>{{1, "A"}, {2, "B"}}));
    }
}

TEST_F(ModbusEditorTest, EditInPlaceAndNewNumberKeepOneRegister)
{
    Add(1, "A", 10, false);
    Add(1, "A", 20, true);
    Form(Ok([](ModbusRegisterForm& v) {
        v.interval = 750;
        v.deviceName = "Spindle";
        v.is32 = true;
    }));
    auto outcome = m_editor.EditRegister(Key(1, 10, false));
    EXPECT_TRUE(outcome.changed);
    // The device is renamed to "Spindle" here, yet this flag stays false; the address list is the
    // same as before.
    EXPECT_FALSE(outcome.devicesChanged);
    EXPECT_EQ(m_modes, std::vector<Mode>{Mode::Edit});
    EXPECT_EQ(m_shown[0].number, 10);
    // Looked up again by key after the edit, as a pointer from before might no longer be valid.
    const ModbusRegister* reg = m_modbus.FindRegister(Key(1, 10, false));
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->GetPollInterval(), 750);
    EXPECT_TRUE(reg->Is32Bit());
    EXPECT_EQ(Devices(), (std::map<int, std::string>{{1, "Spindle"}}));

    Form(Ok([](ModbusRegisterForm& v) {
        v.number = 12;
        // Number and write flag both belong to the key, so this edit replaces 1/10 read by 1/12
        // write. The count of 2 below shows that the old register did not stay behind.
        v.write = true;
    }));
    EXPECT_TRUE(m_editor.EditRegister(Key(1, 10, false)).changed);
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{Key(1, 12, true), Key(1, 20, true)}));
    EXPECT_EQ(m_modbus.FindDevice(1)->GetRegisterCount(), 2);
}

// The editor must give up before showing anything. No form is scripted, so a dialog would fail the
// test as well.
TEST_F(ModbusEditorTest, EditOfAGoneRegisterDoesNothing)
{
    EXPECT_FALSE(m_editor.EditRegister(Key(1, 10, false)).changed);
    EXPECT_TRUE(m_shown.empty());
}

// The new name is applied even when the address is refused. The outcome then selects the old
// address, as in the case of 256, where device 1 stays at 1 but is renamed.
TEST_F(ModbusEditorTest, EditDeviceRenamesAndMovesOnlyToAFreeAddress)
{
    struct Case {
        int newAddress;
        int selected;
        std::vector<uint32_t> keys;
    };
    const Case cases[] = {
        {4, 4, {Key(2, 1, false), Key(4, 1, false)}},
        {2, 1, {Key(1, 1, false), Key(2, 1, false)}},   // taken: ignored
        {256, 1, {Key(1, 1, false), Key(2, 1, false)}}, // out of range: ignored
        {0, 1, {Key(1, 1, false), Key(2, 1, false)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newAddress);
        m_modbus.Clear();
        Add(1, "A", 1, false);
        Add(2, "B", 1, false);
        const auto outcome = m_editor.EditDevice(1, c.newAddress, "Renamed");
        EXPECT_EQ(outcome.selectDevice, c.selected);
        EXPECT_EQ(Keys(), c.keys);
        EXPECT_EQ(m_modbus.FindDevice(c.selected)->GetName(), "Renamed");
        EXPECT_EQ(m_modbus.FindDevice(2)->GetName(), c.selected == 2 ? "Renamed" : "B");
    }
    EXPECT_FALSE(m_editor.EditDevice(77, 78, "x").changed);
}

// Addresses 1 to 4 are in use, so the copy of device 3 lands on 5. It takes over the name and both
// registers, including the write one.
TEST_F(ModbusEditorTest, CopyGoesToTheLowestFreeAddress)
{
    for (int a = 1; a <= 4; ++a)
        Add(a, "D" + std::to_string(a), 1, false);
    Add(3, "D3", 2, true);
    const auto outcome = m_editor.CopyDevice(3);
    EXPECT_EQ(outcome.selectDevice, 5);
    EXPECT_TRUE(m_modbus.HasRegister(5, 1, false));
    EXPECT_TRUE(m_modbus.HasRegister(5, 2, true));
    EXPECT_EQ(m_modbus.FindDevice(5)->GetName(), "D3");
    EXPECT_FALSE(m_editor.CopyDevice(99).changed);
}

// 255 devices fill the whole range from 1 to 255, which leaves the copy no address; the counts
// prove that nothing was overwritten.
TEST_F(ModbusEditorTest, CopyWithAllAddressesTakenDoesNothing)
{
    for (int a = 1; a <= 255; ++a)
        Add(a, "D", 1, false);
    EXPECT_FALSE(m_editor.CopyDevice(3).changed);
    EXPECT_EQ(m_modbus.GetNumDevices(), 255);
    EXPECT_EQ(m_modbus.GetNumRegisters(), 255);
}

TEST(ModbusEditorBaud, UnknownRatesFallBack)
{
    // 14400 and 0 are not in the list and give index 2. In the other direction the valid indexes
    // end at 5, so 6 and -1 both give 19200.
    const std::pair<int, int> shown[] = {{9600, 0}, {230400, 5}, {14400, 2}, {0, 2}};
    for (const auto& [baud, index] : shown)
        EXPECT_EQ(ModbusEditor::BaudIndex(baud), index) << baud;
    const std::pair<int, int> taken[] = {{0, 9600}, {4, 115200}, {5, 230400}, {6, 19200}, {-1, 19200}};
    for (const auto& [index, baud] : taken)
        EXPECT_EQ(ModbusEditor::BaudFromIndex(index), baud) << index;
}

} // namespace

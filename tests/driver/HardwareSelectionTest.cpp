/*
 * Checks the rules for moving modules between a detected and a connected list, with made-up
 * records in place of a network scan. A fixture fills the lists through AddFound and AddConnected,
 * connects by the last MAC byte and compares the resulting order. The rule behind most cases is
 * that an axis controller must be first in the connected list; it decides where a module is
 * inserted, which buttons are enabled and when a disconnect needs confirming. Display texts come
 * from a label function whose aliases can change during a test, which matters because a scan
 * recognises connected modules by their text.
 */
#include "driver/HardwareSelection.h"

#include "driver/ModuleKind.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// The first five MAC bytes are the same for all records, so the last one alone tells modules
// apart; the fixture finds and lists them by it.
ModuleInfoRecord SelectionRecord(const char* name, uint8_t last)
{
    ModuleInfoRecord r;
    r.handle = last;
    std::strncpy(r.name, name, sizeof(r.name) - 1);
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, last};
    std::memcpy(r.mac, mac, 6);
    return r;
}

// Labels as the name cache gives them: an alias replaces the MAC part.
struct Labels {
    std::map<int, std::string> aliases;
    std::string operator()(const ModuleInfoRecord& r) const
    {
        // Looked up on each call, so an alias set later shows the next time a text is asked for.
        auto it = aliases.find(r.mac[5]);
        if (it != aliases.end())
            return std::string(r.name) + " " + it->second;
        char text[96];
        std::snprintf(text, sizeof text, "%s #%02X", r.name, r.mac[5]);
        return text;
    }
};

class HardwareSelectionTest : public ::testing::Test {
protected:
    Labels labels;
    // Calls the fixture's own labels object instead of holding a copy; a copy would miss the
    // aliases that tests and the naming prompt add later. Labels is declared first so that it
    // exists before this member is built.
    HardwareSelection sel{[this](const ModuleInfoRecord& r) { return labels(r); }};

    void Found(const char* name, uint8_t last, int kind) { sel.AddFound(SelectionRecord(name, last), kind); }
    int FindDetected(uint8_t last) const
    {
        for (size_t i = 0; i < sel.Detected().size(); ++i)
            if (sel.Detected()[i].record.mac[5] == last)
                return static_cast<int>(i);
        return -1;
    }
    ConnectOutcome ConnectMac(uint8_t last, int firmwareKind = -1)
    {
        // Searches again for each connect, because positions shift when entries leave the list. An
        // absent module gives -1, which clears the selection.
        sel.SelectDetected(FindDetected(last));
        // A firmwareKind of 0 or more stands for what the module reports on connecting and
        // overrides the kind from the scan. Without it the module must be in the detected list,
        // since its entry is read here.
        const int kind = firmwareKind >= 0 ? firmwareKind : sel.Detected()[size_t(FindDetected(last))].kind;
        return sel.Connect(kind, [this](const ModuleInfoRecord& r) {
            // Runs only when Connect wants a distinguishing name; the count lets a test tell
            // whether it was asked for.
            ++namePrompts;
            labels.aliases[r.mac[5]] = "second";
        });
    }
    std::vector<int> ConnectedMacs() const
    {
        std::vector<int> macs;
        for (const auto& e : sel.Connected())
            macs.push_back(e.record.mac[5]);
        return macs;
    }
    int namePrompts = 0;
};

} // namespace

TEST_F(HardwareSelectionTest, FirstConnectNeedsAnAxisController)
{
    sel.BeginScan();
    Found("Ioext", 9, MODULE_IO_EXTENSION);
    Found("Corvane", 1, MODULE_MOTION_CONTROLLER);

    EXPECT_EQ(ConnectMac(9), ConnectOutcome::NeedsAxisControllerFirst);
    EXPECT_TRUE(sel.Connected().empty());
    EXPECT_EQ(ConnectMac(1), ConnectOutcome::Appended);
    // Works on the second try because the refused module stayed in the detected list.
    EXPECT_EQ(ConnectMac(9), ConnectOutcome::Appended);
    EXPECT_EQ(ConnectedMacs(), (std::vector<int>{1, 9}));
    EXPECT_TRUE(sel.Detected().empty());
    EXPECT_TRUE(sel.ConfigValid());
    // The selection follows the module just connected, now at index 1.
    EXPECT_EQ(sel.ConnectedSelection(), 1);
}

TEST_F(HardwareSelectionTest, RefusedKindsAreNotConnected)
{
    sel.BeginScan();
    Found("Corvane", 1, MODULE_MOTION_CONTROLLER);
    EXPECT_EQ(ConnectMac(1, MODULE_FIRMWARE_TOO_OLD), ConnectOutcome::Obsolete);
    EXPECT_EQ(ConnectMac(1, MODULE_NOT_ACCEPTED), ConnectOutcome::NotAccepted);
    EXPECT_TRUE(sel.Connected().empty());
    // Both refusals leave the entry where it was, ready for another attempt.
    EXPECT_EQ(sel.Detected().size(), 1u);
    sel.SelectDetected(-1);
    EXPECT_EQ(sel.Connect(MODULE_MOTION_CONTROLLER, {}), ConnectOutcome::NoSelection);
}

TEST_F(HardwareSelectionTest, AxisControllerGoesBeforeAnExtensionAtTheTop)
{
    sel.AddConnected(SelectionRecord("Ioext", 9), MODULE_IO_EXTENSION);
    EXPECT_FALSE(sel.ConfigValid());
    sel.BeginScan();
    Found("Corvane", 1, MODULE_MOTION_CONTROLLER);
    Found("Sepral", 2, MODULE_SMALL_CONTROLLER);
    // With an extension on top the controller goes in front of it, giving 1, 9. The next
    // controller finds the top taken by its own sort and goes to the end.
    EXPECT_EQ(ConnectMac(1), ConnectOutcome::InsertedFirst);
    EXPECT_EQ(sel.ConnectedSelection(), 0);
    EXPECT_EQ(ConnectMac(2), ConnectOutcome::Appended) << "an axis controller is first already";
    EXPECT_EQ(ConnectedMacs(), (std::vector<int>{1, 9, 2}));
}

TEST_F(HardwareSelectionTest, SameMacReplacesAndSameNameAsksForOne)
{
    sel.AddConnected(SelectionRecord("Corvane", 1), MODULE_MOTION_CONTROLLER);
    sel.AddConnected(SelectionRecord("Ioext", 9), MODULE_IO_EXTENSION);
    sel.BeginScan();
    // Its text, "Ioext #09", is already in the connected list, so it is counted as found but not
    // offered again.
    Found("Ioext", 9, MODULE_IO_EXTENSION); // listed: its text equals a connected one
    EXPECT_EQ(sel.FoundCount(), 1);
    EXPECT_TRUE(sel.Detected().empty());

    // The connected entry still holds "Ioext #09" while the scan now yields "Ioext left", so the
    // texts no longer match.
    labels.aliases[9] = "left"; // text changed since: shown as found again
    sel.BeginScan();
    Found("Ioext", 9, MODULE_IO_EXTENSION);
    Found("Ioext", 10, MODULE_IO_EXTENSION);
    ASSERT_EQ(sel.Detected().size(), 2u);

    EXPECT_EQ(ConnectMac(9), ConnectOutcome::Appended);
    // A replacement reports Appended too; only the unchanged list shows that the entry with the
    // same MAC was reused.
    EXPECT_EQ(ConnectedMacs(), (std::vector<int>{1, 9})) << "replaced, not added";
    EXPECT_EQ(namePrompts, 0) << "the entry with the same name was itself";
    EXPECT_EQ(ConnectMac(10), ConnectOutcome::Appended);
    // Module 10 shares the name "Ioext" with a different connected module, so this time a name is
    // asked for.
    EXPECT_EQ(namePrompts, 1);
    EXPECT_EQ(sel.Connected().back().text, "Ioext second") << "text read after naming";
}

TEST_F(HardwareSelectionTest, UpAndDownKeepTheAxisControllerOnTop)
{
    sel.AddConnected(SelectionRecord("Corvane", 1), MODULE_MOTION_CONTROLLER);
    sel.AddConnected(SelectionRecord("Ioext", 9), MODULE_IO_EXTENSION);
    sel.AddConnected(SelectionRecord("Ioext", 10), MODULE_IO_EXTENSION);

    // Index 0 may not go down, as an extension would become first; index 1 may not go up for the
    // same reason; index 2 is last and can only go up.
    struct Case {
        int selected;
        bool up, down;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, false}};
    for (const Case& c : cases) {
        sel.SelectConnected(c.selected);
        const HardwareButtons b = sel.Buttons();
        EXPECT_EQ(b.up, c.up) << c.selected;
        EXPECT_EQ(b.down, c.down) << c.selected;
        EXPECT_TRUE(b.disconnect);
        EXPECT_FALSE(b.connect);
    }
    sel.SelectConnected(2);
    EXPECT_TRUE(sel.Up());
    EXPECT_EQ(ConnectedMacs(), (std::vector<int>{1, 10, 9}));
    // The selection moves with the module, so the following Up and Down act on the same one.
    EXPECT_EQ(sel.ConnectedSelection(), 1);
    EXPECT_FALSE(sel.Up()) << "would move the primary module";
    EXPECT_FALSE(sel.Buttons().up);
    EXPECT_TRUE(sel.Down());
    EXPECT_EQ(ConnectedMacs(), (std::vector<int>{1, 9, 10}));
    EXPECT_FALSE(sel.Down());
}

TEST_F(HardwareSelectionTest, TwoAxisControllersMaySwapTheTop)
{
    sel.AddConnected(SelectionRecord("Corvane", 1), MODULE_MOTION_CONTROLLER);
    sel.AddConnected(SelectionRecord("Sepral", 2), MODULE_SMALL_CONTROLLER);
    sel.SelectConnected(0);
    EXPECT_TRUE(sel.Buttons().down);
    // No question is needed here: removing the first leaves another axis controller on top.
    EXPECT_FALSE(sel.DisconnectNeedsConfirm());
    EXPECT_TRUE(sel.Down());
    EXPECT_EQ(ConnectedMacs(), (std::vector<int>{2, 1}));
}

TEST_F(HardwareSelectionTest, DisconnectingThePrimaryAsks)
{
    sel.AddConnected(SelectionRecord("Corvane", 1), MODULE_MOTION_CONTROLLER);
    sel.AddConnected(SelectionRecord("Ioext", 9), MODULE_IO_EXTENSION);
    sel.AddConnected(SelectionRecord("Sepral", 2), MODULE_SMALL_CONTROLLER);
    sel.SelectConnected(0);
    // Removing module 1 would bring the extension, module 9, to the top; only the entry directly
    // below counts.
    EXPECT_TRUE(sel.DisconnectNeedsConfirm()) << "the controller further down does not count";
    sel.SelectConnected(1);
    EXPECT_FALSE(sel.DisconnectNeedsConfirm());
    ASSERT_TRUE(sel.Disconnect());
    EXPECT_EQ(ConnectedMacs(), (std::vector<int>{1, 2}));
    ASSERT_EQ(sel.Detected().size(), 1u);
    EXPECT_EQ(sel.DetectedSelection(), 0);
    // The module goes to the detected list and is selected there, and the connected list is left
    // without a selection.
    EXPECT_EQ(sel.ConnectedSelection(), -1);
}

TEST_F(HardwareSelectionTest, NoneFoundLineLeavesWithTheFirstRealEntry)
{
    sel.AddConnected(SelectionRecord("Corvane", 1), MODULE_MOTION_CONTROLLER);
    sel.BeginScan();
    EXPECT_EQ(sel.DetectedLines(), std::vector<std::string>{HardwareSelection::kNoneFound});
    EXPECT_FALSE(sel.DetectedListEnabled());
    EXPECT_TRUE(sel.Detected().empty()) << "the line has no record";

    sel.SelectConnected(0);
    ASSERT_TRUE(sel.Disconnect());
    EXPECT_EQ(sel.DetectedLines(), std::vector<std::string>{"Corvane #01"});
    // With the placeholder gone, lines and records match one to one again, so a line index can be
    // used as a record index.
    EXPECT_EQ(sel.DetectedLines().size(), sel.Detected().size());
    EXPECT_TRUE(sel.DetectedListEnabled());
    EXPECT_EQ(sel.DetectedSelection(), 0);
}

TEST_F(HardwareSelectionTest, ProblemEntryForcesDemoUntilRemoved)
{
    sel.AddConnected(SelectionRecord("Corvane", 1), MODULE_MOTION_CONTROLLER);
    sel.AddConnected(SelectionRecord("unknown module", 7), 0, "unknown module #33440007");
    EXPECT_EQ(sel.Connected()[1].text, "(problem: unknown module #33440007)");
    // Invalid although an axis controller is first; the problem entry alone is enough.
    EXPECT_FALSE(sel.ConfigValid());
    EXPECT_FALSE(sel.DemoEnabled());

    sel.BeginScan();
    Found("Ioext", 9, MODULE_IO_EXTENSION);
    ConnectMac(9);
    EXPECT_EQ(ConnectedMacs(), (std::vector<int>{1, 9})) << "connect clears problem entries";
    EXPECT_TRUE(sel.ConfigValid());
    EXPECT_TRUE(sel.DemoEnabled());
}

TEST_F(HardwareSelectionTest, TestButtonOnlyForTestableKinds)
{
    sel.BeginScan();
    const int kinds[] = {MODULE_MOTION_CONTROLLER, MODULE_HANDSET_1, MODULE_HANDSET_2, MODULE_IO_EXTENSION,
                         MODULE_BREAKOUT_2};
    // The kind doubles as the last MAC byte, which gives each entry its own text and lets the
    // second loop find it.
    for (int k : kinds)
        Found("M", static_cast<uint8_t>(k), k);
    for (int k : kinds) {
        sel.SelectDetected(FindDetected(static_cast<uint8_t>(k)));
        const HardwareButtons b = sel.Buttons();
        EXPECT_EQ(b.test, k == MODULE_HANDSET_1 || k == MODULE_HANDSET_2 || k == MODULE_IO_EXTENSION) << k;
        // Connect is enabled for an extension even with nothing connected; the refusal comes from
        // Connect itself.
        EXPECT_TRUE(b.identify && b.connect && b.update && b.rename);
        EXPECT_FALSE(b.up || b.down || b.disconnect);
    }
}

/*
 * Drives a ToolListEditor over a real ToolTable, with the user's dialogs replaced by scripted
 * answers. A test queues its answers first, then calls Add, Edit or Remove, and compares the
 * returned key, the table's content and IsTableChanged. Answers are used up in the order they were
 * queued, and TearDown fails the test when some are left over. The last two tests need neither
 * table nor script: they check the commands MoveAtc sends to a changer and the search for the
 * macro file on disk.
 */
#include "tools/ToolListEditor.h"
#include "app/AppContext.h"

#include "ToolFixtures.h"
#include "tools/ToolPrompts.h"

#include "foundation/MacroFolders.h"
#include "parameters/ToolTable.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>

namespace {

// Answers the tool list's questions from a script; a question the script
// does not expect fails the test.
class ScriptedPrompts : public ToolPrompts {
public:
    using Edit = std::function<bool(ToolRecord&)>;

    // Edits and overwrite answers wait in separate queues, so the script fixes the order within
    // each kind but not how the two kinds alternate.
    void ExpectEdit(Edit edit) { m_edits.push_back(std::move(edit)); }
    void ExpectOverwrite(Answer a) { m_answers.push_back(a); }
    bool Done() const { return m_edits.empty() && m_answers.empty(); }
    std::vector<ToolRecord> edited; // what each edit was opened with

    // The record is copied before the scripted edit runs, so `edited` holds what the editor
    // proposed, not what the script typed. Without a script entry the failure is recorded and the
    // dialog acts as cancelled, which lets the editor return.
    bool EditTool(ToolRecord& tool) override
    {
        edited.push_back(tool);
        if (m_edits.empty()) {
            ADD_FAILURE() << "unexpected Tool Data dialog";
            return false;
        }
        Edit e = std::move(m_edits.front());
        m_edits.pop_front();
        return e(tool);
    }
    Answer AskOverwrite() override
    {
        // No is the fallback because it ends the operation, while Cancel would send Add back to
        // the dialog.
        if (m_answers.empty()) {
            ADD_FAILURE() << "unexpected overwrite question";
            return Answer::No;
        }
        Answer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }

private:
    std::deque<Edit> m_edits;
    std::deque<Answer> m_answers;
};

ToolRecord EditorTool(int t, int p, const std::string& name)
{
    ToolRecord r;
    r.numT = t;
    r.numP = p;
    r.name = name;
    r.type = 2;
    return r;
}

// The values are captured by copy because the edit runs later, inside the editor's call. Returning
// true stands for OK, and an empty name keeps the one the dialog was opened with.
ScriptedPrompts::Edit SetKey(int t, int p, const std::string& name = "")
{
    return [=](ToolRecord& r) {
        r.numT = t;
        r.numP = p;
        if (!name.empty())
            r.name = name;
        return true;
    };
}

class ToolListEditorTest : public ::testing::Test {
protected:
    // Numbers 1, 2 and 4 leave a gap at 3 for the lowest free number. Only the last tool has a
    // place other than 0, so a copied place can be recognised.
    void SetUp() override
    {
        m_table.AddTool(EditorTool(1, 0, "one"));
        m_table.AddTool(EditorTool(2, 0, "two"));
        m_table.AddTool(EditorTool(4, 2, "four"));
    }
    void TearDown() override { EXPECT_TRUE(m_prompts.Done()) << "the script expected more questions"; }
    // Returning a marker for an absent tool lets one comparison check both presence and content,
    // as long as no tool bears that name.
    std::string Name(int t, int p)
    {
        ToolRecord r;
        return m_table.GetTool(r, t, p) ? r.name : "<missing>";
    }

    ToolTable m_table;
    ScriptedPrompts m_prompts;
};

TEST_F(ToolListEditorTest, AddCopiesTheSelectedToolUnderTheLowestFreeNumber)
{
    ToolListEditor editor(m_table, 0, m_prompts);
    // Accepting the dialog unchanged means the stored tool must equal the proposal: number 3 from
    // the gap, place 2 and the name from tool 4/2.
    m_prompts.ExpectEdit([](ToolRecord&) { return true; });
    const auto key = editor.Add(ToolListEditor::Key{4, 2});
    ASSERT_TRUE(key);
    EXPECT_EQ(m_prompts.edited[0].numT, 3);
    EXPECT_EQ(m_prompts.edited[0].numP, 2);
    EXPECT_EQ(m_prompts.edited[0].name, "four");
    EXPECT_EQ(key->numT, 3);
    EXPECT_EQ(Name(3, 2), "four");
    EXPECT_TRUE(editor.IsTableChanged());
}

TEST_F(ToolListEditorTest, AddWithoutSelectionStartsFromTheMachinesType)
{
    const struct {
        int machineKind;
        int type;
    } cases[] = {{0, 1}, {1, 1}, {3, 13}, {4, 1}, {5, 15}, {6, 15}};
    // Each case gets its own editor, so IsTableChanged starts out false, but the prompts are
    // shared and `edited` grows; back() is therefore the record of the current case.
    for (const auto& c : cases) {
        ToolListEditor editor(m_table, c.machineKind, m_prompts);
        m_prompts.ExpectEdit([](ToolRecord&) { return false; });
        EXPECT_FALSE(editor.Add(std::nullopt));
        EXPECT_EQ(m_prompts.edited.back().type, c.type) << c.machineKind;
        EXPECT_EQ(m_prompts.edited.back().name, "");
        EXPECT_EQ(m_prompts.edited.back().numP, 0);
        EXPECT_FALSE(editor.IsTableChanged()) << "a cancelled add changes nothing";
    }
    EXPECT_EQ(m_table.GetCount(), 3);
}

TEST_F(ToolListEditorTest, AddOverATakenKeyAsksUntilAnswered)
{
    ToolListEditor editor(m_table, 0, m_prompts);
    // Cancel goes back to the dialog with the values entered; No discards.
    m_prompts.ExpectEdit(SetKey(2, 0, "new"));
    m_prompts.ExpectOverwrite(ToolPrompts::Answer::Cancel);
    // This edit doubles as a check: if the values typed before were lost, it returns false like a
    // cancelled dialog, and the queued No stays unused, which TearDown reports.
    m_prompts.ExpectEdit([](ToolRecord& r) { return r.name == "new" && r.numT == 2; });
    m_prompts.ExpectOverwrite(ToolPrompts::Answer::No);
    EXPECT_FALSE(editor.Add(std::nullopt));
    EXPECT_EQ(Name(2, 0), "two");
    EXPECT_FALSE(editor.IsTableChanged());

    // With Yes the record at 2/0 is replaced rather than added beside the old one, so the count
    // stays at 3.
    m_prompts.ExpectEdit(SetKey(2, 0, "new"));
    m_prompts.ExpectOverwrite(ToolPrompts::Answer::Yes);
    EXPECT_TRUE(editor.Add(std::nullopt));
    EXPECT_EQ(Name(2, 0), "new");
    EXPECT_EQ(m_table.GetCount(), 3);
    EXPECT_TRUE(editor.IsTableChanged());
}

TEST_F(ToolListEditorTest, EditMovesTheToolAndAsksBeforeReplacingAnother)
{
    ToolListEditor editor(m_table, 0, m_prompts);
    // No name is given, so the tool keeps "one" while its key goes from 1/0 to 9/1. The old key
    // must be gone afterwards, or the table would hold the tool twice.
    m_prompts.ExpectEdit(SetKey(9, 1));
    auto key = editor.Edit({1, 0});
    ASSERT_TRUE(key);
    EXPECT_EQ(key->numT, 9);
    EXPECT_EQ(Name(9, 1), "one");
    EXPECT_EQ(Name(1, 0), "<missing>");

    // Keeping its own key asks nothing.
    m_prompts.ExpectEdit(SetKey(9, 1, "renamed"));
    EXPECT_TRUE(editor.Edit({9, 1}));
    EXPECT_EQ(Name(9, 1), "renamed");

    // Another tool's key: No leaves both as they were.
    m_prompts.ExpectEdit(SetKey(2, 0));
    m_prompts.ExpectOverwrite(ToolPrompts::Answer::No);
    EXPECT_FALSE(editor.Edit({9, 1}));
    EXPECT_EQ(Name(9, 1), "renamed");
    EXPECT_EQ(Name(2, 0), "two");

    // Yes puts the edited tool at 2/0 and frees 9/1. Of the three tools, 2/0 and 4/2 remain, hence
    // the count of 2.
    m_prompts.ExpectEdit(SetKey(2, 0));
    m_prompts.ExpectOverwrite(ToolPrompts::Answer::Yes);
    EXPECT_TRUE(editor.Edit({9, 1}));
    EXPECT_EQ(Name(2, 0), "renamed");
    EXPECT_EQ(m_table.GetCount(), 2);
}

TEST_F(ToolListEditorTest, NothingChangesUntilATableChange)
{
    ToolListEditor editor(m_table, 0, m_prompts);
    // One edit is queued for two Edit calls: the cancelled one on 1/0 uses it, so a dialog for the
    // absent 77/0 would fail as unexpected.
    m_prompts.ExpectEdit([](ToolRecord&) { return false; });
    EXPECT_FALSE(editor.Edit({1, 0}));
    EXPECT_FALSE(editor.Edit({77, 0})) << "a tool no longer in the table is not edited";
    EXPECT_FALSE(editor.Remove({77, 0}));
    EXPECT_FALSE(editor.IsTableChanged());
    EXPECT_TRUE(editor.Remove({4, 2}));
    EXPECT_EQ(Name(4, 2), "<missing>");
    EXPECT_TRUE(editor.IsTableChanged());
}

TEST(ToolListEditorAtc, MovesToThePlaceOrTheNumberThenRunsM61)
{
    RecordingChanger changer;
    // A place above 0 wins over the number, so 7/3 gives "#0=3"; with place 0 the number is sent
    // instead, "#0=7". In both cases the value must be set before M61 runs.
    ToolListEditor::MoveAtc(EditorTool(7, 3, ""), changer);
    ToolListEditor::MoveAtc(EditorTool(7, 0, ""), changer);
    EXPECT_EQ(changer.calls, (std::vector<std::string>{"#0=3", "M61", "#0=7", "M61"}));
}

TEST(ToolListEditorAtc, MacroIsFoundInAnyLetterCase)
{
    AppContext context;
    TempFolder folder;
    ASSERT_TRUE(folder.Create("dz_atc_"));
    Utils::SetMacroFolder(folder.Path());
    EXPECT_FALSE(ToolListEditor::HasAtcMacro());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next check. The name mixes a small letter with a capital extension to show that case does
    // not matter.
    std::ofstream(folder.Path() + "/m61.TXT") << "M0\n";
    EXPECT_TRUE(ToolListEditor::HasAtcMacro());
}

} // namespace

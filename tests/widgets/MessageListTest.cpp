// The operator's message list and its mirror over the shared store: the
// ring of 100 lines, clearing with a form feed, lines from a worker while
// the GUI thread updates, and the column that only grows.

#include "foundation/gui/MessageList.h"
#include "foundation/gui/MessageMirror.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <atomic>
#include <thread>

namespace {

// Feeds lines into a list's store and reads them back from the rows of the list and of a mirror
// attached to it. Lines added on the GUI thread show at once, while lines from another thread wait
// in the store until the GUI thread calls UpdateViews(). SetUp() places a fresh list and mirror
// side by side, and a test that needs the mirror attaches it itself.
class Messages : public GuiTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because it may skip the test; the widgets are then not
        // built.
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_list = new MessageList(Panel(), wxID_ANY, wxDefaultPosition, wxSize(380, 300));
        m_mirror = new MessageMirror(Panel(), wxID_ANY, wxDefaultPosition, wxSize(380, 300));
        row->Add(m_list, wxSizerFlags(1).Expand().Border(wxALL, 5));
        row->Add(m_mirror, wxSizerFlags(1).Expand().Border(wxALL, 5));
        Panel()->SetSizer(row);
        Panel()->Layout();
    }
    std::string Item(wxListCtrl& list, long i) { return list.GetItemText(i).utf8_string(); }

    MessageList* m_list = nullptr;
    MessageMirror* m_mirror = nullptr;
};

TEST_F(Messages, HundredAndFirstLineOverwritesTheFirst)
{
    m_mirror->AttachTo(*m_list);
    for (int i = 1; i <= 101; ++i)
        m_list->GetStore().AddLine("line " + std::to_string(i));
    EXPECT_EQ(m_list->GetItemCount(), 100);
    EXPECT_EQ(Item(*m_list, 0), "line 2");
    EXPECT_EQ(Item(*m_list, 99), "line 101");
    EXPECT_EQ(m_mirror->GetItemCount(), 100);
    EXPECT_EQ(Item(*m_mirror, 0), "line 2");
    const wxImage shot = SaveScreenshot(Panel());
    EXPECT_TRUE(IsPainted(shot, wxRect(m_list->GetPosition(), m_list->GetSize())));
    EXPECT_TRUE(IsPainted(shot, wxRect(m_mirror->GetPosition(), m_mirror->GetSize())));
}

TEST_F(Messages, FormFeedFirstClearsAndIsNotShown)
{
    m_list->GetStore().AddLine("one");
    // A form feed inside the text is kept as an ordinary character; only one at the very start
    // clears, and the rest of that line is dropped too.
    m_list->GetStore().AddLine("a\fb");
    EXPECT_EQ(Item(*m_list, 1), "a\fb");
    m_list->GetStore().AddLine("\fgone");
    EXPECT_EQ(m_list->GetItemCount(), 0);
    m_list->GetStore().AddLine("after");
    EXPECT_EQ(Item(*m_list, 0), "after");
}

TEST_F(Messages, UnattachedMirrorIsEmpty)
{
    m_list->GetStore().AddLine("one");
    EXPECT_EQ(m_mirror->GetItemCount(), 0);
}

TEST_F(Messages, MirrorOutlivingItsListShowsNothing)
{
    m_mirror->AttachTo(*m_list);
    m_list->GetStore().AddLine("one");
    ASSERT_EQ(Item(*m_mirror, 0), "one");
    // A child window is deleted at once by Destroy(), so the pointer is cleared. The mirror must
    // cope in both states: before its update the old row reads as empty text, and after
    // UpdateView() the row is gone.
    m_list->Destroy();
    m_list = nullptr;
    EXPECT_EQ(Item(*m_mirror, 0), "");
    m_mirror->UpdateView();
    EXPECT_EQ(m_mirror->GetItemCount(), 0);
}

TEST_F(Messages, ColumnGrowsOnlyAndIsMeasuredOnTheGuiThread)
{
    const int start = m_list->GetColumnWidth(0);
    const std::string wide(200, 'W');
    m_list->GetStore().AddLine(wide);
    // Read after the wide line and used as the reference for the short one, which must leave the
    // width exactly here.
    const int grown = m_list->GetColumnWidth(0);
    EXPECT_GE(grown, m_list->GetTextExtent(wide).x + 10);
    EXPECT_GT(grown, start);
    m_list->GetStore().AddLine("i");
    EXPECT_EQ(m_list->GetColumnWidth(0), grown) << "a shorter line never narrows it";
}

TEST_F(Messages, WorkerLinesAppearOnlyAfterTheGuiUpdates)
{
    m_mirror->AttachTo(*m_list);
    MessageListStore& store = m_list->GetStore();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 10000; ++i)
            store.AddLine("worker line " + std::to_string(i));
        done = true;
    });
    int updates = 0;
    // The order of the two tests matters. The worker sets done after its last AddLine(), so once
    // done is seen, a store with nothing pending has shown everything. Asked the other way round,
    // the last line could arrive between the two tests and stay unshown.
    while (!done.load() || store.IsUpdatePending()) {
        if (store.IsUpdatePending()) {
            store.UpdateViews();
            ++updates;
        }
        if (!done.load())
            std::this_thread::yield();
    }
    worker.join();
    EXPECT_GT(updates, 0);
    EXPECT_EQ(m_list->GetItemCount(), 100);
    EXPECT_EQ(Item(*m_list, 99), "worker line 9999");
    EXPECT_EQ(Item(*m_list, 0), "worker line 9900");
    EXPECT_EQ(Item(*m_mirror, 99), "worker line 9999");

    store.Clear();
    std::thread one([&] { store.AddLine("late"); });
    // Joining first makes sure the line is already in the store, so the zero count shows that it
    // is waiting and not that it is late.
    one.join();
    EXPECT_EQ(m_list->GetItemCount(), 0) << "not shown before the update";
    ASSERT_TRUE(store.IsUpdatePending());
    store.UpdateViews();
    EXPECT_EQ(m_list->GetItemCount(), 1);
    EXPECT_EQ(Item(*m_list, 0), "late");
}

// The main window's list shows the program's store: lines printed before the
// list was made show at once, and its column fills the list as it grows.
TEST_F(Messages, AListOnAStoreShowsItsEarlierLinesAndFillsItsWidth)
{
    MessageListStore store;
    store.AddLine("printed before the window");
    auto* list = new MessageList(Panel(), wxID_ANY, store, wxDefaultPosition, wxSize(100, 100));
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(Item(*list, 0), "printed before the window");
    list->SetSize(wxSize(600, 100));
    FlushGui(Panel());
    EXPECT_GE(list->GetColumnWidth(0), list->GetClientSize().x);
    store.AddLine("after");
    EXPECT_EQ(Item(*list, 1), "after");
    // The list shows a store that is local to this test, so it is destroyed before the store goes
    // out of scope rather than later with the panel.
    list->Destroy();
}

// A line longer than the list is wide shows whole as its row's tip under the
// pointer, in the list and in its mirror; a line that fits has none.
TEST_F(Messages, ALongLineShowsWholeAsTheTipOfItsRow)
{
    const std::string longLine = "Software runs in demo mode (no hardware connected): " + std::string(80, 'x');
    m_list->GetStore().AddLine(longLine);
    m_list->GetStore().AddLine("short");
    m_mirror->AttachTo(*m_list);
    m_list->GetStore().UpdateViews();
    FlushGui(Panel());
    wxUIActionSimulator sim;
    // The casts give both pointers one type, which the braced list needs.
    for (wxListCtrl* list : {static_cast<wxListCtrl*>(m_list), static_cast<wxListCtrl*>(m_mirror)}) {
        ASSERT_EQ(list->GetItemCount(), 2);
        ASSERT_FALSE(list->GetChildren().empty());
        // The tip is set on the child window that holds the rows, not on the list control itself.
        wxWindow* rows = list->GetChildren().front();
        // The pointer on a row; the tip follows once the move is seen.
        const auto tipAt = [&](long row, const std::string& expected) {
            wxRect r;
            EXPECT_TRUE(list->GetItemRect(row, r));
            sim.MouseMove(list->ClientToScreen(r.GetPosition() + wxPoint(20, r.GetHeight() / 2)));
            FlushGuiUntil([&] { return rows->GetToolTipText().utf8_string() == expected; }, Panel());
            // Read afresh after the wait, so that a mismatch reports the text really there.
            return rows->GetToolTipText().utf8_string();
        };
        EXPECT_EQ(tipAt(0, longLine), longLine);
        EXPECT_EQ(tipAt(1, ""), "");
        // Going long, short, long makes each later expectation differ from the tip before it, so a
        // stale tip cannot pass.
        EXPECT_EQ(tipAt(0, longLine), longLine);
    }
}

} // namespace

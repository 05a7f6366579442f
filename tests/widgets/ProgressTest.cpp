// The progress window of long operations: the owner is disabled while it
// shows and enabled again however the work ends; Abort becomes the user
// break; workers may report through it.

#include "widgets/gui/ProgressUpdate.h"

#include "foundation/Error_t.h"
#include "foundation/FakeClock.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <memory>
#include <thread>

namespace {

class Progress : public GuiTest {
protected:
    // Time stands still unless a test advances it, which makes the remaining time an exact value.
    FakeClock m_clock;
};

TEST_F(Progress, OwnerIsDisabledWhileShownAndEnabledAfter)
{
    {
        ProgressUpdate progress(1000, Frame(), m_clock);
        EXPECT_FALSE(Frame()->IsEnabled());
        EXPECT_TRUE(progress.IsShown());
        m_clock.AdvanceMicros(10'000'000);
        // Half of the work took 10 seconds, so the other half is estimated at 10 * (1000 - 500) /
        // 500 = 10 seconds.
        EXPECT_EQ(progress.CheckBreak(500), 0);
        EXPECT_EQ(progress.m_gauge->GetValue(), 500);
        EXPECT_EQ(progress.m_remaining->GetLabel(), "Remaining time: 00:00:10");
        const wxImage shot = SaveScreenshot(&progress);
        EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())));
    }
    EXPECT_TRUE(Frame()->IsEnabled());
}

TEST_F(Progress, ValuesAboveTheMaximumAreIgnored)
{
    ProgressUpdate progress(1000, Frame(), m_clock);
    progress.CheckBreak(1000);
    EXPECT_EQ(progress.GetPosition(), 1000);
    progress.Abort();
    // The maximum itself was accepted above; 1001 is past it. The range is tested before the abort
    // flag, so the call returns 0 although Abort was pressed.
    EXPECT_EQ(progress.CheckBreak(1001), 0) << "ignored entirely, also after Abort";
    EXPECT_EQ(progress.GetPosition(), 1000);
}

TEST_F(Progress, AbortBreaksAndTheOwnerComesBack)
{
    auto progress = std::make_unique<ProgressUpdate>(5000, Frame(), m_clock);
    progress->CheckBreak(1000);
    progress->Abort();
    int code = 0;
    try {
        progress->CheckBreak(2000);
    } catch (const Error_t& e) {
        code = e.GetCode();
    }
    EXPECT_EQ(code, CodeNumber(ErrorCode::UserBreak));
    // The break comes before the new value is stored, so the position stays at the last accepted
    // one and not at 2000.
    EXPECT_EQ(progress->GetPosition(), 1000);
    EXPECT_THROW(progress->CheckBreak(3000), Error_t) << "every further accepted call breaks";
    // The window's destructor is what enables the owner again.
    progress.reset();
    EXPECT_TRUE(Frame()->IsEnabled());
}

TEST_F(Progress, AbortButtonStopsTheWork)
{
    ProgressUpdate progress(100, Frame(), m_clock);
    wxWindow* abort = progress.FindWindow("ID_BUTTON1");
    ASSERT_NE(abort, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, abort->GetId());
    click.SetEventObject(abort);
    // The click is processed at once and just notes the wish to stop; the exception comes from the
    // next CheckBreak.
    abort->ProcessWindowEvent(click);
    EXPECT_THROW(progress.CheckBreak(1), Error_t);
}

TEST_F(Progress, WorkerReportsAreShownOnTheGuiThread)
{
    ProgressUpdate progress(10000, Frame(), m_clock);
    std::thread worker([&] {
        for (int v = 1; v <= 10000; ++v)
            progress.CheckBreak(v);
    });
    worker.join();
    // The position is up to date as soon as the worker is joined, but the gauge follows when the
    // GUI thread handles its pending events, hence the flush before it is read.
    EXPECT_EQ(progress.GetPosition(), 10000);
    FlushGui(&progress);
    EXPECT_EQ(progress.m_gauge->GetValue(), 10000);

    progress.Abort();
    bool broke = false;
    std::thread late([&] {
        // The exception must be caught inside the thread, because one that leaves a thread
        // function ends the program. broke is read after the join, so the two threads do not race
        // for it.
        try {
            progress.CheckBreak(5);
        } catch (const Error_t& e) {
            broke = e.Is(ErrorCode::UserBreak);
        }
    });
    late.join();
    EXPECT_TRUE(broke);
}

} // namespace

/*
 * Drives the frame renderer with a sink that records its calls and a clock that the tests move by
 * hand, so frames, draws and waits can be checked exactly. A frame depends on the inputs passed in
 * and on state set beforehand, such as the preview, the view and tool visibility. Render draws at
 * once, while IdleRender draws when something shown changed and the pacing wait is over. The first
 * request after EnableDrawing shows nothing, so tests prime the renderer before they count.
 * Several tests turn on the sink's kept layer, where the program is drawn once and reused while
 * the trail moves over it.
 */
#include "FrameFixture.h"

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "toolpath/CoordFrame.h"

using FrameTest = FrameFixture;

TEST_F(FrameTest, NothingIsDrawnBeforeDrawingIsEnabledAndOnTheFirstRequest)
{
    // Before EnableDrawing a request gives an empty frame and returns false; the first one after
    // it returns false too and counts no frame.
    EXPECT_FALSE(m_frames.Render(in));
    EXPECT_EQ(m_sink.emptyFrames, 1);
    m_frames.EnableDrawing();
    EXPECT_FALSE(m_frames.Render(in));
    EXPECT_EQ(m_sink.frames, 0);
    EXPECT_TRUE(m_frames.Render(in));
    EXPECT_EQ(m_sink.frames, 1);
    EXPECT_TRUE(m_frames.HasRendered());
}

TEST_F(FrameTest, PacingWaitsTwiceOrFourTimesTheLastFrame)
{
    // The clock advances by d inside each frame, so the frame measures d ms.
    struct Case {
        int frameMs;
        int waitMs; // the first due idle call after the frame
    };
    // Up to 500 ms the wait is twice the frame time, above that four times: 501 * 4 = 2004.
    const Case cases[] = {{0, 0}, {500, 1000}, {501, 2004}};
    for (const Case& c : cases) {
        // A fresh clock and renderer for each case keep earlier frame times out of the wait.
        FakeClock clock;
        struct SlowSink : RecordingSink {
            FakeClock* clock = nullptr;
            int ms = 0;
            // The frame is measured across Present, so time added here counts as the frame's own.
            void Present() override
            {
                RecordingSink::Present();
                clock->AdvanceMicros(ms * 1000LL);
            }
        } slow;
        slow.clock = &clock;
        slow.ms = c.frameMs;
        m_live.UpdateActualPosition(Axes(1, 2, 3), true, *TheAxisParameters(),
                                    *TheAxisMapping()); // a program screen, which is measured
        FrameRenderer frames(slow, clock, m_live);
        frames.EnableDrawing();
        frames.Render(in);
        ASSERT_TRUE(frames.IdleRender(in)) << c.frameMs;
        EXPECT_EQ(frames.GetRenderTime(), c.frameMs);
        int waited = 0;
        // The machine moves, so every due call has something new to draw.
        m_live.UpdateActualPosition(Axes(1, 2, 4), true, *TheAxisParameters(), *TheAxisMapping());
        while (!frames.IdleRender(in) && waited < 5000) {
            clock.AdvanceMicros(1000);
            ++waited;
        }
        // The wait runs from the start of the frame, which has already used frameMs of it: after a
        // frame of 500 ms another 500 steps of 1 ms pass, after one of 501 ms another 1503.
        EXPECT_EQ(waited, c.waitMs - c.frameMs) << c.frameMs;
    }
}

TEST_F(FrameTest, AnIdleCallDrawsOnlyWhenSomethingShownChanged)
{
    m_frames.SetPreview(Rectangle(40, 20));
    Prime();
    ASSERT_TRUE(m_frames.Render(in));
    struct Case {
        const char* change;
        std::function<void()> apply;
        bool draws;
    };
    // The cases run in order on one renderer, and each starts from what the last one left. A
    // turning spindle draws at each call without a further change, and stopping it draws nothing.
    // Setting the same model offset again draws nothing either, but showing a tool that is already
    // visible does.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"the machine moved",
         [&] { m_live.UpdateActualPosition(Axes(5, 6, 7), true, *TheAxisParameters(), *TheAxisMapping()); }, true},
        {"the view turned", [&] { m_frames.View().rotX += 10; }, true},
        {"the window grew", [&] { in.width = 900; }, true},
        {"the spindle turns", [&] { in.spinMode = ViewAnimation::SpinClockwise; }, true},
        {"the spindle still turns", [] {}, true},
        {"the spindle stopped", [&] { in.spinMode = ViewAnimation::SpinOff; }, false},
        {"the window was uncovered", [&] { m_frames.RequestFrame(); }, true},
        {"the model moved", [&] { m_frames.Model().SetOffset(XyzVector(1, 0, 0)); }, true},
        {"the model stayed", [&] { m_frames.Model().SetOffset(XyzVector(1, 0, 0)); }, false},
        {"a tool was shown again", [&] { m_frames.SetToolVisible(0, true); }, true},
        {"a new preview", [&] { m_frames.SetPreview(Rectangle(10, 10)); }, true},
        {"nothing again", [] {}, false},
    };
    for (const Case& c : cases) {
        c.apply();
        m_clock.AdvanceMicros(100000); // past the pacing wait
        const int before = m_sink.frames;
        EXPECT_EQ(m_frames.IdleRender(in), c.draws) << c.change;
        EXPECT_EQ(m_sink.frames - before, c.draws ? 1 : 0) << c.change;
    }
    // An unchanged view is not drawn again however long it stands, nor is
    // the context made current for it; a request or a capture draws it.
    const int current = m_sink.current;
    m_clock.AdvanceMicros(60 * 1000000);
    EXPECT_FALSE(m_frames.IdleRender(in)) << "a minute later";
    EXPECT_EQ(m_sink.current, current);
    m_frames.RequestFrame();
    EXPECT_TRUE(m_frames.IdleRender(in)) << "asked for";
    EXPECT_GT(m_sink.current, current);
    m_clock.AdvanceMicros(100000);
    EXPECT_FALSE(m_frames.IdleRender(in));
    EXPECT_TRUE(m_frames.Render(in)) << "a capture draws whatever changed";
}

TEST_F(FrameTest, AnimationStepIsTenthsOfASecondKeptInRange)
{
    FakeClock clock;
    RedrawPacing pacing(clock);
    const struct {
        int64_t advanceMs;
        float step;
    } cases[] = {{10000, 1.0f}, {0, 0.01f}, {50, 0.5f}, {1, 0.01f}, {250, 1.0f}};
    // Each step is the time since the previous one in units of 100 ms, held between 0.01 and 1: 50
    // ms gives 0.5, 250 ms would give 2.5 and is cut to 1, and no time at all still gives 0.01.
    for (const auto& c : cases) {
        clock.AdvanceMicros(c.advanceMs * 1000);
        EXPECT_FLOAT_EQ(pacing.AnimationStep(), c.step) << c.advanceMs;
    }
}

TEST_F(FrameTest, ProgramListsDrawOneCallPerRun)
{
    m_frames.SetPreview(Rectangle(100, 50));
    Prime();
    ASSERT_TRUE(m_frames.Render(in));
    ASSERT_EQ(m_sink.uploaded.size(), 1u);
    // Two vertices for the rapid and five for the strip, whose four segments share their inner
    // corners.
    EXPECT_EQ(m_sink.uploaded[0], 7u);  // a rapid, then four connected feeds as one strip
    ASSERT_EQ(m_sink.draws.size(), 2u); // the rapid and the feed run
    EXPECT_TRUE(m_sink.draws[1].run.strip);
    EXPECT_EQ(m_sink.draws[1].run.SegmentCount(), 4u);
    EXPECT_TRUE(m_sink.lights);
    EXPECT_EQ(m_sink.markers, 1);
}

TEST_F(FrameTest, ANewPreviewReplacesTheOldAtTheNextFrame)
{
    m_frames.SetPreview(Rectangle(100, 50));
    Prime();
    m_frames.Render(in);
    const int oldHandle = m_sink.live.at(0);
    // SetPreview leaves the sink alone; the next Render uploads the new list and releases the old
    // one, so a single handle stays live.
    m_frames.SetPreview(Rectangle(10, 10));
    EXPECT_EQ(m_sink.live, std::vector<int>{oldHandle}) << "the old preview stays until the next frame";
    m_frames.Render(in);
    ASSERT_EQ(m_sink.live.size(), 1u);
    EXPECT_NE(m_sink.live[0], oldHandle);
    // A draw with the old handle would use a list that is already released.
    for (const auto& d : m_sink.draws)
        EXPECT_EQ(d.handle, m_sink.live[0]);
}

TEST_F(FrameTest, BusyMachineHidesSlowListsButNotTheTrail)
{
    m_live.UpdateActualPosition(Axes(5, 5, 0), true, *TheAxisParameters(), *TheAxisMapping());
    struct SlowSink : RecordingSink {
        FakeClock* clock = nullptr;
        void Present() override
        {
            RecordingSink::Present();
            clock->AdvanceMicros(1000);
        }
    } slow;
    slow.clock = &m_clock;
    FrameRenderer frames(slow, m_clock, m_live);
    frames.SetPreview(Rectangle(100, 50));
    frames.EnableDrawing();
    frames.Render(in);
    // The limit of 0 ms is below the 1 ms measured, yet the lists are drawn while the machine is
    // idle; machineBusy is what brings the limit into play. Raised to 5 ms, it lets them through
    // again.
    in.refreshCut = 0;
    ASSERT_TRUE(frames.Render(in)); // idle: measured at 1 ms
    EXPECT_EQ(frames.MaxRenderTime(), 1);
    EXPECT_FALSE(slow.draws.empty());
    in.machineBusy = true;
    ASSERT_TRUE(frames.Render(in));
    EXPECT_TRUE(slow.draws.empty());
    EXPECT_FALSE(slow.trailDraws.empty());
    EXPECT_EQ(slow.markers, 1);
    in.refreshCut = 5;
    ASSERT_TRUE(frames.Render(in));
    EXPECT_FALSE(slow.draws.empty());
}

TEST_F(FrameTest, HiddenToolsAreNotDrawn)
{
    m_frames.SetPreview(Rectangle(100, 50));
    // Both runs of the rectangle belong to tool 0, so hiding it leaves no program draws. The
    // result is true for 0, whether that hides or shows it, and false for 42.
    EXPECT_TRUE(m_frames.SetToolVisible(0, false));
    EXPECT_FALSE(m_frames.SetToolVisible(42, false));
    Prime();
    m_frames.Render(in);
    EXPECT_TRUE(m_sink.draws.empty());
    EXPECT_FALSE(m_sink.trailDraws.empty());
    EXPECT_TRUE(m_frames.SetToolVisible(0, true));
    m_frames.Render(in);
    EXPECT_EQ(m_sink.draws.size(), 2u);
}

TEST_F(FrameTest, TrailUploadsOnlyNewPoints)
{
    Prime();
    m_frames.Render(in);
    EXPECT_EQ(m_sink.fullTrailUploads, 1);
    const int before = m_sink.trailUploaded;
    for (int i = 1; i <= 3; ++i)
        m_live.UpdateActualPosition(Axes(i, 0, 0), true, *TheAxisParameters(), *TheAxisMapping());
    m_frames.Render(in);
    EXPECT_EQ(m_sink.trailUploaded - before, 3);
    EXPECT_EQ(m_sink.fullTrailUploads, 1);
    ASSERT_EQ(m_sink.trailDraws.size(), 1u);
    // The point the trail held before the moves plus the three new ones: the draw covers the whole
    // trail though just three points were sent.
    EXPECT_EQ(m_sink.trailDraws[0].count, 4);
}

TEST_F(FrameTest, LogoScreenUntilAProgramArrivesWhichIsThenFitted)
{
    LiveToolPath empty(10000); // never reset: no trail
    FrameRenderer frames(m_sink, m_clock, empty);
    frames.EnableDrawing();
    frames.Render(in);
    ASSERT_TRUE(frames.Render(in));
    EXPECT_TRUE(frames.LogoShown());
    // The display refresh of a machine standing at its origin adds no trail.
    empty.UpdateActualPosition(AxisVector(), true, *TheAxisParameters(), *TheAxisMapping());
    ASSERT_TRUE(frames.Render(in));
    EXPECT_EQ(m_sink.markers, 0) << "still the logo screen";
    EXPECT_FALSE(m_sink.lights);
    EXPECT_EQ(m_sink.markers, 0);
    // A pan left over from the logo screen must not survive the first program: the fit replaces
    // 123 with -50, minus half the width of the rectangle.
    frames.View().panX = 123;
    frames.SetPreview(Rectangle(100, 50));
    in.viewMode = ViewState::ViewTop;
    ASSERT_TRUE(frames.Render(in));
    EXPECT_FALSE(frames.LogoShown());
    EXPECT_EQ(frames.View().panX, -50.0f);
    EXPECT_EQ(m_sink.markers, 1);
}

// With nothing loaded the idle view draws the logo once and then only when
// the view changed, however much time passes.
TEST_F(FrameTest, TheIdleLogoScreenIsDrawnOnlyWhenTheViewChanged)
{
    LiveToolPath empty(10000); // never reset: no trail
    FrameRenderer frames(m_sink, m_clock, empty);
    frames.EnableDrawing();
    frames.Render(in);
    // Makes 50 idle calls 100 ms apart and returns how many of them drew.
    const auto idleFrames = [&] {
        int drawn = 0;
        for (int i = 0; i < 50; ++i) {
            m_clock.AdvanceMicros(100000);
            drawn += frames.IdleRender(in) ? 1 : 0;
        }
        return drawn;
    };
    EXPECT_EQ(idleFrames(), 1) << "the first idle frame shows the logo";
    ASSERT_TRUE(frames.LogoShown());
    EXPECT_EQ(idleFrames(), 0) << "five seconds with nothing changed";
    in.width = 640;
    EXPECT_EQ(idleFrames(), 1) << "a resized view";
    frames.RequestFrame();
    EXPECT_EQ(idleFrames(), 1) << "a frame asked for";
    EXPECT_EQ(idleFrames(), 0);
}

// Over the idle logo, once, in a few short calls, the view draws a line of
// every look into the kept image with the program's lights, the trail and the
// marker, and shows none of it; a program on screen is never drawn over.
TEST_F(FrameTest, TheIdleLogoWarmsUpEveryLookOnceWithoutShowingIt)
{
    m_sink.keepsLayer = true;
    LiveToolPath empty(10000);
    FrameRenderer frames(m_sink, m_clock, empty);
    frames.EnableDrawing();
    // This request just primes the view, so WarmUp has no logo to work over yet.
    frames.Render(in);
    EXPECT_FALSE(frames.WarmUp(in)) << "nothing on screen yet";
    ASSERT_TRUE(frames.Render(in));
    ASSERT_TRUE(frames.LogoShown());
    const int shown = m_sink.frames;
    int steps = 0, trailDraws = 0, markers = 0, notices = 0;
    size_t mostRuns = 0;
    // WarmUp returns true while it has done a step. The sink's draws, trail draws, markers and
    // notices are those of the latest call, so they are gathered at each step; the bound of 20
    // stops a loop that would not end.
    while (frames.WarmUp(in) && steps < 20) {
        ++steps;
        EXPECT_TRUE(m_sink.lights) << "the program's lights";
        mostRuns = std::max(mostRuns, m_sink.draws.size());
        trailDraws += static_cast<int>(m_sink.trailDraws.size());
        markers += m_sink.markers;
        notices += static_cast<int>(m_sink.notices.size());
    }
    EXPECT_TRUE(frames.WarmedUp());
    EXPECT_GT(steps, 2);
    EXPECT_LE(mostRuns, 6u) << "a few kinds of drawing a call";
    EXPECT_EQ(m_sink.frames, shown) << "the logo stays on screen";
    std::set<std::tuple<bool, bool, bool>> looks; // lit, dashed, strip
    for (const RecordingSink::Draw& d : m_sink.layerDraws)
        looks.insert({d.run.state.lit, d.run.state.stippleFactor > 0, d.run.strip});
    // Three states times two shapes; lit dashed is not among them.
    EXPECT_EQ(looks.size(), 6u) << "lit solid, unlit solid and unlit dashed, as strips and as lines";
    EXPECT_EQ(m_sink.layerShows, 1);
    EXPECT_EQ(trailDraws, 1);
    EXPECT_EQ(markers, 1);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(m_sink.live.empty()) << "its lines are released";
    EXPECT_FALSE(frames.WarmUp(in)) << "once";
    m_clock.AdvanceMicros(1000000);
    EXPECT_FALSE(frames.IdleRender(in)) << "nothing the logo shows changed";

    m_sink.layerDraws.clear();
    // A second renderer on the same sink has no finished warm-up of its own, so what holds WarmUp
    // back here is the program on screen.
    FrameRenderer program(m_sink, m_clock, empty);
    program.EnableDrawing();
    program.SetPreview(Rectangle(100, 50));
    program.Render(in);
    ASSERT_TRUE(program.Render(in));
    const size_t drawn = m_sink.layerDraws.size();
    EXPECT_FALSE(program.WarmUp(in));
    EXPECT_EQ(m_sink.layerDraws.size(), drawn);
}

TEST_F(FrameTest, LogoScreenEndsWhenTheMachineFirstMovesAwayFromItsOrigin)
{
    LiveToolPath live(10000);
    FrameRenderer frames(m_sink, m_clock, live);
    frames.EnableDrawing();
    frames.Render(in);
    // The third step leaves the origin and ends the logo; the fourth returns to it, and the
    // program screen stays.
    const struct {
        double x;
        bool logo;
    } steps[] = {{0, true}, {0, true}, {5, false}, {0, false}};
    for (const auto& s : steps) {
        live.UpdateActualPosition(Axes(s.x, 0, 0), true, *TheAxisParameters(), *TheAxisMapping());
        ASSERT_TRUE(frames.Render(in));
        // The program screen draws the tool marker; the logo screen does not.
        EXPECT_EQ(m_sink.markers == 0, s.logo) << s.x;
    }
}

// The fitted flat views show the program's centre in the middle of the screen.
TEST_F(FrameTest, FitCentresTheProgramInEveryFlatView)
{
    m_frames.SetPreview(Rectangle(100, 50));
    Prime();
    for (int mode : {ViewState::ViewTop, ViewState::ViewFront, ViewState::ViewRight}) {
        in.viewMode = mode;
        m_frames.RequestFit();
        m_frames.Render(in);
        const float centre[3] = {50, 0, -25}; // view space of (50, 25, 0)
        float clip[3], eye[3];
        // Model view first, then projection: x and y of 0 after both are the middle of the screen.
        m_sink.modelView.Transform(centre, eye);
        m_sink.projection.Transform(eye, clip);
        EXPECT_NEAR(clip[0], 0.0f, 1e-3) << mode;
        EXPECT_NEAR(clip[1], 0.0f, 1e-3) << mode;
    }
}

TEST_F(FrameTest, KeptProgramIsNotDrawnAgainWhileOnlyTheTrailMoves)
{
    m_sink.keepsLayer = true;
    m_frames.SetPreview(Rectangle(100, 50));
    Prime();
    ASSERT_TRUE(m_frames.Render(in));
    EXPECT_EQ(m_sink.layerBuilds, 1);
    EXPECT_EQ(m_sink.drawsInLayer, 2); // the rapid and the feed run, into the kept image
    for (int i = 1; i <= 3; ++i) {
        m_live.UpdateActualPosition(Axes(10 * i, 5, 0), true, *TheAxisParameters(), *TheAxisMapping());
        ASSERT_TRUE(m_frames.Render(in));
        EXPECT_TRUE(m_sink.draws.empty()) << i;
        EXPECT_FALSE(m_sink.trailDraws.empty()) << i;
        EXPECT_EQ(m_sink.markers, 1) << i;
    }
    EXPECT_EQ(m_sink.layerBuilds, 1);
    EXPECT_EQ(m_sink.layerShows, 4);
    EXPECT_EQ(m_sink.trailDrawsBeforeLayer, 0) << "the trail goes over the kept image";
}

TEST_F(FrameTest, EveryChangeOfWhatTheKeptProgramShowsDrawsItAgain)
{
    m_sink.keepsLayer = true;
    m_frames.SetPreview(Rectangle(100, 50));
    Prime();
    m_live.UpdateActualPosition(Axes(5, 5, 0), true, *TheAxisParameters(), *TheAxisMapping());
    ASSERT_TRUE(m_frames.Render(in));
    struct Case {
        const char* name;
        std::function<void()> change;
        size_t runs; // drawn into the new image
    };
    // The changes add up from case to case, so showing the tool or the program has to follow the
    // case that hid it. Hiding still costs a new image, with 0 runs, since the old one shows the
    // program. Zoom sets scale and targetScale together so that they agree when the next frame is
    // checked.
    const Case cases[] = {
        {"rotate", [&] { m_frames.View().rotX += 5; }, 2},
        {"zoom", [&] { m_frames.View().scale = m_frames.View().targetScale = 2; }, 2},
        {"pan", [&] { m_frames.View().panX += 10; }, 2},
        {"resize", [&] { in.width = 640; }, 2},
        {"view mode", [&] { in.viewMode = ViewState::ViewTop; }, 2},
        {"machine switched off", [&] { in.scene.machine = false; }, 2},
        {"tool hidden", [&] { m_frames.SetToolVisible(0, false); }, 0},
        {"tool shown", [&] { m_frames.SetToolVisible(0, true); }, 2},
        {"program hidden", [&] { in.showMainObject = false; }, 0},
        {"program shown", [&] { in.showMainObject = true; }, 2},
        {"new preview", [&] { m_frames.SetPreview(Rectangle(10, 10)); }, 2},
        {"coordinate frame", [&] { m_frames.Scene().SetCoordFrame(CoordFrame()); }, 2},
    };
    for (const Case& c : cases) {
        const int builds = m_sink.layerBuilds;
        c.change();
        ASSERT_TRUE(m_frames.Render(in)) << c.name;
        EXPECT_EQ(m_sink.layerBuilds, builds + 1) << c.name;
        EXPECT_EQ(m_sink.draws.size(), c.runs) << c.name;
        // The next frame differs from the last at most in the machine's position, which the kept
        // image does not hold, so the image must be reused.
        m_live.UpdateActualPosition(Axes(6, 5, 0), true, *TheAxisParameters(), *TheAxisMapping());
        ASSERT_TRUE(m_frames.Render(in)) << c.name;
        EXPECT_EQ(m_sink.layerBuilds, builds + 1) << c.name << ": nothing changed after it";
        EXPECT_TRUE(m_sink.draws.empty()) << c.name;
    }
}

TEST_F(FrameTest, KeptImageLeavesOutASlowProgramWhileTheMachineRuns)
{
    struct SlowSink : RecordingSink {
        FakeClock* clock = nullptr;
        // Time passes for each run drawn, so a frame that reuses the image takes 0 ms and one that
        // draws both runs takes 20 ms.
        void DrawRun(int handle, const PathRun& run, int material) override
        {
            RecordingSink::DrawRun(handle, run, material);
            clock->AdvanceMicros(10000);
        }
    } slow;
    slow.clock = &m_clock;
    slow.keepsLayer = true;
    m_live.UpdateActualPosition(Axes(5, 5, 0), true, *TheAxisParameters(), *TheAxisMapping());
    FrameRenderer frames(slow, m_clock, m_live);
    frames.SetPreview(Rectangle(100, 50));
    frames.EnableDrawing();
    frames.Render(in);
    ASSERT_TRUE(frames.Render(in));
    EXPECT_EQ(frames.MaxRenderTime(), 20); // measured on the frame that drew it
    ASSERT_TRUE(frames.Render(in));
    EXPECT_EQ(frames.GetRenderTime(), 0); // the kept image only
    in.machineBusy = true;
    // The limit is held against the longest time, 20 ms, and not the last frame's 0: 15 leaves the
    // program out and 25 brings it back. Each switch between the two makes a new image.
    in.refreshCut = 15;
    ASSERT_TRUE(frames.Render(in));
    EXPECT_EQ(slow.layerBuilds, 2) << "the image is made again without the program";
    EXPECT_TRUE(slow.draws.empty());
    EXPECT_FALSE(slow.trailDraws.empty());
    in.refreshCut = 25;
    ASSERT_TRUE(frames.Render(in));
    EXPECT_EQ(slow.layerBuilds, 3);
    EXPECT_EQ(slow.draws.size(), 2u);
}

namespace {

// One list: a strip of stripVertices, then pairs separate lines in another colour.
std::shared_ptr<Preview> LargePreview(uint32_t stripVertices, uint32_t pairs)
{
    auto p = std::make_shared<Preview>();
    PathList list;
    const DrawState strip;
    DrawState lines;
    lines.rgb[0] = 1;
    auto at = [](float x, float y) {
        PathVertex v;
        v.x = x;
        v.y = y;
        return v;
    };
    // Rows that zigzag: straight runs would be recorded as single segments.
    const auto row = [&at](uint32_t i) {
        return at(static_cast<float>(i % 1000), static_cast<float>(i / 1000) + static_cast<float>(i % 2) / 4);
    };
    // Consecutive segments share an end and a state, so the list joins them into one strip of
    // stripVertices vertices. Vertex 2001, for example, lies at x 1, y 2.25.
    for (uint32_t i = 0; i + 1 < stripVertices; ++i)
        list.AddSegment(row(i), row(i + 1), strip);
    // Each segment starts at x 0 while the one before ended at x 1, so they do not join and each
    // keeps two vertices of its own.
    for (uint32_t i = 0; i < pairs; ++i)
        list.AddSegment(at(0, static_cast<float>(i)), at(1, static_cast<float>(i)), lines);
    p->lists.push_back(std::move(list));
    p->box.Extend(Axes(0, 0, 0));
    p->box.Extend(Axes(1000, 1000, 0));
    return p;
}

} // namespace

TEST_F(FrameTest, ANewLargeProgramIsDrawnIntoTheKeptImageInShortPartsOnIdle)
{
    m_sink.keepsLayer = true;
    m_sink.fillsInParts = true;
    const uint32_t budget = FrameRenderer::BuildBudget;
    // Both runs are larger than one budget, the strip by more than double and the lines by about
    // 14 vertices, so each has to be cut.
    const uint32_t stripVertices = 2 * budget + 1001, pairs = budget / 2 + 7;
    std::shared_ptr<Preview> preview = LargePreview(stripVertices, pairs);
    const std::vector<PathRun> runs = preview->lists[0].Runs();
    ASSERT_EQ(runs.size(), 2u);
    m_frames.SetPreview(preview);
    Prime();
    // The view turns after the first part: the part-filled list is dropped and the frame starts over.
    m_clock.AdvanceMicros(100000);
    EXPECT_FALSE(m_frames.IdleRender(in));
    EXPECT_TRUE(m_frames.Building());
    const int dropped = m_sink.live.front();
    m_frames.View().rotX += 10;
    // The records are cleared so that the counts below cover the new start alone.
    m_sink.layerDraws.clear();
    m_sink.filled = 0;
    int calls = 0;
    bool presented = false;
    // The clock stands still in this loop: the parts of one frame follow each other without a
    // pacing wait.
    while (!presented && calls < 100) {
        const size_t filledBefore = m_sink.filled, drawsBefore = m_sink.layerDraws.size();
        presented = m_frames.IdleRender(in);
        ++calls;
        // Vertices filled and vertices drawn share one budget per call. layerDraws grows over the
        // calls, so the sum begins at its earlier size.
        size_t work = m_sink.filled - filledBefore;
        for (size_t i = drawsBefore; i < m_sink.layerDraws.size(); ++i)
            work += m_sink.layerDraws[i].run.count;
        EXPECT_LE(work, budget) << "call " << calls;
        EXPECT_EQ(m_sink.frames, presented ? 1 : 0) << "the window keeps its picture until the frame is whole";
        EXPECT_EQ(m_frames.Building(), !presented);
    }
    ASSERT_TRUE(presented);
    // Filling alone takes more than three budgets of vertices, so fewer than four calls could not
    // keep to the limit.
    EXPECT_GE(calls, 4);
    EXPECT_EQ(m_sink.filled, preview->lists[0].Vertices().size());
    EXPECT_EQ(m_sink.drawsBeforeFilled, 0);
    EXPECT_EQ(std::count(m_sink.live.begin(), m_sink.live.end(), dropped), 0);
    EXPECT_EQ(m_sink.live.size(), 1u);
    // The parts cover each run once: a strip's parts share their end vertices.
    for (size_t r = 0; r < runs.size(); ++r) {
        // The vertex the following part must begin with. For a strip it is the last vertex of the
        // part before: 100 vertices from 0 end at 99, and the next part begins at 99. For separate
        // lines it is one past the end, 100.
        uint32_t next = runs[r].first;
        for (const RecordingSink::Draw& d : m_sink.layerDraws) {
            // Both runs go into the same record; the state tells them apart.
            if (!(d.run.state == runs[r].state))
                continue;
            EXPECT_EQ(d.run.first, next) << r;
            EXPECT_EQ(d.run.strip, runs[r].strip) << r;
            EXPECT_TRUE(d.run.strip || d.run.count % 2 == 0) << r;
            next = d.run.first + d.run.count - (d.run.strip ? 1 : 0);
        }
        EXPECT_EQ(next, runs[r].first + runs[r].count - (runs[r].strip ? 1 : 0)) << r;
    }
    // A frame asked for at once (an image) is drawn whole in one call.
    m_frames.SetPreview(LargePreview(stripVertices, pairs));
    EXPECT_TRUE(m_frames.Render(in));
    EXPECT_FALSE(m_frames.Building());
    EXPECT_EQ(m_sink.drawsBeforeFilled, 0);
}

/*
 * Checks how a path list is thinned into coarser copies and how a frame picks one of them. The
 * plain tests call PathThinning directly on zigzag strips: first one tolerance at a time, then the
 * chain of levels, then the choice by pixel size. The fixture test feeds a long recording, renders
 * it at three zooms and reads from the sink which buffer was drawn and how many vertices went into
 * it.
 */
#include <gtest/gtest.h>

#include "FrameFixture.h"

#include "toolpath/PathThinning.h"

namespace {
PathVertex At(float x, float z = 0)
{
    PathVertex v;
    v.x = x;
    v.z = z;
    return v;
}

// A strip along view x with the given vertex spacing, zigzagging by a tenth
// of it in z so that no vertex lies on a straight line with its neighbours.
PathList Strip(int vertices, float spacing, const DrawState& state = DrawState())
{
    PathList l;
    const auto zig = [spacing](int i) { return static_cast<float>(i % 2) * spacing / 10; };
    // N vertices make N - 1 segments. Neighbouring segments compute their shared end with the same
    // expression, so both ends are equal to the bit and the list can join them into one strip.
    for (int i = 0; i + 1 < vertices; ++i)
        l.AddSegment(At(i * spacing, zig(i)), At((i + 1) * spacing, zig(i + 1)), state);
    return l;
}

std::vector<float> Xs(const PathThinning::Level& level)
{
    std::vector<float> xs;
    for (const PathVertex& v : level.vertices)
        xs.push_back(v.x);
    return xs;
}
} // namespace

TEST(PathThinningTest, StripsLoseVerticesWithinTheToleranceAndKeepTheirEnds)
{
    DrawState dashed;
    dashed.stippleFactor = 1;
    PathList l = Strip(11, 0.1f); // x 0 .. 1
    // Starts where the strip ends, at x 1 and z 0 since vertex 10 is even, but in another draw
    // state: it opens a second run, and x 1 stands twice in the expected values.
    l.AddSegment(At(1.0f), At(1.05f), dashed);
    l.AddSegment(At(5), At(5.01f), dashed); // a gap: separate lines from here
    // At 0.25 the vertices at 0.1 and 0.2 are too near the one kept at 0 and drop out; 0.3 stays,
    // then 0.6 and 0.9, and the end at 1 stays though it is only 0.1 further on. At 10 just the
    // strip's two ends are left. The line from 5 to 5.01 is shorter than each tolerance and still
    // keeps both vertices.
    const struct {
        float tolerance;
        std::vector<float> xs;
    } cases[] = {
        {0.05f, {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1, 1, 1.05f, 5, 5.01f}},
        {0.25f, {0, 0.3f, 0.6f, 0.9f, 1, 1, 1.05f, 5, 5.01f}},
        {10, {0, 1, 1, 1.05f, 5, 5.01f}},
    };
    for (const auto& c : cases) {
        const PathThinning::Level level = PathThinning::Thin(l, c.tolerance);
        const std::vector<float> xs = Xs(level);
        ASSERT_EQ(xs.size(), c.xs.size()) << c.tolerance;
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], c.xs[i], 1e-5) << c.tolerance << " " << i;
        ASSERT_EQ(level.runs.size(), 2u);
        EXPECT_TRUE(level.runs[0].strip);
        EXPECT_EQ(level.runs[0].first, 0u);
        EXPECT_EQ(level.runs[1].first, level.runs[0].count) << "runs stay back to back";
        EXPECT_FALSE(level.runs[1].strip) << "separate lines are kept whole";
        EXPECT_EQ(level.runs[1].count, 4u);
        EXPECT_TRUE(level.runs[1].state == dashed);
    }
}

TEST(PathThinningTest, LevelsOnlyForLargeListsAndOnlyWhileTheySave)
{
    EXPECT_TRUE(PathThinning::Levels(Strip(1000, 0.01f), 0.01f).empty()) << "small lists are drawn whole";

    const PathList fine = Strip(100000, 0.01f);
    const auto levels = PathThinning::Levels(fine, 0.01f);
    ASSERT_EQ(levels.size(), 4u);
    size_t before = fine.Vertices().size();
    float tolerance = 0.01f;
    for (const auto& level : levels) {
        // Each level is four times as coarse as the one before: 0.04, 0.16, 0.64, 2.56.
        tolerance *= 4;
        EXPECT_FLOAT_EQ(level.tolerance, tolerance);
        // At most three quarters of the level before may remain, the first level being held
        // against the full list.
        EXPECT_LE(level.vertices.size() * 4, before * 3);
        EXPECT_EQ(level.vertices.back().x, fine.Vertices().back().x) << "the path still ends where it ends";
        before = level.vertices.size();
    }
    // Vertices far apart against the tolerance: nothing to gain.
    EXPECT_TRUE(PathThinning::Levels(Strip(30000, 100), 0.01f).empty());
    EXPECT_TRUE(PathThinning::Levels(fine, 0).empty());
}

TEST(PathThinningTest, TheCoarsestLevelWithinAPixelIsChosen)
{
    std::vector<PathThinning::Level> levels(3);
    levels[0].tolerance = 1;
    levels[1].tolerance = 4;
    levels[2].tolerance = 16;
    // The expected index is that of the largest tolerance not above the pixel size, or -1 if there
    // is none: a pixel of 5 admits 1 and 4 but not 16, which gives index 1. An equal tolerance
    // counts, so a pixel of 1 gives index 0.
    const struct {
        float pixel;
        int level;
    } cases[] = {{0.5f, -1}, {1, 0}, {5, 1}, {15.9f, 1}, {100, 2}, {0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(PathThinning::Choose(levels, c.pixel), c.level) << c.pixel;
    EXPECT_EQ(PathThinning::Choose({}, 100), -1);
}

// A large preview drawn through the frame builder.
class ThinnedFrameTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        Prime();
        in.viewMode = ViewState::ViewTop;
        m_actual.pos = Axes(0, 0, 0);
        Start();
        // 60,000 segments of 0.005 mm in rows 100 mm long, zigzagging by
        // 0.001 mm: straight runs would be recorded as single segments.
        for (int i = 1; i <= 60000; ++i)
            Feed(Axes((i % 20000) * 0.005, (i / 20000) * 10.0 + (i % 2) * 0.001, 0));
        Finish();
        m_frames.SetPreview(std::shared_ptr<Preview>(std::move(m_preview)));
        // The first frame frames the new program; the cases zoom from there.
        m_frames.Render(in);
    }
};

TEST_F(ThinnedFrameTest, ZoomedOutFramesDrawACoarserCopyAndZoomedInTheWholePath)
{
    const size_t whole = m_frames.NewestPreview()->lists[0].Vertices().size();
    const struct {
        float zoom;
        bool coarse;
    } cases[] = {{0.05f, true}, {1, true}, {100, false}};
    std::vector<int> handles;
    for (const auto& c : cases) {
        m_frames.View().targetScale = c.zoom;
        ASSERT_TRUE(m_frames.Render(in)) << c.zoom;
        ASSERT_FALSE(m_sink.draws.empty());
        size_t drawn = 0;
        for (const auto& d : m_sink.draws) {
            // The runs drawn must add up to the vertex count of the newest upload, so no part of
            // the buffer is left undrawn.
            EXPECT_EQ(d.handle, m_sink.draws[0].handle) << "one buffer a list";
            drawn += d.run.count;
        }
        EXPECT_EQ(m_sink.uploaded.back(), drawn) << "uploaded when first drawn";
        if (c.coarse)
            EXPECT_LT(drawn * 4, whole) << c.zoom;
        else
            EXPECT_EQ(drawn, whole) << c.zoom;
        handles.push_back(m_sink.draws[0].handle);
    }
    EXPECT_NE(handles[0], handles[1]) << "a coarser copy still when zoomed out further";
    EXPECT_NE(handles[1], handles[2]);
    // Noted before going back to the first zoom, so that uploading the same copy again would show
    // as a step in the counter.
    const int uploads = m_sink.next;
    m_frames.View().targetScale = 0.05f;
    ASSERT_TRUE(m_frames.Render(in));
    EXPECT_EQ(m_sink.draws[0].handle, handles[0]);
    EXPECT_EQ(m_sink.next, uploads) << "each copy is uploaded once";
}

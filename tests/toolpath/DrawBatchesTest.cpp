/*
 * Checks how a draw of consecutive vertices is cut into calls that fit a batch, and after which
 * calls a flush is due. The helpers turn calls back into the segments they show, so the pieces can
 * be compared with the uncut draw. A DrawBatches object carries its vertex count from one Split to
 * the next until a flush or Reset, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "toolpath/DrawBatches.h"

namespace {

using Segment = std::array<uint32_t, 2>;

// The segments a draw of count vertices from first shows.
std::vector<Segment> Segments(uint32_t first, uint32_t count, bool strip)
{
    std::vector<Segment> out;
    // Writing the bound as i + 1 keeps counts of 0 and 1 empty without a subtraction that could
    // wrap below zero. Five vertices give four strip segments, or two separate lines with the
    // fifth vertex left over.
    if (strip)
        for (uint32_t i = first; i + 1 < first + count; ++i)
            out.push_back({i, i + 1});
    else
        for (uint32_t i = first; i + 1 < first + count; i += 2)
            out.push_back({i, i + 1});
    return out;
}

std::vector<Segment> Segments(const std::vector<DrawBatches::Call>& calls, bool strip)
{
    std::vector<Segment> out;
    for (const DrawBatches::Call& c : calls) {
        const std::vector<Segment> part = Segments(c.first, c.count, strip);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

} // namespace

TEST(DrawBatchesTest, PiecesDrawEverySegmentOnceAndStayWithinTheBatch)
{
    struct Case {
        uint32_t batch, first, count;
        bool strip;
        size_t calls;
    };
    // Strip pieces share a vertex, so a full batch of 8 adds 7 segments: 1000 vertices have 999
    // segments, which take 143 calls. Separate lines need whole pairs, so a batch of 7 holds 6
    // vertices and 14 vertices take 3 calls.
    const Case cases[] =
        {
            {8, 0, 0, true, 0},        {8, 5, 1, true, 1},  {8, 5, 2, true, 1},   {8, 3, 8, true, 1},
            {8, 3, 9, true, 2},        {8, 3, 15, true, 2}, {8, 3, 16, true, 3},  {8, 100, 1000, true, 143},
            {2, 0, 5, true, 4},        {8, 4, 8, false, 1}, {8, 4, 10, false, 2}, {7, 0, 14, false, 3},
            {8, 10, 1000, false, 125}, {8, 0, 9, false, 2}, // a stray last vertex draws nothing either way
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "batch " << c.batch << " first " << c.first << " count " << c.count
                                        << (c.strip ? " strip" : " lines"));
        DrawBatches batches(c.batch);
        const std::vector<DrawBatches::Call> calls = batches.Split(c.first, c.count, c.strip, false);
        EXPECT_EQ(calls.size(), c.calls);
        EXPECT_EQ(Segments(calls, c.strip), Segments(c.first, c.count, c.strip));
        for (const DrawBatches::Call& call : calls) {
            EXPECT_LE(call.count, c.batch);
            if (!c.strip) {
                EXPECT_TRUE(call.count % 2 == 0 || &call == &calls.back()) << "separate lines are cut between pairs";
            }
        }
        if (!calls.empty()) {
            EXPECT_EQ(calls.back().first + calls.back().count, c.first + c.count) << "the last vertex is drawn";
        }
    }
}

TEST(DrawBatchesTest, ADashedStripStaysWholeSoItsPatternRunsOn)
{
    DrawBatches batches(8);
    const auto& dashed = batches.Split(10, 100, true, true);
    ASSERT_EQ(dashed.size(), 1u);
    EXPECT_EQ(dashed[0].first, 10u);
    EXPECT_EQ(dashed[0].count, 100u);
    EXPECT_TRUE(dashed[0].flushAfter);
    // Dashed separate lines restart their pattern at every segment anyway.
    EXPECT_EQ(batches.Split(0, 100, false, true).size(), 13u);
}

TEST(DrawBatchesTest, AFlushFollowsEachBatchOfVerticesAcrossDraws)
{
    DrawBatches batches(100);
    // Small draws collect until a batch is sent.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(batches.Split(0, 30, false, false)[0].flushAfter) << i;
    EXPECT_TRUE(batches.Split(0, 30, false, false)[0].flushAfter) << "120 vertices since the last flush";
    EXPECT_FALSE(batches.Split(0, 30, false, false)[0].flushAfter) << "the count starts again after a flush";

    // A long strip: a flush after every full piece, none after the short tail.
    batches.Reset();
    const auto& calls = batches.Split(0, 250, true, false);
    // Pieces overlap by one vertex: 100 from 0, 100 from 99, then 52 from 198.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[0].flushAfter);
    EXPECT_TRUE(calls[1].flushAfter);
    EXPECT_FALSE(calls[2].flushAfter);

    // A new frame owes nothing to the last one.
    batches.Reset();
    // Two draws of 60 would pass 100 together; the Reset between them keeps both below it.
    EXPECT_FALSE(batches.Split(0, 60, false, false)[0].flushAfter);
    batches.Reset();
    EXPECT_FALSE(batches.Split(0, 60, false, false)[0].flushAfter);
}

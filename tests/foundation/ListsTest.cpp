/*
 * Checks the intrusive linked list, the ring buffer used as a delay line, and the moving average
 * with its running sum. List nodes are objects owned by the tests, which the list merely links.
 * The ring buffer returns the value that leaves its window on each Add, and the average is checked
 * for losing nothing to integer division.
 */
#include "foundation/LinkedList.h"
#include "foundation/LinkedNode.h"
#include "foundation/MovingAvg.h"
#include "foundation/RingBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Item : public LinkedNode {
public:
    explicit Item(int v) : value(v) {}
    // Counts calls instead of freeing anything, because the items live on the stack.
    void Release() override { ++released; }
    int value;
    int released = 0;
};

// The cast holds only because the tests put nothing but Item objects into their lists.
std::vector<int> Values(const LinkedList& list)
{
    std::vector<int> out;
    for (LinkedNode* n = list.First(); n; n = n->Next())
        out.push_back(static_cast<Item*>(n)->value);
    return out;
}

TEST(LinkedListTest, OrderRemoveAndEmptyCases)
{
    LinkedList list;
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.RemoveFirst(), nullptr);
    Item a(1), b(2), c(3);
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&c);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(c.Next(), nullptr);
    b.Remove();
    EXPECT_FALSE(b.IsLinked());
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    b.AddBefore(&c);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.RemoveFirst(), &a);
    EXPECT_FALSE(a.IsLinked());
    EXPECT_EQ(Values(list), (std::vector<int>{2, 3}));
    // The items are destroyed before the list, which was declared first, so the test empties the
    // list by hand.
    b.Remove();
    c.Remove();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(LinkedListTest, DestroyingListReleasesAndUnlinksNodes)
{
    Item a(1), b(2);
    {
        LinkedList list;
        list.AddTail(&a);
        list.AddTail(&b);
    }
    for (Item* i : {&a, &b}) {
        EXPECT_EQ(i->released, 1);
        EXPECT_FALSE(i->IsLinked());
        EXPECT_EQ(i->prev, nullptr);
    }
    // A copied node is a new, unlinked node.
    LinkedList list;
    // A node let go by a destroyed list can join another one.
    list.AddTail(&a);
    Item copy = a;
    EXPECT_FALSE(copy.IsLinked());
    a.Remove();
}

TEST(LinkedListDeathTest, BrokenInvariantsEndTheProgram)
{
    // The block runs in a child process, so the abort does not end the test run; the text must
    // appear in its error output.
    EXPECT_DEATH(
        {
            LinkedList list;
            Item a(1);
            list.AddTail(&a);
            list.AddTail(&a);
        },
        "AddBefore: node already linked");
    EXPECT_DEATH(
        {
            Item a(1);
            a.Remove();
        },
        "Remove: node is not linked");
}

TEST(RingBufferTest, CapacityRuleAndDelay)
{
    // The cases fit the smallest power of two above the window, but at least 256. A window of 256
    // therefore already needs 512.
    struct {
        int window;
        int capacity;
    } cases[] = {{1, 256}, {26, 256}, {255, 256}, {256, 512}, {600, 1024}};
    for (auto c : cases)
        EXPECT_EQ(RingBuffer(c.window, false).GetCapacity(), c.capacity) << c.window;

    RingBuffer r(3, false);
    std::vector<int> out;
    for (int s : {5, 6, 7, 8, 9})
        out.push_back(r.Add(s));
    // With a window of 3, Add returns the value given three calls earlier: 8 pushes out 5, and 9
    // pushes out 6. Until then the cleared zeros come out.
    EXPECT_EQ(out, (std::vector<int>{0, 0, 0, 5, 6}));
    EXPECT_EQ(r.Back(1), 9);
    EXPECT_EQ(r.Back(2), 8);

    // Wrap-around past the capacity keeps the delay exact.
    RingBuffer w(255, false);
    for (int i = 1; i <= 1000; ++i) {
        const int dropped = w.Add(i);
        ASSERT_EQ(dropped, i > 255 ? i - 255 : 0) << i;
    }
}

TEST(RingBufferTest, SettleRules)
{
    RingBuffer one(1, false);
    EXPECT_TRUE(one.IsSettled()); // after Clear
    one.Add(4);
    EXPECT_FALSE(one.IsSettled());
    one.Add(4);
    EXPECT_TRUE(one.IsSettled());

    RingBuffer change(3, false);
    change.Fill(7); // first 7 differs from the cleared 0, then three equal
    EXPECT_TRUE(change.IsSettled());
    EXPECT_EQ(change.Back(3), 7);
    change.Add(7);
    EXPECT_TRUE(change.IsSettled());
    // The first 8 breaks the run of equal values; three repeats must follow it, so it takes a
    // fourth 8 to settle.
    change.Add(8);
    change.Add(8);
    change.Add(8);
    EXPECT_FALSE(change.IsSettled());
    change.Add(8);
    EXPECT_TRUE(change.IsSettled());

    RingBuffer zero(2, true);
    zero.Add(3);
    zero.Add(3);
    zero.Add(3);
    EXPECT_FALSE(zero.IsSettled()); // equal, but not zero
    zero.Fill(5);                   // would never settle: fills the window once and returns
    EXPECT_EQ(zero.Back(1), 5);
    zero.Fill(0);
    EXPECT_TRUE(zero.IsSettled());
}

TEST(RingBufferTest, SetLengthKeepsOrGrowsStorage)
{
    RingBuffer r(10, false);
    r.Add(3);
    r.SetLength(200);
    EXPECT_EQ(r.GetCapacity(), 256);
    EXPECT_EQ(r.Back(1), 0); // cleared
    r.SetLength(300);
    EXPECT_EQ(r.GetCapacity(), 512);
    EXPECT_EQ(r.GetLength(), 300);

    MovingAvg m(4, false);
    m.Add(8);
    // The length is unchanged, yet the contents go. With the old 8 still in the sum the next
    // result would be 12 / 4 = 3, not 1.
    m.SetLength(4); // virtual Clear also drops the sum
    EXPECT_EQ(m.GetSum(), 0);
    EXPECT_EQ(m.Add(4), 1);
}

struct AvgCase {
    // Becomes part of the test name, so it must be unique and limited to letters and digits.
    const char* name;
    int window;
    std::vector<int> input;
    std::vector<int> output;
};

class MovingAvgTest : public ::testing::TestWithParam<AvgCase> {};

TEST_P(MovingAvgTest, CarriesRemainder)
{
    const AvgCase& c = GetParam();
    MovingAvg m(c.window, false);
    m.Fill(0);
    std::vector<int> out;
    for (int s : c.input)
        out.push_back(m.Add(s));
    EXPECT_EQ(out, c.output);
}

// Impulse traced: the sum stays 10 for four calls. 10 / 4 gives 2, remainder 2; 10 + 2 gives 3,
// remainder 0; then the same again, 10 in total. The negative case mirrors this because division
// truncates toward zero.
INSTANTIATE_TEST_SUITE_P(Cases, MovingAvgTest,
                         ::testing::Values(AvgCase{"Impulse", 4, {10, 0, 0, 0, 0}, {2, 3, 2, 3, 0}},
                                           AvgCase{"Ones", 4, {1, 1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 1, 1, 1}},
                                           AvgCase{"Negative", 4, {-10, 0, 0, 0, 0}, {-2, -3, -2, -3, 0}},
                                           AvgCase{"WindowOne", 1, {3, -4, 5}, {3, -4, 5}}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(MovingAvgTest, ImpulseTotalIsKeptAndFillSetsSum)
{
    MovingAvg m(7, false);
    int total = 0;
    total += m.Add(100);
    // Twenty zeros outlast the window of 7, so the 100 has left the sum and all of it has been
    // given out.
    for (int i = 0; i < 20; ++i)
        total += m.Add(0);
    EXPECT_EQ(total, 100);
    EXPECT_EQ(m.GetRemainder(), 0);

    MovingAvg f(5, false);
    f.Fill(3);
    EXPECT_EQ(f.GetSum(), 15);
    EXPECT_EQ(f.Add(3), 3);
}

} // namespace

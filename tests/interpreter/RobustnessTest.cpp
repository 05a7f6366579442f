#include "AllocationCounter.h"
#include "parameters/SettingsStore.h"

#include "foundation/CallBackHook.h"
#include "foundation/Error_t.h"
#include "interpreter/Condition.h"
#include "interpreter/ConditionTerm.h"
#include "interpreter/FileParser.h"
#include "interpreter/MotionLimits.h"
#include "interpreter/TextControl.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include <gtest/gtest.h>

#include "support/ReaderTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Breaks every load at its first progress report, as an operator's break does.
class BreakingHook : public CallBackHook {
public:
    int CheckBreak(int) override
    {
        ++calls;
        throw Error_t(-1001);
    }
    int calls = 0;
};

std::string WriteTempFile(const std::string& name, const std::string& content)
{
    const auto path = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

// (#1=5 | (#1=5 | ... )) with `depth` operands pending at the innermost term.
Condition Nested(int depth, bool viaComparisons)
{
    Condition c;
    for (int i = 0; i < depth; ++i) {
        if (viaComparisons)
            c.AddComparison(1, i == depth - 1 ? 5.0 : 4.0, ConditionTerm::Equal);
        else
            c.AddSignalTerm(ConditionTerm::Input, i, i == depth - 1 ? 0 : 1); // only the last holds without signals
    }
    for (int i = 1; i < depth; ++i)
        c.AddOperator(ConditionTerm::Or);
    return c;
}

TEST(ConditionEvaluation, RunsWithoutHeapAllocationUpToTheDeepestAcceptedCondition)
{
    Parameters view;
    view.SetVar(1, 5.0);
    for (bool comparisons : {false, true}) {
        for (int depth : {1, 2, Condition::MaxPending}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << (comparisons ? " comparisons" : " signals"));
            const Condition c = Nested(depth, comparisons);
            ASSERT_EQ(c.GetMaxDepth(), depth);
            bool result = false;
            const int64_t before = AllocationCount();
            for (int pass = 0; pass < 100; ++pass)
                result = c.Evaluate(view, "test", 0.001, nullptr);
            EXPECT_EQ(AllocationCount() - before, 0);
            EXPECT_TRUE(result);
        }
    }
}

TEST(ConditionEvaluation, DeeperHandBuiltConditionsAndStrayOperatorsStayExact)
{
    Parameters view;
    struct Case {
        int pending;   // operands left unreduced
        int trueIndex; // which one holds; -1 none
        int strayOps;  // operators applied once the stack is empty or nearly so
        bool expected;
    };
    for (const Case& k : {Case{Condition::MaxPending + 8, Condition::MaxPending + 7, 0, true},
                          Case{Condition::MaxPending + 8, 0, 0, true}, Case{Condition::MaxPending + 8, -1, 0, false},
                          Case{Condition::MaxPending, Condition::MaxPending - 1, 0, true}, Case{0, -1, 3, false}}) {
        SCOPED_TRACE(testing::Message() << "pending " << k.pending << " true " << k.trueIndex);
        Condition c;
        // Every operand is left pending; the result is whether any of them is set.
        for (int i = 0; i < k.pending; ++i)
            c.AddSignalTerm(ConditionTerm::Input, i, i == k.trueIndex ? 0 : 1);
        for (int i = 0; i < k.strayOps; ++i)
            c.AddOperator(i % 2 == 0 ? ConditionTerm::And : ConditionTerm::Not);
        EXPECT_EQ(c.Evaluate(view, "test", 0.001, nullptr), k.expected);
    }
    // NOT on an empty stack yields true and must have room to be stored.
    Condition notOnly;
    notOnly.AddOperator(ConditionTerm::Not);
    EXPECT_TRUE(notOnly.Evaluate(view, "test", 0.001, nullptr));
}

TEST(FileParserLoad, BrokenLoadLeavesTheReaderOnTheEmptyText)
{
    const std::string first = WriteTempFile("dz-first.nc", "G1 X1 Y2\nG1 X3 Y4\n");
    const std::string second = WriteTempFile("dz-second.nc", "G0 Z5\nG0 Z6\n");
    PlainReader reader;
    reader.NewMainFile(first);
    ASSERT_TRUE(reader.NextLine());
    ASSERT_EQ(reader.GetLineNumber(), 2);
    EXPECT_EQ(reader.NextChar(), '1'); // mid-line: the reader points into the text

    BreakingHook hook;
    reader.GetText()->SetProgressHook(&hook);
    try {
        reader.NewMainFile(second);
        FAIL() << "the break did not reach the caller";
    } catch (const Error_t& e) {
        EXPECT_EQ(e.GetCode(), -1001);
    }
    EXPECT_GE(hook.calls, 1);
    // Nothing of the cleared text is reachable any more.
    EXPECT_EQ(reader.GetLineNumber(), 0);
    EXPECT_TRUE(reader.AtEndOfLine());
    EXPECT_EQ(reader.CurrChar(), '\0');
    EXPECT_FALSE(reader.NextLine());

    // The reader stays usable: a later load without the break works.
    reader.GetText()->SetProgressHook(nullptr);
    reader.NewMainFile(second);
    EXPECT_EQ(reader.GetLineNumber(), 1);
    EXPECT_EQ(reader.CurrChar(), 'G');
    std::remove(first.c_str());
    std::remove(second.c_str());
}

// The parameter folder for headless runs must take arcs whose centre carries
// the rounding of decimal coordinates, and still refuse a wrong centre.
TEST(NcsimParameters, ArcToleranceAcceptsRoundingAndRefusesWrongCentres)
{
    ParaFile file;
    ASSERT_TRUE(file.Open(std::string(DZ_NCSIM_PARAMS) + "/ParameterTable.txt"));
    GeneralSettings loaded;
    loaded.Load(file, false);
    TheSettingsStore().PublishGeneralSettings(loaded);
    struct ArcCase {
        const char* what;
        double sx, sy, cx, cy, ex, ey;
        bool ok;
    };
    const ArcCase cases[] = {
        // Start 0.1+0.2 from the centre, end 0.3 from it: equal radii on paper.
        {"decimal rounding", 0.0, 0.0, 0.1 + 0.2, 0.0, 0.6, 0.0, true},
        {"quarter arc off by 1e-12", 10.0, 0.0, 0.0, 1e-12, 0.0, 10.0, true},
        {"centre 0.5 mm off", 10.0, 0.0, 0.0, 0.5, 0.0, 10.0, false},
        {"end point 0.1 mm off the circle", 0.0, 0.0, 5.0, 0.0, 10.1, 0.0, false},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.what);
        double cx = c.cx, cy = c.cy;
        EXPECT_EQ(CheckRadiusOk(c.sx, c.sy, cx, cy, c.ex, c.ey), c.ok);
    }
    EXPECT_GT(TheGeneralSettings()->CenterTolerance, 0.0);
}

} // namespace

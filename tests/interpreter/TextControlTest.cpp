#include "MemoryFileSource.h"

#include "interpreter/StreamedText.h"
#include "interpreter/TextControl.h"
#include "interpreter/TextFileSource.h"
#include "interpreter/TextIndex.h"
#include "support/ReadersAtWork.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> LinesOf(const TextControl& text, int first)
{
    std::vector<std::string> lines;
    int a = 0, b = 0;
    if (!text.GetFileRange(first, a, b))
        return lines;
    for (int n = a; n <= b; ++n)
        lines.push_back(text.GetLine(n).value_or("(none)"));
    return lines;
}

struct SplitCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
};

class LineSplitting : public ::testing::TestWithParam<SplitCase> {};

void CheckSplitting(const SplitCase& c, bool inPlace);

// Each case is loaded after a two-line file, so the running numbers of the
// second file are checked as well: its head entry follows the first file's end entry.
TEST_P(LineSplitting, SplitsLinesAndNumbersThemAfterAnEarlierFile)
{
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "read in place" : "held in memory");
        CheckSplitting(GetParam(), inPlace);
    }
}

void CheckSplitting(const SplitCase& c, bool inPlace)
{
    MemoryFileSource files;
    files.inPlace = inPlace;
    files.Add("first.nc", "G0\nG1");
    files.Add("second.nc", c.content);
    TextControl text;
    text.SetStreamFrom(inPlace ? 0 : TextControl::MaxFileSize);

    ASSERT_EQ(text.LoadFile("first.nc", files), 1);
    const int second = text.LoadFile("second.nc", files);
    ASSERT_EQ(second, 5); // 2 lines, end entry, head entry
    EXPECT_EQ(text.GetStatus(), TextControl::StatusOk);

    int first = 0, last = 0;
    const bool hasLines = text.GetFileRange(second, first, last);
    EXPECT_EQ(hasLines, !c.lines.empty());
    if (hasLines) {
        EXPECT_EQ(first, 5);
        EXPECT_EQ(last, 5 + static_cast<int>(c.lines.size()) - 1);
    }
    std::vector<std::string> got;
    for (int n = second; text.GetLine(n) != std::nullopt; ++n)
        got.push_back(*text.GetLine(n));
    EXPECT_EQ(got, c.lines);
    // Every file ends with an empty entry; the line counter covers it.
    EXPECT_EQ(text.GetLineCounter(), second + static_cast<int>(c.lines.size()) + 1);
    EXPECT_EQ(LinesOf(text, 1), (std::vector<std::string>{"G0", "G1"}));
}

INSTANTIATE_TEST_SUITE_P(Table, LineSplitting,
                         ::testing::Values(SplitCase{"CrLf", "A\r\nB", {"A", "B"}},
                                           SplitCase{"LfCr", "A\n\rB", {"A", "", "B"}},
                                           SplitCase{"Cr", "A\rB\r", {"A", "B"}}, SplitCase{"Lf", "A\nB\n", {"A", "B"}},
                                           SplitCase{"CrLfOnlyOnce", "A\r\n", {"A"}},
                                           SplitCase{"EmptyLines", "A\n\n\nB", {"A", "", "", "B"}},
                                           SplitCase{"CrCrLf", "A\r\r\nB", {"A", "", "B"}},
                                           SplitCase{"NoFinalLineEnd", "G1 X1\nG1 X2", {"G1 X1", "G1 X2"}},
                                           SplitCase{"OnlyLineEnd", "\n", {""}}, SplitCase{"EmptyFile", "", {}},
                                           SplitCase{"HighBytesKept", "X\xC3\xA4\n", {"X\xC3\xA4"}}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Lines are split several bytes at a time: every line length, every place of a
// line end within those bytes, and controls, tabs and high bytes that are no
// line end but look alike at first sight.
TEST(TextControl, SplitsLinesWhereverTheirEndsFallAmongControlsAndHighBytes)
{
    const std::string pool = "G1\tX\x01 \x0B\xC3\xA4.5\x0C\x0E-\x8A\x8D";
    const char* const ends[] = {"\n", "\r\n", "\r"};
    std::string content;
    std::vector<std::string> expected;
    int previousEnd = 0;
    for (int i = 0; i < 600; ++i) {
        const int end = i % 3;
        size_t length = static_cast<size_t>(i % 21);
        if (length == 0 && end == 0 && previousEnd == 2)
            length = 1; // a CR, nothing and an LF would be one CR LF
        std::string line;
        for (size_t k = 0; k < length; ++k)
            line += pool[(static_cast<size_t>(i) + k) % pool.size()];
        expected.push_back(line);
        content += line + ends[end];
        previousEnd = end;
    }
    content += "M30"; // and a last line without an end
    expected.emplace_back("M30");
    for (const bool inPlace : {false, true}) {
        MemoryFileSource files;
        files.inPlace = inPlace;
        files.Add("mixed.nc", content);
        TextControl text;
        text.SetStreamFrom(inPlace ? 0 : TextControl::MaxFileSize);
        ASSERT_EQ(text.LoadFile("mixed.nc", files), 1);
        EXPECT_EQ(LinesOf(text, 1), expected) << inPlace;
    }
}

// Lines of a text read in place come a chunk at a time: a large file must
// read the same as one held whole, line by line, stepping and jumping, with
// line ends on either side of every chunk border and a line longer than a chunk.
TEST(TextControl, ReadInPlaceGivesWhatAWholeCopyGives)
{
    constexpr int64_t Chunk = StreamedText::ChunkBytes;
    std::string content;
    auto fillTo = [&](int64_t size, int seed) {
        for (int i = seed; static_cast<int64_t>(content.size()) + 20 < size; ++i)
            content += "G1 X" + std::to_string(i % 997) + (i % 5 == 0 ? "\r\n" : "\n");
        content.append(static_cast<size_t>(size - static_cast<int64_t>(content.size())), 'Y');
    };
    fillTo(Chunk - 1, 0);
    content += "\r\n"; // a CR LF across the first border
    fillTo(2 * Chunk - 1, 1);
    content += "\n"; // an LF just before the second
    fillTo(3 * Chunk - 1, 2);
    content += "\r"; // a lone CR before the third, then an empty line
    content += "\rG0";
    content += std::string(static_cast<size_t>(2 * Chunk + 7), 'Z') + "\r\n"; // longer than any chunk
    fillTo(6 * Chunk, 3);
    content += "\r\n\n"; // ends after an empty line
    std::vector<std::string> got[2];
    int longest[2] = {};
    std::vector<std::string> stepped[2], jumped[2];
    for (const int inPlace : {0, 1}) {
        MemoryFileSource files;
        files.inPlace = inPlace != 0;
        files.Add("a.nc", "A\n");
        files.Add("big.nc", content);
        files.Add("b.nc", "B\n");
        TextControl text;
        text.SetStreamFrom(inPlace != 0 ? Chunk : TextControl::MaxFileSize);
        ASSERT_EQ(text.LoadFile("a.nc", files), 1);
        ASSERT_EQ(text.LoadFile("big.nc", files), 4);
        got[inPlace] = LinesOf(text, 4);
        longest[inPlace] = text.GetMaxLineLength();
        const int after = text.LoadFile("b.nc", files);
        ASSERT_EQ(after, 4 + static_cast<int>(got[inPlace].size()) + 2);
        EXPECT_EQ(text.GetLine(after), "B");
        text.GotoLine(4);
        do
            stepped[inPlace].emplace_back(text.GetCurrentText());
        while (text.NextLine() != 0);
        EXPECT_EQ(text.GetStatus(), TextControl::StatusEndOfFile);
        // Back and forth across blocks, to their first lines, and to the file's last.
        const int last = 4 + static_cast<int>(got[inPlace].size()) - 1;
        for (int n : {last, 4, 4 + 63, 4 + 64, 4 + 65, 4 + 1000, 4 + 999, 4 + 3000, 4 + 128, last - 1, last}) {
            text.GotoLine(n);
            jumped[inPlace].emplace_back(text.GetCurrentText() != nullptr ? text.GetCurrentText() : "(none)");
        }
        EXPECT_FALSE(text.HasChanged());
    }
    ASSERT_GT(got[0].size(), 3000u);
    EXPECT_EQ(got[1], got[0]);
    EXPECT_EQ(stepped[1], got[0]);
    EXPECT_EQ(stepped[0], got[0]);
    EXPECT_EQ(jumped[1], jumped[0]);
    EXPECT_EQ(longest[1], longest[0]);
    EXPECT_EQ(longest[0], 2 * Chunk + 9);
}

// A search of the whole text finds a mark in any line, also one across the
// border of two chunks of a file read in place, and finds nothing in a file
// changed since it was loaded.
TEST(TextControl, FindsATextInAnyLineAsTakingTheLinesWould)
{
    constexpr int64_t Chunk = StreamedText::ChunkBytes;
    const std::string mark = "IMF_PBL_V1.0";
    auto program = [&](int64_t at) {
        std::string content;
        for (int i = 0; static_cast<int64_t>(content.size()) < 3 * Chunk; ++i)
            content += "G1 X" + std::to_string(i % 997) + "\n";
        if (at >= 0)
            content.replace(static_cast<size_t>(at), mark.size(), mark);
        return content;
    };
    // Where the mark starts: across the first and second border, the first
    // and last byte of the file, none at all.
    const int64_t size = static_cast<int64_t>(program(-1).size());
    for (const int64_t at : {Chunk - 5, 2 * Chunk - 11, int64_t{0}, size - 12, int64_t{-1}}) {
        for (const bool inPlace : {false, true}) {
            const std::string content = program(at);
            MemoryFileSource files;
            files.inPlace = inPlace;
            files.Add("a.nc", "A\n");
            files.Add("big.nc", content);
            TextControl text;
            text.SetStreamFrom(inPlace ? Chunk : TextControl::MaxFileSize);
            ASSERT_EQ(text.LoadFile("a.nc", files), 1);
            ASSERT_EQ(text.LoadFile("big.nc", files), 4);
            bool inALine = false;
            for (const std::string& line : LinesOf(text, 4))
                inALine = inALine || line.find(mark) != std::string::npos;
            EXPECT_EQ(inALine, at >= 0) << at;
            EXPECT_EQ(text.Contains(mark), at >= 0) << at << " in place " << inPlace;
            EXPECT_FALSE(text.Contains("G1 X998"));
            if (inPlace && at >= 0) {
                // Changed after the load: nothing is taken from the new version.
                files.files["big.nc"].content[static_cast<size_t>(at)] = 'X';
                EXPECT_FALSE(text.Contains(mark.substr(1)));
                EXPECT_EQ(text.GetLine(4), std::nullopt);
            }
        }
    }
}

// A large file is read by several threads, each a part of it: the lines
// are those of a whole copy, also where a line end falls on the border of
// two parts (a CR LF split over them, a lone CR, an LF first in a part).
TEST(TextControl, ReadInPartsGivesWhatAWholeCopyGives)
{
    constexpr int64_t Chunk = StreamedText::ChunkBytes;
    // Four parts of 64 chunks each.
    constexpr int64_t Part = 64 * Chunk;
    std::string content;
    auto fillTo = [&](int64_t size, int seed) {
        for (int i = seed; static_cast<int64_t>(content.size()) + 20 < size; ++i)
            content += "G1 X" + std::to_string(i % 997) + (i % 7 == 0 ? "\r\n" : "\n");
        content.append(static_cast<size_t>(size - static_cast<int64_t>(content.size())), 'Y');
    };
    fillTo(Part - 1, 0);
    content += "\r\n"; // across the first border
    fillTo(2 * Part - 1, 1);
    content += "\r\r"; // a lone CR last in a part, another first in the next
    fillTo(3 * Part, 2);
    content += "\nG0 X1"; // an LF first in the last part
    fillTo(4 * Part - 3, 3);
    content += "\r\n"; // the file ends with a line of its own after that
    content += "Z";
    std::vector<std::string> lines[2];
    std::vector<std::string> jumped[2];
    int longest[2] = {};
    for (const int inPlace : {0, 1}) {
        MemoryFileSource files;
        files.inPlace = inPlace != 0;
        files.Add("big.nc", content);
        TextControl text;
        text.SetStreamFrom(inPlace != 0 ? Chunk : TextControl::MaxFileSize);
        text.SetIndexThreads(4); // whatever processors this machine has
        ASSERT_EQ(text.LoadFile("big.nc", files), 1);
        lines[inPlace] = LinesOf(text, 1);
        longest[inPlace] = text.GetMaxLineLength();
        text.GotoLine(1);
        std::vector<std::string> stepped;
        do
            stepped.emplace_back(text.GetCurrentText());
        while (text.NextLine() != 0);
        EXPECT_EQ(stepped, lines[inPlace]);
        // Backwards, so that each jump starts from the nearest line kept
        // while loading, in every part and across their borders.
        for (int n = static_cast<int>(lines[inPlace].size()); n >= 1; n -= 997) {
            text.GotoLine(n);
            jumped[inPlace].emplace_back(text.GetCurrentText() != nullptr ? text.GetCurrentText() : "(none)");
        }
    }
    ASSERT_GT(lines[0].size(), 500000u);
    EXPECT_EQ(lines[1].size(), lines[0].size());
    EXPECT_TRUE(lines[1] == lines[0]);
    EXPECT_EQ(lines[0].back(), "Z");
    EXPECT_TRUE(jumped[1] == jumped[0]);
    EXPECT_EQ(longest[1], longest[0]);
}

// A process allowed fewer processors than the index has threads reads a
// file in place in as many parts as it has processors: more would only take
// turns on them.
TEST(TextControl, IndexThreadsFollowTheProcessorsTheThreadMayUse)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(TextControl::IndexThreadsHere(), std::min(CPU_COUNT(&all), TextControl::IndexThreads));
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    int onOne = -1;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0)
            onOne = TextControl::IndexThreadsHere();
    }).join();
    EXPECT_EQ(onOne, 1);
}

// A file that changed while it was read for loading (its system stamp
// differs afterwards) is refused: its lines could mix two versions.
TEST(TextControl, AFileChangedWhileItIsLoadedIsRefused)
{
    MemoryFileSource files;
    files.inPlace = true;
    std::string content;
    while (content.size() < static_cast<size_t>(TextControl::ProgressStep * 3))
        content += "G1 X1 Y2\n";
    files.Add("big.nc", content);
    int looks = 0;
    files.stamp = [&looks] { return std::to_string(looks++); };
    TextControl text;
    text.SetStreamFrom(0);
    EXPECT_EQ(text.LoadFile("big.nc", files), 0);
    EXPECT_EQ(text.GetStatus(), TextControl::StatusChanged);
    EXPECT_EQ(text.FindLoadedFile("big.nc"), 0);
    EXPECT_EQ(text.GetEntryCount(), 0);
    // Unchanged, it loads.
    files.stamp = nullptr;
    EXPECT_EQ(text.LoadFile("big.nc", files), 1);
    EXPECT_EQ(text.GetLine(3), "G1 X1 Y2");
}

TEST(TextControl, EmptyFileHasHeadAndEndEntryNextToEachOther)
{
    MemoryFileSource files;
    files.Add("empty.nc", "");
    files.Add("next.nc", "N1");
    TextControl text;
    EXPECT_EQ(text.LoadFile("empty.nc", files), 1);
    EXPECT_EQ(text.GetLineCounter(), 2); // head 0, end 1
    EXPECT_EQ(text.LoadFile("next.nc", files), 3);
    int first = 0, last = 0;
    EXPECT_FALSE(text.GetFileRange(1, first, last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 0);
}

TEST(TextControl, KeepsLongestLineAcrossFilesUntilCleared)
{
    MemoryFileSource files;
    files.Add("a.nc", "12345\r\n123");
    files.Add("b.nc", "1234567\n");
    TextControl text;
    text.LoadFile("a.nc", files);
    EXPECT_EQ(text.GetMaxLineLength(), 5);
    text.LoadFile("b.nc", files);
    EXPECT_EQ(text.GetMaxLineLength(), 7);
    text.Clear();
    EXPECT_EQ(text.GetMaxLineLength(), 0);
    EXPECT_EQ(text.GetLineCounter(), 0);
    EXPECT_EQ(text.FindLoadedFile("a.nc"), 0);
}

TEST(TextControl, FindsLoadedFilesByFullNameOrByBaseName)
{
    MemoryFileSource files;
    files.Add("/macros/M6.txt", "M6\n");
    files.Add("prog.nc", "G0\n");
    TextControl text;
    ASSERT_EQ(text.LoadFile("prog.nc", files), 1);
    ASSERT_EQ(text.LoadFile("/macros/M6.txt", files), 4);
    const int opens = files.opens;

    // A second load of either name reads nothing.
    EXPECT_EQ(text.LoadFile("/macros/M6.txt", files), 4);
    EXPECT_EQ(text.LoadFile("M6.txt", files), 4);
    EXPECT_EQ(files.opens, opens);

    EXPECT_EQ(text.FindLoadedFile("M6.txt"), 4);
    EXPECT_EQ(text.FindLoadedFile("other/M6.txt"), 0); // a name with a folder must match exactly
    EXPECT_EQ(text.FindLoadedFile("m6.txt"), 0);
    EXPECT_EQ(text.FindLoadedFile("prog.nc"), 1);
}

TEST(TextControl, StepsAndJumpsWithinOneFileOnly)
{
    MemoryFileSource files;
    files.Add("a.nc", "A1\nA2");
    files.Add("b.nc", "B1");
    TextControl text;
    text.LoadFile("a.nc", files);
    text.LoadFile("b.nc", files); // lines 5..5

    text.GotoLine(1);
    EXPECT_STREQ(text.GetCurrentText(), "A1");
    EXPECT_EQ(text.NextLine(), 2);
    EXPECT_STREQ(text.GetCurrentText(), "A2");
    EXPECT_EQ(text.NextLine(), 0); // end entry: no step into b.nc
    EXPECT_EQ(text.GetStatus(), TextControl::StatusEndOfFile);
    EXPECT_EQ(text.GetCurrentText(), nullptr);

    for (int bad : {0, 3, 4, 6, 7, -1}) {
        text.GotoLine(5);
        text.GotoLine(bad);
        EXPECT_EQ(text.GetCurrentLine(), 0) << bad;
        EXPECT_EQ(text.GetCurrentText(), nullptr) << bad;
    }
    text.GotoLine(5);
    EXPECT_STREQ(text.GetCurrentText(), "B1");
    EXPECT_EQ(text.GetLine(-3), std::nullopt);
    EXPECT_EQ(text.GetLine(100), std::nullopt);
}

TEST(TextControl, FailedLoadsReportTheirStatusAndLeaveNoFileBehind)
{
    MemoryFileSource files;
    files.Add("short.nc", "G0 X1\n", 100); // delivers fewer bytes than its length
    files.Add("huge.nc", "", TextControl::MaxFileSize + 1);
    files.Add("ok.nc", "G1\n");
    TextControl text;

    EXPECT_EQ(text.LoadFile("missing.nc", files), 0);
    EXPECT_EQ(text.GetStatus(), TextControl::StatusOpenFailed);
    EXPECT_EQ(text.LoadFile("huge.nc", files), 0);
    EXPECT_EQ(text.GetStatus(), TextControl::StatusTooLarge);
    EXPECT_EQ(text.LoadFile("short.nc", files), 0);
    EXPECT_EQ(text.GetStatus(), TextControl::StatusShortRead);

    // The failed file is not found again, so a later load does not run another file's lines.
    EXPECT_EQ(text.FindLoadedFile("short.nc"), 0);
    const int ok = text.LoadFile("ok.nc", files);
    ASSERT_GT(ok, 0);
    EXPECT_EQ(text.GetLine(ok), "G1");
    files.Add("short.nc", "G0 X1\n"); // now complete
    const int retry = text.LoadFile("short.nc", files);
    ASSERT_GT(retry, ok);
    EXPECT_EQ(text.GetLine(retry), "G0 X1");
}

TEST(TextControl, TheLargestFilePassesTheSizeTest)
{
    MemoryFileSource files;
    files.Add("max.nc", "G0", TextControl::MaxFileSize);
    TextControl text;
    EXPECT_EQ(text.LoadFile("max.nc", files), 0);
    // Refused later for the short read (or for memory), not for its size.
    EXPECT_NE(text.GetStatus(), TextControl::StatusTooLarge);
    EXPECT_NE(text.GetStatus(), TextControl::StatusOk);
}

TEST(TextControl, LoadsFromDisk)
{
    const std::string path = ::testing::TempDir() + "textcontrol_disk_" + std::to_string(::getpid()) + ".nc";
    {
        std::ofstream out(path, std::ios::binary);
        out << "%\r\nG0 X1\r\nM30";
    }
    TextControl text;
    EXPECT_EQ(text.LoadFile(path), 1);
    EXPECT_EQ(LinesOf(text, 1), (std::vector<std::string>{"%", "G0 X1", "M30"}));
    EXPECT_EQ(text.LoadFile(::testing::TempDir()), 0); // a folder is no program
    EXPECT_EQ(text.GetStatus(), TextControl::StatusOpenFailed);
    std::remove(path.c_str());
}

TEST(TextControl, MdiTextStartsAtLineOneAndKeepsAllBytes)
{
    TextControl text(std::string("G0 X1\nG1 X2"));
    EXPECT_EQ(text.GetCurrentLine(), 1);
    EXPECT_STREQ(text.GetCurrentText(), "G0 X1");
    EXPECT_EQ(LinesOf(text, 1), (std::vector<std::string>{"G0 X1", "G1 X2"}));
}

TEST(TextControl, WideMdiTextIsConvertedWhole)
{
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale";
    // Four characters become six bytes: the buffer must hold all of them and the terminator.
    TextControl text(std::wstring(L"(\u00e4\u00f6)"));
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(text.GetLine(1), "(\xC3\xA4\xC3\xB6)");
}

TEST(TextControl, SharedTextLivesUntilLastHolderLetsGo)
{
    auto* text = new TextControl(std::string("G0"));
    TextControl* nested = text;
    nested->Share();
    EXPECT_EQ(text->GetUseCount(), 2);
    TextControl::Abandon(nested);
    EXPECT_EQ(nested, nullptr);
    EXPECT_EQ(text->GetUseCount(), 1);
    EXPECT_EQ(text->GetLine(1), "G0");
    TextControl::Abandon(text);
    EXPECT_EQ(text, nullptr);
}

TEST(TextIndex, FindsEveryEntryAcrossItsGrowthPoints)
{
    TextIndex index;
    std::vector<char> marks(1000001);
    struct Step {
        int64_t count;
        int depth;
    };
    // Depth grows at the 101st, 10001st and 1000001st entry.
    const Step steps[] = {{100, 0}, {101, 1}, {10000, 1}, {10001, 2}, {1000000, 2}, {1000001, 3}};
    int64_t added = 0;
    for (const Step& s : steps) {
        for (; added < s.count; ++added)
            index.AddEntry(added % 7 == 3 ? nullptr : &marks[added]);
        EXPECT_EQ(index.GetDepth(), s.depth) << s.count;
    }
    for (int64_t k = 0; k < added; ++k)
        ASSERT_EQ(index.Find(k), k % 7 == 3 ? nullptr : &marks[k]) << k;
    EXPECT_EQ(index.Find(-1), nullptr);
    EXPECT_EQ(index.Find(added), nullptr);
    index.Clear();
    EXPECT_EQ(index.GetEntryCount(), 0);
    EXPECT_EQ(index.Find(0), nullptr);
    // A cleared index takes its pages afresh.
    for (int64_t k = 0; k < 20000; ++k)
        index.AddEntry(&marks[k]);
    EXPECT_EQ(index.GetDepth(), 2);
    for (int64_t k = 0; k < 20000; ++k)
        ASSERT_EQ(index.Find(k), &marks[k]) << k;
}

// A large file leaves a gap of numbers without pages; entries after it land
// under their own numbers, several levels up if need be.
TEST(TextIndex, EntriesAfterAGapAreFoundUnderTheirNumbers)
{
    std::vector<char> marks(8);
    TextIndex index;
    index.AddEntry(&marks[0]);
    index.StageGap(1234567);
    index.StageEntry(&marks[1]);
    index.StageEntry(&marks[2]);
    index.StageGap(37);
    index.StageEntry(&marks[3]);
    index.Commit();
    EXPECT_EQ(index.GetEntryCount(), 1234567 + 41);
    EXPECT_EQ(index.GetDepth(), 3);
    EXPECT_EQ(index.Find(0), &marks[0]);
    EXPECT_EQ(index.Find(1234568), &marks[1]);
    EXPECT_EQ(index.Find(1234569), &marks[2]);
    EXPECT_EQ(index.Find(1234570 + 37), &marks[3]);
    for (int64_t k : {1, 100, 1234567, 1234570, 1234570 + 36})
        EXPECT_EQ(index.Find(k), nullptr) << k;
}

// A file read in place that changes on disk after loading gives no line from
// then on, never one of the new version: a run stops instead of going on with
// a mix of both. A file replaced under its name is not read at all.
class ChangedOnDisk : public ::testing::TestWithParam<const char*> {};

TEST_P(ChangedOnDisk, GivesNoLineOfTheNewVersion)
{
    const std::string how = GetParam();
    const std::string path = ::testing::TempDir() + "textcontrol_changed_" + std::to_string(::getpid()) + ".nc";
    std::string original;
    for (int i = 0; i < 40000; ++i)
        original += "G1 X" + std::to_string(i) + "\n";
    std::ofstream(path, std::ios::binary) << original;
    TextControl text;
    text.SetStreamFrom(0);
    ASSERT_EQ(text.LoadFile(path), 1);
    text.GotoLine(1);
    ASSERT_STREQ(text.GetCurrentText(), "G1 X0");
    if (how == "rewritten") {
        std::string changed = original;
        std::replace(changed.begin(), changed.end(), 'X', 'Y');
        std::ofstream(path, std::ios::binary | std::ios::in) << changed;
    } else if (how == "cut short") {
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(original.size() / 2)), 0);
    } else {
        const std::string other = path + ".new";
        std::ofstream(other, std::ios::binary) << "G0 Y1\n";
        ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    }
    int read = 1;
    while (text.NextLine() != 0) {
        ASSERT_EQ(std::string(text.GetCurrentText()), "G1 X" + std::to_string(read)) << how;
        ++read;
    }
    if (how == "replaced") {
        EXPECT_EQ(read, 40000);
        EXPECT_EQ(text.GetStatus(), TextControl::StatusEndOfFile);
        EXPECT_FALSE(text.HasChanged());
        EXPECT_EQ(text.GetLine(40000), "G1 X39999");
    } else {
        EXPECT_LT(read, 40000) << how;
        EXPECT_EQ(text.GetStatus(), TextControl::StatusChanged) << how;
        EXPECT_TRUE(text.HasChanged());
        EXPECT_EQ(text.GetLine(40000), std::nullopt);
        text.GotoLine(2);
        EXPECT_EQ(text.GetStatus(), TextControl::StatusChanged);
        // Loaded again, the file reads as it is now.
        text.Clear();
        ASSERT_EQ(text.LoadFile(path), 1);
        EXPECT_FALSE(text.HasChanged());
        EXPECT_EQ(text.GetLine(1), how == "rewritten" ? "G1 Y0" : "G1 X0");
    }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(TextControl, ChangedOnDisk, ::testing::Values("rewritten", "cut short", "replaced"),
                         [](const auto& tc) {
                             std::string name = tc.param;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// The line list reads the index on the GUI thread while a run appends files.
TEST(TextIndex, ReaderSeesCompleteEntriesWhileAnotherThreadAppends)
{
    constexpr int64_t total = 300000;
    std::vector<char> marks(total);
    TextIndex index;
    std::atomic<int64_t> wrong{0};
    ReadersAtWork reader(1, [&](int) {
        const int64_t n = index.GetEntryCount();
        for (int64_t k : {int64_t{0}, n / 2, n - 1}) {
            if (k >= 0 && k < n && index.Find(k) != &marks[k])
                ++wrong;
        }
    });
    for (int64_t k = 0; k < total; ++k) {
        reader.Paced(k, 1000);
        index.AddEntry(&marks[k]);
    }
    reader.Stop();
    EXPECT_EQ(wrong.load(), 0);
}

// The line list reads the main program while the run appends subprogram files.
TEST(TextControl, LinesStayReadableWhileFilesAreAppended)
{
    MemoryFileSource files;
    files.Add("main.nc", "%\nG0 X1\n");
    std::string sub;
    for (int i = 0; i < 300; ++i)
        sub += "G1 X" + std::to_string(i) + "\n";
    for (int k = 0; k < 100; ++k)
        files.Add("sub" + std::to_string(k) + ".nc", sub);
    TextControl text;
    ASSERT_EQ(text.LoadFile("main.nc", files), 1);
    std::atomic<int> wrong{0};
    ReadersAtWork display(1, [&](int) {
        const auto line = text.GetLine(2);
        int first = 0, last = 0;
        if (line != "G0 X1" || !text.GetFileRange(2, first, last) || last != 2)
            ++wrong;
        (void)text.GetMaxLineLength();
    });
    for (int k = 0; k < 100; ++k) {
        display.AwaitEachRead();
        ASSERT_GT(text.LoadFile("sub" + std::to_string(k) + ".nc", files), 0);
    }
    display.Stop();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(text.GetLineCounter(), 4 + 100 * 302);
}

} // namespace

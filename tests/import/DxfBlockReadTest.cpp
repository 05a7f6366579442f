// A drawing larger than a few read blocks is checked at its head and tail and
// read in blocks: whatever its line ends and wherever a long line falls, it
// must come out as the same drawing read whole from a stream that cannot seek.
#include "import/DXF_Parser.h"
#include "import/DxfTextCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

// A stream buffer that cannot seek: the reader holds such a drawing whole.
class OneWay : public std::streambuf {
public:
    explicit OneWay(std::string text) : m_text(std::move(text))
    {
        setg(m_text.data(), m_text.data(), m_text.data() + m_text.size());
    }

private:
    std::string m_text;
};

// n LINEs with `middle` after the first half, line ends `end`.
std::string BlockDrawing(int n, const std::string& middle, const std::string& end)
{
    std::string d;
    auto line = [&](const std::string& l) { d += l + end; };
    for (const char* l : {"0", "SECTION", "2", "ENTITIES"})
        line(l);
    for (int i = 0; i < n; ++i) {
        if (i == n / 2) {
            std::istringstream lines(middle);
            for (std::string l; std::getline(lines, l);)
                line(l);
        }
        for (const std::string& l :
             {std::string("0"), std::string("LINE"), std::string("8"), "L" + std::to_string(i % 3), std::string("10"),
              std::to_string(i * 3), std::string("20"), std::to_string(i % 7), std::string("11"),
              std::to_string(i * 3 + 1), std::string("21"), std::string("1")})
            line(l);
    }
    for (const char* l : {"0", "ENDSEC", "0", "EOF"})
        line(l);
    return d;
}

struct Outcome {
    bool ok = false;
    std::string error, skipped;
    std::vector<std::size_t> segments;
    std::vector<double> box;
    bool operator==(const Outcome&) const = default;
};

Outcome Read(std::istream& in, std::vector<int>* percents = nullptr)
{
    DxfImportContext c;
    if (percents != nullptr)
        c.progress = [percents](long, int percent) {
            percents->push_back(percent);
            return true;
        };
    DXF_Parser p("big.dxf", c);
    Outcome o;
    o.ok = p.ReadDxf(in);
    o.error = p.LastError();
    o.skipped = p.SkippedText();
    for (const auto& layer : p.GetPostProcessor().m_layers) {
        o.segments.push_back(layer.m_segments.size());
        const auto& e = layer.m_extents;
        o.box.insert(o.box.end(), {e.min.x, e.min.y, e.max.x, e.max.y});
    }
    return o;
}

TEST(DxfBlockRead, LargeDrawingsComeOutAsReadWhole)
{
    const std::string longText = "0\nTEXT\n8\nL0\n10\n0\n20\n0\n40\n1\n1\n" + std::string(3000, 't');
    const std::string longMtext = "0\nMTEXT\n8\nL0\n10\n0\n20\n0\n40\n1\n1\n" + std::string(4000, 'm');
    const std::string longNumber = "0\nPOINT\n8\nL0\n10\n" + std::string(1100, '1');
    struct Case {
        const char* name;
        std::string middle;
        bool ok;
    } cases[] = {
        {"plain", "", true},
        {"long text", longText, true},
        {"long mtext", longMtext, true},
        {"long number", longNumber, false},
    };
    for (const Case& c : cases)
        for (const std::string end : {"\n", "\r", "\r\n"}) {
            SCOPED_TRACE(std::string(c.name) + " " + (end == "\n" ? "LF" : end == "\r" ? "CR" : "CR LF"));
            const std::string text = BlockDrawing(8000, c.middle, end);
            ASSERT_GT(text.size(), 300000u);
            OneWay whole(text);
            std::istream wholeIn(&whole);
            const Outcome expected = Read(wholeIn);
            EXPECT_EQ(expected.ok, c.ok) << expected.error;
            std::istringstream blocks(text);
            std::vector<int> percents;
            const Outcome got = Read(blocks, &percents);
            EXPECT_EQ(got, expected) << got.error;
            if (!c.ok) {
                // The refused line is named by its number and nothing is kept.
                EXPECT_NE(got.error.find("Line 48010 of the drawing has 1100 characters"), std::string::npos)
                    << got.error;
                EXPECT_TRUE(got.segments.empty());
                continue;
            }
            EXPECT_EQ(got.segments, (std::vector<std::size_t>{2667, 2667, 2666}));
            // The progress follows the reading, not the blocks read ahead.
            ASSERT_EQ(percents.size(), 7u);
            for (std::size_t i = 0; i < percents.size(); ++i)
                EXPECT_NEAR(percents[i], 100.0 * 1024 * (i + 1) / 8000, 3) << i;
        }
}

// A source that hands out at most `chunk` bytes a read, as a pipe may.
class Trickle : public std::streambuf {
public:
    Trickle(std::string text, std::size_t chunk) : m_text(std::move(text)), m_chunk(chunk) {}

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        const std::size_t k = std::min({static_cast<std::size_t>(n), m_chunk, m_text.size() - m_at});
        std::memcpy(s, m_text.data() + m_at, k);
        m_at += k;
        return static_cast<std::streamsize>(k);
    }
    int_type underflow() override
    {
        return m_at < m_text.size() ? traits_type::to_int_type(m_text[m_at]) : traits_type::eof();
    }

private:
    std::string m_text;
    std::size_t m_chunk;
    std::size_t m_at = 0;
};

TEST(DxfBlockRead, PreparedTextHasOneLineEndWhereverLinesAndBlocksMeet)
{
    // Group pairs of every length up to the longest line read, the middle
    // third with mixed line ends; a long TEXT and a long MTEXT value among
    // plain LF lines; the last line without its end.
    std::mt19937 rng(65);
    std::string text, expected;
    const char* ends[] = {"\n", "\r\n", "\r"};
    const int pairs = 9500;
    for (int i = 0; i < pairs; ++i) {
        const bool mixed = i > pairs / 3 && i < 2 * pairs / 3;
        auto line = [&](const std::string& l, const std::string& prepared) {
            text += l + (mixed ? ends[rng() % 3] : "\n");
            expected += prepared + "\n";
        };
        if (i == pairs / 18) {
            line("0", "0");
            line("TEXT", "TEXT");
            line("1", "1");
            line(std::string(3000, 't'), std::string(DxfTextCheck::MaxLine, 't'));
        }
        if (i == 8 * pairs / 9) {
            line("0", "0");
            line("MTEXT", "MTEXT");
            std::string chunks;
            for (int k = 0; k < 12; ++k)
                chunks += "3\n" + std::string(250, 'm') + "\n";
            text += "1\n" + std::string(4000, 'm') + "\n";
            expected += chunks + "1\n" + std::string(1000, 'm') + "\n";
        }
        const std::string code = std::to_string(rng() % 100);
        const std::string padded = rng() % 7 == 0 ? "  " + code : code;
        line(padded, padded);
        // Drawn one after the other: two draws in one expression come in any order, and the text would
        // differ between builds.
        const bool longLine = rng() % 50 == 0;
        const std::size_t length = 1 + rng() % (longLine ? DxfTextCheck::MaxLine : 40);
        const std::string value(length, static_cast<char>('a' + rng() % 26));
        line(value, value);
    }
    text += "EOF";
    expected += "EOF\n";
    ASSERT_GT(text.size(), 300000u);
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{65536}, std::size_t{4093}, std::size_t{1}}) {
        SCOPED_TRACE(chunk);
        Trickle source(text, chunk);
        DxfTextCheck::Stream prepared(source);
        const std::string got{std::istreambuf_iterator<char>(&prepared), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(prepared.Error().empty()) << prepared.Error();
        EXPECT_EQ(prepared.Shortened(), 1);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

} // namespace

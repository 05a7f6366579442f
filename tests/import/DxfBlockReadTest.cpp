// A drawing larger than a few read blocks is checked at its head and tail and
// read in blocks: whatever its line ends and wherever a long line falls, it
// must come out as the same drawing read whole from a stream that cannot seek.
#include "import/DXF_Parser.h"

#include <gtest/gtest.h>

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

} // namespace

/*
 * Tests the pathrender tool from its option parser up to the picture it writes. The parser is
 * called directly with argument lists; the other tests run the built tool as a child process,
 * check its exit code and output, and load the PNG to look at single pixels. NC programs and
 * parameter tables are written to the temporary directory under names holding the process id, so
 * test processes running side by side keep apart.
 */
#include "support/gui/GuiTest.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <wx/image.h>

#include "PathrenderOptions.h"

namespace fs = std::filesystem;

TEST(PathrenderOptionsTest, CommandLines)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int view, width, height;
        const char* error;
    };
    // Arguments are judged one by one before the required ones are looked for: a second --params
    // is reported although --program and --out are absent too. Numbers must be whole, so 5k is
    // refused rather than read as 5, and a well-formed size such as 8x8 can still be refused.
    const Case cases[] = {
        {{"--params", "p", "--program", "f.nc", "--out", "o.png"}, true, 0, 1280, 800, ""},
        {{"--params", "p", "--program", "f", "--out", "o", "--view", "right", "--size", "640x480"},
         true,
         3,
         640,
         480,
         ""},
        {{"--params", "p", "--program", "f", "--out", "o", "--view", "side"}, false, 0, 0, 0, "unknown view: side"},
        {{"--params", "p", "--program", "f", "--out", "o", "--size", "640"}, false, 0, 0, 0, "bad size: 640"},
        {{"--params", "p", "--program", "f", "--out", "o", "--size", "8x8"}, false, 0, 0, 0, "bad size: 8x8"},
        {{"--params", "p", "--program", "f"}, false, 0, 0, 0, "--out is required"},
        {{"--params", "p", "--params", "q"}, false, 0, 0, 0, "--params given twice"},
        {{"--program"}, false, 0, 0, 0, "missing value after --program"},
        {{"--params", "p", "--program", "f", "--out", "o", "--max-lines", "0"}, false, 0, 0, 0, "bad line limit: 0"},
        {{"--params", "p", "--program", "f", "--out", "o", "--max-lines", "5k"}, false, 0, 0, 0, "bad line limit: 5k"},
        {{"--fast"}, false, 0, 0, 0, "unknown argument: --fast"},
    };
    for (const Case& c : cases) {
        PathrenderOptions o;
        std::string error;
        EXPECT_EQ(o.Parse(c.args, error), c.ok) << c.args.size() << " " << error;
        // The zeros in the failing rows are fillers: view and size are compared only after a
        // successful parse.
        if (c.ok) {
            EXPECT_EQ(o.viewMode, c.view);
            EXPECT_EQ(o.width, c.width);
            EXPECT_EQ(o.height, c.height);
        } else {
            // Compares just the beginning, so the parser may add detail after the expected words;
            // a message shorter than expected still fails.
            EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
        }
    }
}

namespace {
// An exit code of -1 means the tool could not be started or did not end by itself, for instance
// because a signal killed it.
struct ToolRun {
    int exitCode = -1;
    std::string output;
};

// Runs the tool through the shell, which splits args at spaces. Error output is merged into the
// normal output so that the tests can search both in one string.
ToolRun Pathrender(const std::string& args)
{
    ToolRun r;
    FILE* p = ::popen((std::string(DZ_PATHRENDER) + " " + args + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[512];
    // Reads until the tool closes its end. Draining the pipe before waiting matters: a tool with
    // much to say would block on a full pipe.
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        r.output.append(buf, n);
    // pclose waits for the child and returns a wait status, not the exit code, which has to be
    // unpacked from it.
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Writes text to a temporary file and returns its path. A second call with the same name in one
// process overwrites the first file.
std::string Program(const std::string& name, const std::string& text)
{
    const fs::path path = fs::path(::testing::TempDir()) / (name + "_" + std::to_string(::getpid()) + ".nc");
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path.string();
}
} // namespace

// The tool renders with the real recorder and view: it needs a display.
class PathrenderTest : public GuiTest {};

TEST_F(PathrenderTest, RendersOrSaysWhyNot)
{
    const std::string params = std::string(DZ_NCSIM_PARAMS);
    const std::string good = Program("rect", "%\nG0 X10 Y10\nG1 X110 F600\nG1 Y60\nG1 X10\nG1 Y10\n");
    const std::string bad = Program("bad", "%\nG1 X10 F600\nG77 X5\n");
    const std::string png = ::testing::TempDir() + "pathrender_" + std::to_string(::getpid()) + ".png";
    // A picture left over from an earlier run would spoil the check that a failed run writes none.
    fs::remove(png);

    ToolRun r = Pathrender("--params " + params + " --program " + bad + " --out " + png);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("line 3"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(png));

    // Exit code 2 with the usage text marks a bad command line, as against 1 for a program that
    // fails.
    r = Pathrender("--params " + params + " --program " + good + " --view sideways --out " + png);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("usage: pathrender"), std::string::npos) << r.output;

    r = Pathrender("--params " + params + " --program " + good + " --view top --size 320x200 --out " + png);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    wxImage image;
    ASSERT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetWidth(), 320);
    EXPECT_EQ(image.GetHeight(), 200);
    // The 100 x 50 rectangle, framed: its left edge at the margin, 5 % in from the side.
    int lit = 0;
    // 5 % of 320 is column 16, so columns 14 to 18 allow two pixels either way. The width sets the
    // scale, 288 pixels for 100 mm, which makes the rectangle 144 pixels high, rows 28 to 172; the
    // 41 rows tested lie well inside its left edge.
    for (int y = 80; y <= 120; ++y) {
        bool hit = false;
        for (int x = 14; x <= 18; ++x)
            hit = hit || image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) > 150;
        lit += hit;
    }
    EXPECT_GT(lit, 30);
    fs::remove(png);
}

namespace {
// The simulator's parameters with room for a 2.5 m part and clearance above it.
std::string LongMachineParams()
{
    // Works on a copy, so the parameters shared with other tests stay as they are. The old
    // directory goes first because the copy fails on files that already exist.
    const fs::path dir = fs::path(::testing::TempDir()) / ("longparams_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(DZ_NCSIM_PARAMS, dir, fs::copy_options::recursive);
    const fs::path table = dir / "ParameterTable.txt";
    std::string text;
    {
        std::FILE* f = std::fopen(table.c_str(), "r");
        char buf[4096];
        while (size_t n = std::fread(buf, 1, sizeof buf, f))
            text.append(buf, n);
        std::fclose(f);
    }
    // The surfacing program reaches Y2500 and retracts to Z5, beyond the limits of 300 and 0. A
    // missing entry is reported without stopping, since a fatal assertion cannot be used in a
    // function that returns a value.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"MaxPosition_01=300.0", "MaxPosition_01=3000.0"},
                                   {"MaxPosition_02=0.0", "MaxPosition_02=50.0"}}) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    std::FILE* f = std::fopen(table.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return dir.string();
}

// Rows 100 mm across of 1 mm moves, stepping along Y, rows of the given count.
std::string Surfacing(const std::string& name, int rows, double step)
{
    std::string text = "%\nG0 X0 Y0 Z5\nG1 Z-1 F3000\n";
    char line[64];
    // Even rows run from X1 to X100, odd rows back from X99 to X0, so no rapid is needed between
    // them. The depth changes with each move, through -1, -1.5 and -2, so that a row does not
    // collapse into one straight line.
    for (int r = 0; r < rows; ++r) {
        for (int i = 1; i <= 100; ++i) {
            std::snprintf(line, sizeof line, "X%d Z%.1f\n", r % 2 == 0 ? i : 100 - i, -1 - 0.5 * ((i + r) % 3));
            text += line;
        }
        std::snprintf(line, sizeof line, "Y%.2f\n", (r + 1) * step);
        text += line;
    }
    return Program(name, text + "G0 Z5\nM30\n");
}

// Share of the bands (rows or columns of the picture) holding lit pixels of
// the path; the amber notice box of a cut preview is not the path.
struct Coverage {
    double rows = 0, columns = 0;
};
// The notice colour is told by its proportions, so darker shades of it count too: little blue, and
// green between 0.4 and 0.9 of red. For 240, 160, 0 that is 1600 between 960 and 2160.
bool PathPixel(const wxImage& image, int x, int y)
{
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    const bool amber = b < 40 && g * 10 > r * 4 && g * 10 < r * 9;
    return r + g + b > 60 && !amber;
}
Coverage Lit(const wxImage& image, int bands)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    int rows = 0, columns = 0;
    // One lit pixel anywhere across the picture lights a band. Multiplying before dividing makes
    // the bands meet without gap or overlap even if the size is no multiple of their number; 300
    // rows in 20 bands give 15 each.
    for (int b = 0; b < bands; ++b) {
        bool rowLit = false, columnLit = false;
        for (int y = b * h / bands; y < (b + 1) * h / bands && !rowLit; ++y)
            for (int x = 0; x < w && !rowLit; ++x)
                rowLit = PathPixel(image, x, y);
        for (int x = b * w / bands; x < (b + 1) * w / bands && !columnLit; ++x)
            for (int y = 0; y < h && !columnLit; ++y)
                columnLit = PathPixel(image, x, y);
        rows += rowLit;
        columns += columnLit;
    }
    return {double(rows) / bands, double(columns) / bands};
}
} // namespace

// A 100 x 2,500 mm surfacing program of 250,000 moves is framed whole in
// every view: its picture reaches across the view's long way, not a strip at
// an edge nor a black frame; cut at a line limit, the drawn part is framed.
TEST_F(PathrenderTest, LongThinProgramIsFramedWholeInEveryView)
{
    const std::string params = LongMachineParams();
    const std::string program = Surfacing("surfacing", 2500, 1.0);
    const std::string png = ::testing::TempDir() + "pathrender_long_" + std::to_string(::getpid()) + ".png";
    struct Case {
        const char* view;
        const char* limit;
        bool tall; // the part's long side runs up the picture
    };
    const Case cases[] = {
        {"top", "", true}, {"3d", "", true}, {"front", "", false}, {"right", "", false}, {"top", "60000", true}};
    for (const Case& c : cases) {
        // Without this, a run that wrote nothing could pass on the picture of the case before.
        fs::remove(png);
        const std::string limit = *c.limit ? std::string(" --max-lines ") + c.limit : "";
        const ToolRun r = Pathrender("--params " + params + " --program " + program + " --view " + c.view + limit +
                                     " --size 400x300 --out " + png);
        ASSERT_EQ(r.exitCode, 0) << c.view << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
        wxImage image;
        ASSERT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG)) << c.view;
        // A 5 % margin is one band of 20 at each end, which leaves 18 lit, or 0.9; the limits
        // below accept 17 to 19. All 20 would mean the path runs off the picture.
        const Coverage lit = Lit(image, 20);
        // The margins leave a band free at each end.
        EXPECT_GE(c.tall ? lit.rows : lit.columns, 0.85) << c.view << " " << c.limit << ": drawn along the part";
        EXPECT_LE(c.tall ? lit.rows : lit.columns, 0.95) << c.view << " " << c.limit << ": and no further";
        // Across the part little can be asked for: in the top view 2,500 mm take about 270 pixels,
        // so 100 mm are only some 11 pixels wide.
        EXPECT_GT(c.tall ? lit.columns : lit.rows, 0) << c.view;
        // A cut preview says so in an amber box at the top left.
        int amber = 0;
        for (int x = 10; x < 50; ++x)
            amber += std::abs(image.GetRed(x, 12) - 240) < 30 && std::abs(image.GetGreen(x, 12) - 160) < 30 &&
                     image.GetBlue(x, 12) < 30;
        // Over half of the 40 pixels sampled must be amber, and only with a limit given: 250,000
        // moves must pass uncut by default.
        EXPECT_EQ(amber > 20, *c.limit != 0) << c.view << " " << c.limit;
    }
    fs::remove(png);
    fs::remove(program);
    fs::remove_all(params);
}

#include "support/gui/GuiTest.h"

#include <cstdio>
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
        {{"--fast"}, false, 0, 0, 0, "unknown argument: --fast"},
    };
    for (const Case& c : cases) {
        PathrenderOptions o;
        std::string error;
        EXPECT_EQ(o.Parse(c.args, error), c.ok) << c.args.size() << " " << error;
        if (c.ok) {
            EXPECT_EQ(o.viewMode, c.view);
            EXPECT_EQ(o.width, c.width);
            EXPECT_EQ(o.height, c.height);
        } else {
            EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
        }
    }
}

namespace {
struct ToolRun {
    int exitCode = -1;
    std::string output;
};

ToolRun Pathrender(const std::string& args)
{
    ToolRun r;
    FILE* p = ::popen((std::string(DZ_PATHRENDER) + " " + args + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        r.output.append(buf, n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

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
    fs::remove(png);

    ToolRun r = Pathrender("--params " + params + " --program " + bad + " --out " + png);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("line 3"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(png));

    r = Pathrender("--params " + params + " --program " + good + " --view sideways --out " + png);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("usage: pathrender"), std::string::npos) << r.output;

    r = Pathrender("--params " + params + " --program " + good + " --view top --size 320x200 --out " + png);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    wxImage image;
    ASSERT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetWidth(), 320);
    EXPECT_EQ(image.GetHeight(), 200);
    // The 100 x 50 rectangle, centred: its left edge 50 pixels left of the middle.
    int lit = 0;
    for (int y = 80; y <= 120; ++y) {
        bool hit = false;
        for (int x = 108; x <= 112; ++x)
            hit = hit || image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) > 150;
        lit += hit;
    }
    EXPECT_GT(lit, 30);
    fs::remove(png);
}

// The order in which the drawing import asks its filters: the first that
// claims a file takes it, and no later filter is made or asked.
#include "import/DrawingImportOrder.h"
#include "import/HoleModelView.h"
#include "import/Horseshoe_Import.h"
#include "import/HpglImportEntry.h"
#include "parameters/ParaFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

class StubImporter : public Importer {
public:
    StubImporter(std::string name, int score, std::map<std::string, int>& asked)
        : m_name(std::move(name)), m_score(score), m_asked(asked)
    {}
    int CheckFile() override
    {
        ++m_asked[m_name];
        return m_score;
    }
    bool Import(void*) override { return true; }
    std::string GetOutputFileName() const override { return m_name; }

private:
    std::string m_name;
    int m_score;
    std::map<std::string, int>& m_asked;
};

// A view whose every model loads: the hole job needs no STL file here.
class CountingModelView : public HoleModelView {
public:
    bool ReadModel(const std::string&) override
    {
        ++loads;
        return true;
    }
    void ShowModel() override { ++shows; }
    void SetModelTool(int) override {}
    bool GetModelExtents(XyzVector& min, XyzVector& max) override
    {
        min = XyzVector(0, 0, 0);
        max = XyzVector(10, 10, 5);
        return true;
    }
    void SetModelOffset(const XyzVector&) override {}
    int loads = 0, shows = 0;
};

class DrawingImportOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Create("import-order-"));
        std::ofstream(Path("gui.txt")) << "";
        ASSERT_TRUE(m_settings.Open(Path("gui.txt")));
        // A hole list with its milling program; no model file (the view loads any).
        std::ofstream(Path("job.txt")) << "*** SpikeHole *** Type: 0, X: 1, Y: 2, Height: 3\n";
        std::ofstream(Path("job.din")) << "G00 X0 Y0\nM30\n";
        std::ofstream(Path("plot.plt")) << "IN;SP1;PU0,0;PD400,0,400,400;PU;";
        std::ofstream(Path("words.txt")) << "nothing any filter reads\n";
    }
    std::string Path(const std::string& name) const { return m_folder.Path() + "/" + name; }

    // Picture, CAM DXF and DXF stubs with these scores; the hole job on the view.
    DrawingImportOrder::Uis Uis(int picture, int smartWop, int dxf, bool holes)
    {
        DrawingImportOrder::Uis uis;
        auto stub = [this](const char* name, int score) {
            return [this, name, score](const std::string&) {
                return std::make_unique<StubImporter>(name, score, m_asked);
            };
        };
        uis.picture = stub("picture", picture);
        uis.smartWop = stub("smartwop", smartWop);
        uis.dxf = stub("dxf", dxf);
        if (holes) {
            uis.holeView = &m_view;
            uis.guiSettings = &m_settings;
        }
        return uis;
    }
    // The stub's name, "plot" or "holes" for the built-in filters, "" for none.
    static std::string Winner(const std::unique_ptr<Importer>& importer)
    {
        if (!importer)
            return "";
        if (dynamic_cast<HpglImportEntry*>(importer.get()))
            return "plot";
        if (dynamic_cast<Horseshoe_Import*>(importer.get()))
            return "holes";
        return importer->GetOutputFileName();
    }

    TempFolder m_folder;
    ParaFile m_settings;
    CountingModelView m_view;
    std::map<std::string, int> m_asked;
};

TEST_F(DrawingImportOrderTest, TheFirstFilterThatClaimsTheFileTakesIt)
{
    struct Case {
        const char* file;
        int picture, smartWop, dxf;
        bool holes;
        const char* winner;
        int pictureAsked, smartWopAsked, dxfAsked, modelsLoaded;
    };
    const Case cases[] = {
        // Every stub claims: the picture importer comes first.
        {"job.txt", 100, 100, 100, true, "picture", 1, 0, 0, 0},
        // The plot importer before the DXF readers.
        {"plot.plt", 0, 100, 100, true, "plot", 1, 0, 0, 0},
        {"words.txt", 0, 100, 100, true, "smartwop", 1, 1, 0, 0},
        {"words.txt", 0, 0, 100, true, "dxf", 1, 1, 1, 0},
        // The hole job last: its model is loaded only once every other declined.
        {"job.txt", 0, 0, 100, true, "dxf", 1, 1, 1, 0},
        {"job.txt", 0, 0, 0, true, "holes", 1, 1, 1, 1},
        {"job.txt", 0, 0, 0, false, "", 1, 1, 1, 0},
        {"words.txt", 0, 0, 0, true, "", 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        m_asked.clear();
        m_view.loads = 0;
        const auto claimed = DrawingImportOrder::Claim(Path(c.file), Uis(c.picture, c.smartWop, c.dxf, c.holes));
        const std::string where = std::string(c.file) + " " + std::to_string(c.picture) + "/" +
                                  std::to_string(c.smartWop) + "/" + std::to_string(c.dxf) + (c.holes ? " holes" : "");
        EXPECT_EQ(Winner(claimed), c.winner) << where;
        EXPECT_EQ(m_asked["picture"], c.pictureAsked) << where;
        EXPECT_EQ(m_asked["smartwop"], c.smartWopAsked) << where;
        EXPECT_EQ(m_asked["dxf"], c.dxfAsked) << where;
        EXPECT_EQ(m_view.loads, c.modelsLoaded) << where;
    }
}

TEST_F(DrawingImportOrderTest, AClaimedHoleJobWritesItsProgramBesideTheList)
{
    const auto claimed = DrawingImportOrder::Claim(Path("job.txt"), Uis(0, 0, 0, true));
    ASSERT_EQ(Winner(claimed), "holes");
    EXPECT_EQ(claimed->GetOutputFileName(), Path("job.txt.nc"));
    // The claim (on the import's worker) only reads the model; the import
    // (on the GUI thread) hands it to the view.
    EXPECT_EQ(m_view.loads, 1);
    EXPECT_EQ(m_view.shows, 0);
    ASSERT_TRUE(claimed->Import(nullptr));
    EXPECT_EQ(m_view.shows, 1);
    std::ifstream in(Path("job.txt.nc"));
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "G00 X0 Y0");
}

} // namespace

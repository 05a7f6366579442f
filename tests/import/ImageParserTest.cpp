// The picture import entry: which files it claims, where the program goes,
// Cancel and "Start Conversion" through the dialog, the size refusal, and
// the drawing import asking it before the plot importer.
#include "import/gui/ImageParser.h"
#include "import/DrawingImportOrder.h"
#include "import/HpglImportEntry.h"
#include "import/gui/BMP_Import.h"
#include "import/gui/ImageConversionJob.h"

#include "foundation/FakeClock.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "support/MallocCounter.h"
#include "support/TempFolder.h"
#include "support/UnwritableTableFile.h"
#include "support/gui/GuiTest.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A dark square on white, 40 × 20 pixels.
wxImage Drawing()
{
    wxImage image(40, 20);
    image.SetRGB(wxRect(0, 0, 40, 20), 255, 255, 255);
    image.SetRGB(wxRect(5, 5, 10, 10), 0, 0, 0);
    return image;
}

constexpr const char* DialogTitle = "Dodizor2 Bitmap Import Filter";

class ImageParserTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        static const bool handlers = [] {
            wxInitAllImageHandlers();
            return true;
        }();
        (void)handlers;
        ASSERT_TRUE(m_folder.Create("image-import-"));
        m_settingsPath = m_folder.Path() + "/GuiSettings.txt";
        std::ofstream(m_settingsPath) << "Other=1\r\n";
        ASSERT_TRUE(m_settings.Open(m_settingsPath));
    }

    std::string Save(const std::string& name, wxBitmapType type)
    {
        const std::string path = m_folder.Path() + "/" + name;
        EXPECT_TRUE(Drawing().SaveFile(wxString::FromUTF8(path), type)) << name;
        return path;
    }

    // Full power at S1000 and the accelerations a conversion needs.
    void MachineForConversion()
    {
        Context().Settings().EditAxisParameters([](AxisParameters& p) {
            for (int i = 0; i < 3; ++i) {
                p.Axis[i].WorkAcceler = 500;
                p.Axis[i].MaxVelocity = 100;
            }
        });
        Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.MaxS = 1000; });
    }

    TempFolder m_folder;
    std::string m_settingsPath;
    ParaFile m_settings;
    FakeClock m_clock;
};

TEST_F(ImageParserTest, ClaimsPicturesOnlyAndNamesTheProgram)
{
    const struct {
        const char* name;
        wxBitmapType type;
    } pictures[] = {{"a.png", wxBITMAP_TYPE_PNG},  {"a.bmp", wxBITMAP_TYPE_BMP}, {"a.jpg", wxBITMAP_TYPE_JPEG},
                    {"a.tif", wxBITMAP_TYPE_TIFF}, {"a.pnm", wxBITMAP_TYPE_PNM}, {"a.xpm", wxBITMAP_TYPE_XPM},
                    {"drawing", wxBITMAP_TYPE_PNG}};
    for (const auto& p : pictures) {
        ImageParser parser(Save(p.name, p.type), m_settings, m_clock);
        EXPECT_EQ(parser.CheckFile(), 100) << p.name;
        EXPECT_EQ(parser.Image().GetWidth(), 40) << p.name;
    }
    EXPECT_EQ(ImageParser(m_folder.Path() + "/drawing", m_settings, m_clock).GetOutputFileName(),
              m_folder.Path() + "/drawing.nc");
    EXPECT_EQ(ImageParser(m_folder.Path() + "/a.png", m_settings, m_clock).GetOutputFileName(),
              m_folder.Path() + "/a.png.nc");

    const std::string plot = m_folder.Path() + "/plot.plt";
    std::ofstream(plot) << "IN;SP1;PU0,0;PD100,0,100,100;PU;";
    const std::string dxf = m_folder.Path() + "/part.dxf";
    std::ofstream(dxf) << "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
    // A PNG cut short after its header: a handler knows it, but it does not load.
    const std::string broken = m_folder.Path() + "/broken.png";
    {
        const std::string whole = ReadAll(m_folder.Path() + "/a.png");
        std::ofstream(broken, std::ios::binary) << whole.substr(0, 40);
    }
    // PCX has no decoder that stands up to damaged files: refused by name.
    const std::string pcx = Save("a.pcx", wxBITMAP_TYPE_PCX);
    for (const std::string& path : {plot, dxf, broken, pcx}) {
        ImageParser parser(path, m_settings, m_clock);
        EXPECT_EQ(parser.CheckFile(), 0) << path;
        EXPECT_FALSE(parser.Import(nullptr));
        // Only the pictures say why: the others are for the next importer.
        EXPECT_EQ(parser.LastError().find("damaged or cut short") != std::string::npos, path == broken)
            << parser.LastError();
        EXPECT_EQ(parser.LastError().find("PCX pictures are not read") != std::string::npos, path == pcx)
            << parser.LastError();
    }
}

TEST_F(ImageParserTest, CancelWritesNothing)
{
    const std::string picture = Save("logo.png", wxBITMAP_TYPE_PNG);
    const std::string before = ReadAll(m_settingsPath);
    ImageParser parser(picture, m_settings, m_clock);
    ASSERT_EQ(parser.CheckFile(), 100);
    Dialogs().Expect(DialogTitle, [](wxDialog& d) { GuiAct::Press(d, wxID_CANCEL); });
    EXPECT_FALSE(parser.Import(Frame()));
    EXPECT_FALSE(std::filesystem::exists(parser.GetOutputFileName()));
    EXPECT_EQ(ReadAll(m_settingsPath), before);
}

TEST_F(ImageParserTest, StartConversionSavesSettingsAndWritesTheProgramOnAWorker)
{
    MachineForConversion();
    const std::string picture = Save("logo.png", wxBITMAP_TYPE_PNG);
    ImageParser parser(picture, m_settings, m_clock);
    ASSERT_EQ(parser.CheckFile(), 100);
    Dialogs().Expect(DialogTitle, [](wxDialog& d) {
        GuiAct::SetText(d, wxWindow::FindWindowByName("ID_TEXTCTRL31", &d)->GetId(), "20");
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_TRUE(parser.Import(Frame())) << parser.LastError();
    const std::string program = ReadAll(m_folder.Path() + "/logo.png.nc");
    EXPECT_EQ(program.rfind("(Dodizor2 Bitmap Import Filter)\r\n(converted from: " + picture + ")\r\n%\r\n", 0), 0u);
    EXPECT_NE(program.find(" S"), std::string::npos); // the dark square is burnt
    EXPECT_EQ(program.substr(program.size() - 14), "M5\r\nG28\r\nM30\r\n");
    const std::string stored = ReadAll(m_settingsPath);
    EXPECT_NE(stored.find("BMP_workpieceX=20"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Other=1"), std::string::npos);
}

// Settings that could not be stored are told; the conversion goes on with them.
TEST_F(ImageParserTest, SettingsThatCannotBeStoredAreToldAndTheConversionGoesOn)
{
    MachineForConversion();
    const std::string picture = Save("logo.png", wxBITMAP_TYPE_PNG);
    const UnwritableTableFile unwritable(m_settings, "GuiSettings.txt");
    ASSERT_TRUE(unwritable.IsOpen());
    ImageParser parser(picture, m_settings, m_clock);
    ASSERT_EQ(parser.CheckFile(), 100);
    Dialogs().Expect(DialogTitle, [](wxDialog& d) { GuiAct::Press(d, wxID_OK); });
    std::string told;
    Dialogs().Answer("Import file", wxID_OK,
                     [&told](wxDialog& d) { told = static_cast<wxMessageDialog&>(d).GetMessage().utf8_string(); });
    ASSERT_TRUE(parser.Import(Frame())) << parser.LastError();
    EXPECT_EQ(Dialogs().Pending(), 0u) << "nothing told";
    EXPECT_NE(told.find("could not be saved to " + unwritable.Path()), std::string::npos) << told;
    EXPECT_TRUE(std::filesystem::exists(m_folder.Path() + "/logo.png.nc"));
}

// A transparent pixel is background whatever colour it hides: a picture
// whose transparency hides black gives the program of the same picture with
// white there, and the dialog's preview shows it white.
TEST_F(ImageParserTest, TransparentPixelsAreNotBurnt)
{
    MachineForConversion();
    for (const char* kind : {".gif", ".xpm"}) {
        std::string programs[2];
        for (int white = 0; white < 2; ++white) {
            const std::string name = std::string(white ? "transparent_a_white" : "transparent_a") + kind;
            const std::string picture = m_folder.Path() + "/" + name;
            std::filesystem::copy_file(std::string(DZ_TEST_DATA_DIR) + "/pictures/" + name, picture);
            ImageParser parser(picture, m_settings, m_clock);
            ASSERT_EQ(parser.CheckFile(), 100) << name << ": " << parser.LastError();
            Dialogs().Expect(DialogTitle, [&](wxDialog& d) {
                auto* dialog = dynamic_cast<BMP_Import*>(&d);
                ASSERT_NE(dialog, nullptr);
                const wxImage& shown = dialog->CurrentImage();
                EXPECT_FALSE(shown.HasAlpha()) << name;
                EXPECT_EQ(wxColour(shown.GetRed(0, 0), shown.GetGreen(0, 0), shown.GetBlue(0, 0)), *wxWHITE) << name;
                GuiAct::SetText(d, wxWindow::FindWindowByName("ID_TEXTCTRL31", &d)->GetId(), "20");
                GuiAct::Press(d, wxID_OK);
            });
            ASSERT_TRUE(parser.Import(Frame())) << parser.LastError();
            std::string& program = programs[white];
            program = ReadAll(parser.GetOutputFileName());
            program.erase(program.find(picture), picture.size()); // the line naming the picture
        }
        EXPECT_EQ(programs[0], programs[1]) << kind;
        EXPECT_NE(programs[0].find(" S"), std::string::npos) << kind; // the opaque black is burnt
    }
}

TEST_F(ImageParserTest, ConversionRefusalsComeBackAsReasons)
{
    BmpSettings settings;
    std::string error;
    const std::string out = m_folder.Path() + "/x.nc";
    // No acceleration: refused before anything is written.
    EXPECT_FALSE(ImageConversionJob::Convert(Drawing(), settings, {1000, 0}, "x.png", out, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(out));
    // Never over the picture itself.
    error.clear();
    EXPECT_FALSE(ImageConversionJob::Convert(Drawing(), settings, {1000, 500}, out, out, error));
    EXPECT_FALSE(error.empty());
    // The progress climbs to the last scan line.
    std::vector<int> seen;
    const auto record = [&](int p) { seen.push_back(p); };
    ASSERT_TRUE(ImageConversionJob::Convert(Drawing(), settings, {1000, 500}, "x.png", out, error, record)) << error;
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.back(), 95);
}

TEST_F(ImageParserTest, TooLargeAPictureIsRefusedNamingItsSize)
{
    const std::string path = m_folder.Path() + "/huge.png";
    const auto be = [](std::uint32_t v) {
        std::string s;
        for (int i = 3; i >= 0; --i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return s;
    };
    std::ofstream(path, std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + "IHDR" + be(20000) + be(10000) + std::string(9, '\0');
    ImageParser parser(path, m_settings, m_clock);
    // Claimed, so no other importer reads it as something else.
    EXPECT_EQ(parser.CheckFile(), 100);
    Dialogs().Answer("Import file", wxID_OK, [](wxDialog& d) {
        auto* box = dynamic_cast<wxMessageDialogBase*>(&d);
        ASSERT_NE(box, nullptr);
        EXPECT_NE(box->GetMessage().utf8_string().find("20000"), std::string::npos);
    });
    EXPECT_FALSE(parser.Import(Frame()));
    EXPECT_FALSE(parser.Image().IsOk()); // never decoded
}

// Damaged GIFs that once crashed the import or gave a different program on
// every run: each is refused with its reason, the same every time, and the
// drawing import tells the operator.
TEST_F(ImageParserTest, DamagedPicturesAreRefusedWithTheirReasonEveryTime)
{
    DrawingImportOrder::Uis uis;
    uis.picture = [this](const std::string& path) { return std::make_unique<ImageParser>(path, m_settings, m_clock); };
    for (const char* name : {"fuzzy_flip0.gif", "fuzzy_flip1.gif", "back_flip0.gif", "filesave_trunc808.gif"}) {
        const std::string path = std::string(DZ_TEST_DATA_DIR) + "/pictures/" + name;
        std::string first;
        for (int run = 0; run < 2; ++run) {
            ImageParser parser(path, m_settings, m_clock);
            EXPECT_EQ(parser.CheckFile(), 0) << name;
            EXPECT_FALSE(parser.Image().IsOk()) << name;
            EXPECT_EQ(parser.LastError().rfind(
                          "The picture " + path + " cannot be read: the GIF picture is damaged or cut short (", 0),
                      0u)
                << parser.LastError();
            if (run == 0)
                first = parser.LastError();
            EXPECT_EQ(parser.LastError(), first) << name;
        }
        std::string refusal;
        EXPECT_EQ(DrawingImportOrder::Claim(path, uis, &refusal), nullptr) << name;
        EXPECT_EQ(refusal, first) << name;
    }
}

// An XPM whose header names 10000 x 10000 pixels over a colour table of
// 400,000 colours and no rows: the drawing import refuses it at its header,
// before it takes a piece of memory for a colour.
TEST_F(ImageParserTest, AnXpmColourTableAsLargeAsThePixelsIsRefusedAtItsHeader)
{
    const std::string path = m_folder.Path() + "/palette.xpm";
    constexpr int Colours = 400'000;
    {
        std::string xpm = "/* XPM */\nstatic char *x[] = {\n\"10000 10000 " + std::to_string(Colours) + " 4\",\n";
        for (int i = 0; i < Colours; ++i) {
            std::string key = "aaaa";
            for (int n = i, c = 3; c >= 0; n /= 26, --c)
                key[static_cast<std::size_t>(c)] = static_cast<char>('a' + n % 26);
            xpm += "\"" + key + " c #000\",\n";
        }
        std::ofstream(path, std::ios::binary) << xpm << "};\n";
    }
    DrawingImportOrder::Uis uis;
    uis.picture = [this](const std::string& p) { return std::make_unique<ImageParser>(p, m_settings, m_clock); };
    std::string refusal;
    std::unique_ptr<Importer> claimed;
    const long allocations = CountAllocations([&] { claimed = DrawingImportOrder::Claim(path, uis, &refusal); });
    EXPECT_EQ(claimed, nullptr);
    EXPECT_EQ(refusal.rfind("The picture " + path +
                                " cannot be read: the XPM picture is damaged or cut short (line 3: "
                                "the file has ",
                            0),
              0u)
        << refusal;
    EXPECT_NE(refusal.find("too few for the 10000 x 10000 pixels and 400000 colours they name"), std::string::npos)
        << refusal;
#if DZ_COUNT_MALLOC
    EXPECT_LT(allocations, Colours / 100) << "allocations while the drawing was read";
#else
    (void)allocations;
#endif
}

TEST_F(ImageParserTest, DrawingImportAsksThePictureImporterFirst)
{
    DrawingImportOrder::Uis uis;
    uis.picture = [this](const std::string& path) { return std::make_unique<ImageParser>(path, m_settings, m_clock); };
    const auto picture = DrawingImportOrder::Claim(Save("logo.png", wxBITMAP_TYPE_PNG), uis);
    EXPECT_NE(dynamic_cast<ImageParser*>(picture.get()), nullptr);
    const std::string plot = m_folder.Path() + "/plot.plt";
    std::ofstream(plot) << "IN;SP1;PU0,0;PD100,0,100,100,0,100,0,0;PU;SP0;";
    const auto plotter = DrawingImportOrder::Claim(plot, uis);
    EXPECT_NE(dynamic_cast<HpglImportEntry*>(plotter.get()), nullptr);
}

} // namespace

// Opening the manual through the desktop: what the operator is told when the
// file or a reader is missing, and that the file goes to xdg-open unchanged.

#include "widgets/ManualOpener.h"

#include "widgets/FakeDesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class ManualOpenerTest : public ::testing::Test {
protected:
    std::string MakeManual(const std::string& name)
    {
        const std::string path = m_desktop.Home() + "/" + name;
        std::ofstream(path) << "%PDF-1.4\n";
        return path;
    }
    FakeDesktop m_desktop;
};

TEST_F(ManualOpenerTest, MissingFileOrFolderIsNotFound)
{
    setenv("FAKE_PDF_READER", "viewer.desktop", 1);
    ManualOpener opener;
    const std::string missing = m_desktop.Home() + "/none.pdf";
    EXPECT_EQ(opener.Open(missing),
              "The manual could not be found or is damaged.\nPlease try to reinstall. (" + missing + ")");
    EXPECT_EQ(opener.Open(m_desktop.Home()),
              "The manual could not be found or is damaged.\nPlease try to reinstall. (" + m_desktop.Home() + ")")
        << "only regular files are opened";
    EXPECT_FALSE(std::filesystem::exists(m_desktop.OpenLog()));
}

TEST_F(ManualOpenerTest, NoReaderWhenTheDesktopNamesNone)
{
    ManualOpener opener;
    const std::string manual = MakeManual("manual.pdf");
    EXPECT_EQ(opener.Open(manual), "There is no PDF-Reader installed on this computer.\n(" + manual + ")");
    EXPECT_FALSE(std::filesystem::exists(m_desktop.OpenLog()));
}

// The shipped manual is a web page: it needs a browser, whatever the PDF reader.
TEST_F(ManualOpenerTest, AnHtmlManualAsksForTheBrowser)
{
    setenv("FAKE_PDF_READER", "viewer.desktop", 1);
    const ManualOpener opener;
    const std::string page = MakeManual("index.html");
    EXPECT_EQ(opener.Open(page), "There is no web browser set up on this computer to show the manual.\n(" + page + ")")
        << "the operator may open it by hand";
    setenv("FAKE_BROWSER", "browser.desktop", 1);
    unsetenv("FAKE_PDF_READER");
    int exitCode = -1;
    EXPECT_EQ(opener.Open(page, &exitCode), "");
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(FakeDesktop::Read(m_desktop.OpenLog()).find(page), std::string::npos);
}

// A chapter of the web-page manual goes to the browser as the place in a file
// URL; a PDF has none and goes as it is.
TEST_F(ManualOpenerTest, AChapterOpensThePageThere)
{
    setenv("FAKE_BROWSER", "browser.desktop", 1);
    setenv("FAKE_PDF_READER", "viewer.desktop", 1);
    const ManualOpener opener;
    const std::string page = MakeManual("index.html");
    int exitCode = -1;
    EXPECT_EQ(opener.OpenAt(page, "gcode", &exitCode), "");
    EXPECT_EQ(FakeDesktop::Read(m_desktop.OpenLog()), "file://" + page + "#gcode\n");
    std::filesystem::remove(m_desktop.OpenLog());
    const std::string pdf = MakeManual("manual.pdf");
    EXPECT_EQ(opener.OpenAt(pdf, "gcode", &exitCode), "");
    EXPECT_EQ(FakeDesktop::Read(m_desktop.OpenLog()), pdf + "\n");
    EXPECT_EQ(opener.OpenAt(page + "#gcode", "", &exitCode).rfind("The manual could not be found", 0), 0u)
        << "a chapter is never read from the path";
}

TEST_F(ManualOpenerTest, HandsThePathAsOneArgumentAndReportsTheExit)
{
    setenv("FAKE_PDF_READER", "viewer.desktop", 1);
    setenv("FAKE_OPEN_EXIT", "3", 1);
    const std::string path = MakeManual("my manual; $(rm -rf x) 'q'.pdf");
    int exitCode = -7;
    EXPECT_EQ(ManualOpener().Open(path, &exitCode), "");
    EXPECT_EQ(exitCode, 3);
    EXPECT_EQ(FakeDesktop::Read(m_desktop.OpenLog()), path + "\n");
}

TEST_F(ManualOpenerTest, MessagesGoThroughTheTranslation)
{
    ManualOpener opener([](const char* english) { return std::string("[") + english + "]"; });
    const std::string manual = MakeManual("m.pdf");
    EXPECT_EQ(opener.Open(manual), "[There is no PDF-Reader installed on this computer.]\n(" + manual + ")");
}

} // namespace

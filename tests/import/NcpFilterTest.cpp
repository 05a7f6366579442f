// The NCP pre-filter: recognition on the file and on the loaded text, the
// keyword table and the per-line rules as they show in the check file.
#include "import/NCP_Filter.h"
#include "interpreter/TextControl.h"

#include "DxfTestFiles.h"
#include "FilterFolders.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

const std::string Ident = "IMF_PBL_V1.0\n";

class NcpFilterTest : public FilterFolders {
protected:
    NcpFilterTest() : FilterFolders("ncp") {}

    // The check file of a program made of the identification line and body.
    std::string Check(const std::string& body)
    {
        const std::string path = Put("prog.ncp", Ident + body);
        NCP_Filter f(path, m_temp.Path());
        EXPECT_EQ(f.Detect(), 100);
        EXPECT_TRUE(f.Convert(nullptr));
        m_errors = f.ErrorLines();
        m_notice = f.Notice();
        return DxfTestFiles::Read(f.GetOutputFileName());
    }

    int m_errors = 0;
    std::string m_notice;
};

TEST_F(NcpFilterTest, RecognisesTheIdentificationAnywhere)
{
    const std::string path = Put("prog.ncp", "; NCP\nN1 X2\nxx IMF_PBL_V1.0 yy\r\nMOVEABS X1\n");
    NCP_Filter f(path, m_temp.Path());
    EXPECT_EQ(f.GetOutputFileName(), path);
    EXPECT_EQ(f.Detect(), 100);
    EXPECT_EQ(f.GetOutputFileName(), m_folder.Path() + "/prog.converted");

    NCP_Filter other(Put("plain.nc", "G0 X1\nG1 X2 IMF_PBL\n"), m_temp.Path());
    EXPECT_EQ(other.Detect(), 0);
    EXPECT_TRUE(other.Convert(nullptr));
    EXPECT_EQ(other.GetOutputFileName(), m_folder.Path() + "/plain.nc");
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() + "/plain.converted"));
    EXPECT_TRUE(other.Notice().empty());

    NCP_Filter missing(m_folder.Path() + "/none.ncp", m_temp.Path());
    EXPECT_EQ(missing.Detect(), 0);
}

// The loader already holds the program: detection looks at that text only.
TEST_F(NcpFilterTest, DetectOnTheLoadedTextReadsNoFile)
{
    const std::string onDisk = Put("prog.ncp", "G0 X0\n");
    TextControl loaded(std::string("G0 X0\nIMF_PBL_V1.0\nFASTABS X1\n"));
    NCP_Filter f(onDisk, m_temp.Path());
    EXPECT_EQ(f.Detect(loaded), 100);

    const std::string ncpOnDisk = Put("other.ncp", Ident);
    TextControl plain(std::string("G0 X0\nG1 X1\n"));
    NCP_Filter g(ncpOnDisk, m_temp.Path());
    EXPECT_EQ(g.Detect(plain), 0);
    EXPECT_EQ(g.Detect(std::string_view("G0 X0\nG1 X1\n")), 0);
    EXPECT_EQ(g.GetOutputFileName(), ncpOnDisk);
    EXPECT_EQ(g.Detect(std::string_view("G0\nIMF_PBL_V1.0\n")), 100);
}

TEST_F(NcpFilterTest, KeywordLines)
{
    struct Case {
        const char* line;
        bool error;
    };
    const Case cases[] = {
        {"MOVEABS X1000 Y2000", false},
        {"FASTABS X0 Y0 Z10", false},
        {"CWABS I5 J0 X10 Y0", false},
        {"CCWABS I5 J0 X10 Y0", false},
        {"PLANE X0", false}, // G17
        {"PLANE XY", true},  // X without a value
        {"SPINDLE", false},
        {"GETTOOL", false},
        {"VEL", false},
        {"COOLANT ON", true}, // M0
        {"CWHLXABS X1", true},
        {"CCWHLXABS X1", true},
        {"FASTVEL", true}, // a V word
        {"MOVEABS X1 FASTABS X2", true},
        {"VEL VEL", false}, // two F words pass
        {"N10 G1 X5", false},
        {"G1 N10", true},
        {"M8", false},
        {"M2", true},
        {"M3 M8", true},
        {"S100 S200", true},
        {"T1 T2", true},
        {"F1 F2", false},
        {"G17 G18", true},
        {"G90 G91", true},
        {"G17 G90 G1 X1", false},
        {"G256 X1", false}, // low byte: G0
        {"G5", true},
        {"E1", true},
        {"#1", true},
        {"X1 (comment) Y2", false},
        {"X1 (open", true},
        {"5 X1", true},
        {"D1 P2 Q3 R4 A1 B1 H1 K1 U1 W1", false},
        {"", false},
    };
    std::string body;
    std::string expected;
    for (const Case& c : cases) {
        body += std::string(c.line) + "\r\n";
        expected += c.error ? "Error" : "";
    }
    // The identification line itself is the first start mark.
    EXPECT_EQ(Check(body), "%\n" + expected);
    EXPECT_EQ(m_errors, static_cast<int>(std::count(expected.begin(), expected.end(), 'E')));
}

TEST_F(NcpFilterTest, ASecondStartMarkIsAnError)
{
    EXPECT_EQ(Check("MOVEABS X1\nIMF_PBL_V1.0\nCOOLANT ON\nMOVEABS X2\n"), "%\nErrorError");
    EXPECT_EQ(m_errors, 2);
    // The operator learns what happened and where the marks are.
    EXPECT_NE(m_notice.find("NCP"), std::string::npos) << m_notice;
    EXPECT_NE(m_notice.find("2 lines"), std::string::npos) << m_notice;
    EXPECT_NE(m_notice.find(m_folder.Path() + "/prog.converted"), std::string::npos) << m_notice;
}

// The check beside the program replaces an earlier check of its own; a file
// of its name that holds anything else is the operator's and stays, and the
// check goes to a private folder the notice names.
TEST_F(NcpFilterTest, TheCheckReplacesOnlyAnEarlierCheck)
{
    const std::string beside = m_folder.Path() + "/prog.converted";
    const struct {
        const char* there;
        bool replaced;
    } cases[] = {{"%\nErrorError", true}, {"", true}, {"G0 X1\nM30\n", false}, {"Error G1\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.there);
        std::ofstream(beside, std::ios::trunc) << c.there;
        EXPECT_EQ(Check("MOVEABS X1\nIMF_PBL_V1.0\n"), "%\nError");
        EXPECT_EQ(DxfTestFiles::Read(beside) == c.there, !c.replaced);
        const std::string named = c.replaced ? beside : m_temp.Path() + "/";
        EXPECT_NE(m_notice.find(named), std::string::npos) << m_notice;
    }
}

TEST_F(NcpFilterTest, MarksBeforeTheStartAreWrittenInLineOrder)
{
    const std::string path = Put("late.ncp", "G5\nM2\nIMF_PBL_V1.0\nM2\n");
    NCP_Filter f(path, m_temp.Path());
    ASSERT_EQ(f.Detect(), 100);
    ASSERT_TRUE(f.Convert(nullptr));
    EXPECT_EQ(DxfTestFiles::Read(f.GetOutputFileName()), "ErrorError%\nError");
}

TEST_F(NcpFilterTest, AnUnwritableFolderUsesAPrivateFolder)
{
    const std::string path = Put("p.ncp", Ident + "M2\n");
    const std::string temp = m_temp.Path();
    // The name the check file would get in the shared folder, planted beforehand.
    const std::string planted = temp + "/p.converted";
    std::ofstream(planted) << "keep";
    ::chmod(m_folder.Path().c_str(), 0555);
    ::chmod(temp.c_str(), 0777);
    const int rc = Unprivileged::Run([&] {
        NCP_Filter f(path, temp);
        if (f.Detect() != 100)
            return 1;
        const std::string out = f.GetOutputFileName();
        const std::string folder = out.substr(0, out.rfind('/'));
        struct stat st {};
        if (folder == temp || folder.rfind(temp + "/", 0) != 0 || ::stat(folder.c_str(), &st) != 0 ||
            (st.st_mode & 077) != 0)
            return 2;
        if (!f.Convert(nullptr) || DxfTestFiles::Read(out) != "%\nError")
            return 3;
        return 0;
    });
    ::chmod(m_folder.Path().c_str(), 0755);
    if (rc == Unprivileged::CannotDrop)
        GTEST_SKIP() << "cannot drop root rights";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(DxfTestFiles::Read(planted), "keep");
}

TEST_F(NcpFilterTest, AnUnwritableCheckFileFailsWithTheReason)
{
    const std::string path = Put("q.ncp", Ident);
    std::filesystem::create_directory(m_folder.Path() + "/q.converted"); // a folder in its place
    NCP_Filter f(path, m_temp.Path());
    ASSERT_EQ(f.Detect(), 100);
    EXPECT_FALSE(f.Convert(nullptr));
    EXPECT_NE(f.Warning().find(m_folder.Path() + "/q.converted"), std::string::npos) << f.Warning();
}

} // namespace

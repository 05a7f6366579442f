/*
 * Builds support packages from real files in a temporary folder and reads them back with the unzip
 * program, so the archive is judged by a reader other than its writer. The fixture's Inputs
 * supplies the export and zip callbacks that SupportPackage::Create works with, and a test
 * replaces single members to provoke a failure. Besides the entries, the tests check that other
 * files in the chosen folder and an older package come through as they should.
 */
#include "support/SupportPackage.h"
#include "support/gui/WxZipWriter.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Replaces what the file held. The stream closes on return, so the content is complete before
// anything reads it.
void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened reads as empty text.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a command and returns its output; exit status in status.
std::string RunCommand(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // Waits for the command to end; the status is 0 only when it exited with 0.
    status = ::pclose(pipe);
    return out;
}

class SupportPackageTest : public ::testing::Test {
protected:
    // The log and the NC file lie beside the chosen folder, not in it, so a listing of that folder
    // shows only what a test or the package put there.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.Create("dz_support_"));
        fs::create_directories(Target());
        Write(Log(), "log line\n");
        Write(Nc(), "G0 X1\n");
    }
    std::string Target() const { return m_dir.Path() + "/chosen"; }
    std::string Log() const { return m_dir.Path() + "/log.txt"; }
    std::string Nc() const { return m_dir.Path() + "/part.nc"; }
    std::string Zip() const { return Target() + "/supportfile.zip"; }

    SupportPackage::Inputs Inputs(bool withNc)
    {
        SupportPackage::Inputs in;
        in.message = "the spindle stops";
        in.targetFolder = Target();
        in.logPath = Log();
        // An empty path means no NC file, and the package then has three entries instead of four.
        in.ncFile = withNc ? Nc() : "";
        in.exportParameters = [](const std::string& path) {
            std::ofstream out(path);
            out << "[General]\nMachineType=0\n";
            // The stream's state is the verdict, so a failed open or write is reported as a failed
            // export.
            return static_cast<bool>(out);
        };
        // The writer gets an open descriptor and no path; null tells the caller that it could not
        // be set up.
        in.openZip = [](int fd) -> std::unique_ptr<ZipWriter> {
            auto zip = std::make_unique<WxZipWriter>(fd);
            if (!zip->IsOk())
                return nullptr;
            return zip;
        };
        return in;
    }

    // unzip -Z1 prints one entry name per line in the archive's order, so comparing the text
    // checks the order too.
    std::string Listing()
    {
        int status = 0;
        const std::string out = RunCommand("unzip -Z1 '" + Zip() + "'", status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }

    TempFolder m_dir;
};

// The package has entries named config.ini and message.txt, and the operator's files of those
// names in the same folder must keep their content.
TEST_F(SupportPackageTest, EntriesInOrderAndTheOperatorsFilesSurvive)
{
    Write(Target() + "/config.ini", "mine");
    Write(Target() + "/message.txt", "mine too");
    Write(Zip(), "an older package");
    // The second round replaces the package of the first, as the first replaced the older file.
    for (bool withNc : {false, true}) {
        const SupportPackage::Result r = SupportPackage::Create(Inputs(withNc));
        ASSERT_TRUE(r.ok) << r.error;
        int status = 0;
        // unzip -t unpacks each entry and compares its checksum.
        const std::string test = RunCommand("unzip -tq '" + Zip() + "'", status);
        EXPECT_EQ(status, 0) << test;
        EXPECT_EQ(Listing(),
                  withNc ? "message.txt\nconfig.ini\nlog.txt\npart.nc\n" : "message.txt\nconfig.ini\nlog.txt\n");
        EXPECT_EQ(RunCommand("unzip -p '" + Zip() + "' message.txt", status), "the spindle stops");
        EXPECT_EQ(RunCommand("unzip -p '" + Zip() + "' config.ini", status), "[General]\nMachineType=0\n");
    }
    EXPECT_EQ(Read(Target() + "/config.ini"), "mine");
    EXPECT_EQ(Read(Target() + "/message.txt"), "mine too");
    // No partial file stays next to the finished package.
    EXPECT_FALSE(fs::exists(Zip() + ".part"));
}

// Links in the chosen folder, in place of the package and of the name its
// partial file once had, are never written through: the package replaces
// its link, and the files they point to keep what they held.
TEST_F(SupportPackageTest, LinksInTheChosenFolderAreNotWrittenThrough)
{
    const std::string elsewhere = m_dir.Path() + "/elsewhere";
    fs::create_directories(elsewhere);
    Write(elsewhere + "/a", "first");
    Write(elsewhere + "/b", "second");
    fs::create_symlink(elsewhere + "/a", Zip());
    fs::create_symlink(elsewhere + "/b", Zip() + ".part");
    const SupportPackage::Result r = SupportPackage::Create(Inputs(false));
    ASSERT_TRUE(r.ok) << r.error;
    // The link itself was replaced by a regular file.
    EXPECT_FALSE(fs::is_symlink(Zip()));
    EXPECT_EQ(Listing(), "message.txt\nconfig.ini\nlog.txt\n");
    EXPECT_EQ(Read(elsewhere + "/a"), "first");
    EXPECT_EQ(Read(elsewhere + "/b"), "second");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(Target()))
        left.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order. The ".part" entry left is the link made above, and
    // no other working file may remain.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"supportfile.zip", "supportfile.zip.part"}));
}

TEST_F(SupportPackageTest, LargeFilesAreCutToTheirFirstMegabyteAsText)
{
    // Exactly the limit is kept whole; one byte more is cut back to the limit.
    const std::string exact(SupportPackage::MaxEntryBytes, 'a');
    Write(Log(), exact);
    EXPECT_EQ(SupportPackage::EntryContent(Log()), exact);
    std::string longer(SupportPackage::MaxEntryBytes + 1, 'b');
    Write(Log(), longer);
    EXPECT_EQ(SupportPackage::EntryContent(Log()).size(), SupportPackage::MaxEntryBytes);
    // Content ends at the first zero byte: with it at index 10, the ten bytes before it are left.
    longer[10] = '\0';
    Write(Log(), longer);
    EXPECT_EQ(SupportPackage::EntryContent(Log()), std::string(10, 'b'));
    EXPECT_EQ(SupportPackage::EntryContent(m_dir.Path() + "/missing"), "");
    // Both kinds of separator are understood, so a Windows path is shortened here too.
    EXPECT_EQ(SupportPackage::EntryName("C:\\data\\log.txt"), "log.txt");
    EXPECT_EQ(SupportPackage::EntryName("/home/u/part.nc"), "part.nc");
}

TEST_F(SupportPackageTest, FailuresAreReportedAndLeaveTheOlderPackage)
{
    Write(Zip(), "an older package");
    SupportPackage::Inputs in = Inputs(false);
    // The export fails before the older package is replaced, so that one must still be readable.
    in.exportParameters = [](const std::string&) { return false; };
    SupportPackage::Result r = SupportPackage::Create(in);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("export"), std::string::npos) << r.error;
    EXPECT_EQ(Read(Zip()), "an older package");

    in = Inputs(false);
    // The error has to name the folder, so that the operator can see which path failed.
    in.targetFolder = m_dir.Path() + "/no/such/folder";
    r = SupportPackage::Create(in);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("no/such/folder"), std::string::npos) << r.error;
}

} // namespace

/*
 * Follows an update through the classes that the program drives: UpdateCheck looks for a newer
 * version on a worker and reports through a UiMessageQueue, UpdateDownload fetches the chosen
 * package, and UpdateInstaller keeps its path until the shutdown. The check and download tests use
 * the HTTPS fixture. The installer tests need no server and put a fake program first in PATH,
 * which records its arguments.
 */
#include "UpdateServerTest.h"

#include "foundation/UiMessageQueue.h"
#include "support/SavedEnvironment.h"
#include "support/UpdateCheck.h"
#include "support/UpdateDownload.h"
#include "support/UpdateInstaller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <variant>

namespace {

using UpdateWorkflowTest = UpdateServerTest;

// Plays the part of the UI thread: finished jobs run their callback here, on the caller's thread,
// and other messages are dropped. The result comes from Drain, and the tests expect 1 after one
// finished check.
size_t CompleteJobs(UiMessageQueue& queue)
{
    return queue.Drain([](UiMessage& message) {
        if (const auto* job = std::get_if<JobFinished>(&message))
            job->Complete();
    });
}

TEST_F(UpdateWorkflowTest, TheStartupCheckReportsOnTheDrainingThreadOnly)
{
    unsigned char otherPublic[crypto_sign_PUBLICKEYBYTES], otherSecret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(otherPublic, otherSecret);
    const std::string listing = "Dodizor2_V3.53_S100.deb\nDodizor2_V3.60_S120.deb\n";
    struct Case {
        const char* what;
        std::string signature;
        int installed;
        std::optional<std::string> chosen;
        const char* error; // empty: none expected
    };
    // The listing is the same in all cases. With 360 installed, its best entry is merely equal,
    // which must give neither a choice nor an error.
    const std::vector<Case> cases = {
        {"good listing", Sign(listing), 353, "Dodizor2_V3.60_S120.deb", ""},
        {"listing signed by another key", Sign(listing, otherSecret), 353, std::nullopt, "does not verify"},
        {"nothing newer", Sign(listing), 360, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put("/dz/releases/listing.txt", listing);
        Put("/dz/releases/listing.txt.sig", c.signature);
        // Declared before check, so the queue outlives the object that posts to it.
        UiMessageQueue queue;
        UpdateCheck check(queue);
        int calls = 0;
        UpdateCheck::Outcome got;
        ASSERT_TRUE(check.Start(Settings(), c.installed, [&](const UpdateCheck::Outcome& o) {
            ++calls;
            got = o;
        }));
        // Without waiting, calls could still be 0 only because the worker had not finished, and
        // the next check would prove nothing. Once this returns, the result must be in the queue.
        check.Wait();
        EXPECT_EQ(calls, 0) << "the worker never calls back itself";
        EXPECT_EQ(CompleteJobs(queue), 1u);
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(got.choice ? std::optional<std::string>(got.choice->name) : std::nullopt, c.chosen);
        // An empty string means no error is expected; then the outcome must carry none, so a
        // failed check cannot pass as "nothing newer".
        if (*c.error)
            EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
        else
            EXPECT_EQ(got.error, "");
    }
    for (const nlohmann::json& r : Requests())
        EXPECT_EQ(r["path"].get<std::string>().find(".deb"), std::string::npos) << "the check downloads no package";
}

TEST_F(UpdateWorkflowTest, NoCheckRunsWithoutAnUpdateTypeOrAServer)
{
    PutSigned("/dz/releases/listing.txt", "Dodizor2_V9.00_S1.deb\n");
    UiMessageQueue queue;
    UpdateCheck check(queue);
    // Settings() starts the server, and the listing offers a much newer version, so a check that
    // ran by mistake would leave a request in the record.
    ProgUpdate::Settings none = Settings();
    none.updateType = 0;
    ProgUpdate::Settings noServer = Settings();
    noServer.server.baseUrl.clear();
    for (const ProgUpdate::Settings& s : {none, noServer})
        EXPECT_FALSE(check.Start(s, 353, [](const UpdateCheck::Outcome&) { ADD_FAILURE() << "no outcome"; }));
    EXPECT_EQ(CompleteJobs(queue), 0u);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(UpdateWorkflowTest, TheDownloadReportsProgressAndIsVerified)
{
    // The payload is stored uncompressed, so the package exceeds 300000 bytes and does not arrive
    // in one piece.
    const std::string package = Deb("dodizor2", "3.60", std::string(300000, 'p'));
    PutSigned("/dz/releases/Dodizor2_V3.60_S120.deb", package);
    const UpdateSelection::Choice choice{"Dodizor2_V3.60_S120.deb", 360};
    {
        UpdateDownload download(Settings(), choice);
        std::string error;
        // Result comes first because it returns only with the outcome; the finished flag and both
        // counters have their final values after that.
        const auto offer = download.Result(error);
        ASSERT_TRUE(offer) << error;
        EXPECT_TRUE(download.Finished());
        EXPECT_EQ(download.Received(), package.size());
        EXPECT_EQ(download.Total(), package.size());
        EXPECT_EQ(std::filesystem::file_size(offer->path), package.size());
        std::filesystem::remove_all(std::filesystem::path(offer->path).parent_path());
    }

    // The operator's cancel ends the transfer; nothing is kept.
    std::string error;
    // The first call returns true (1 < 2) and the second false (2 < 2), so the transfer is stopped
    // after it has begun. curl reports this as 42, CURLE_ABORTED_BY_CALLBACK.
    size_t calls = 0;
    EXPECT_FALSE(ProgUpdate(Settings())
                     .Download(
                         choice, [&](size_t, size_t) { return ++calls < 2; }, error));
    EXPECT_NE(error.find("CURLE=42"), std::string::npos) << error;

    // Put replaces only the package; the signature stored earlier still covers the old bytes.
    Put("/dz/releases/Dodizor2_V3.60_S120.deb", package + "!");
    UpdateDownload tampered(Settings(), choice);
    EXPECT_FALSE(tampered.Result(error));
    EXPECT_NE(error.find("does not verify"), std::string::npos) << error;
}

// Redirects the install command to the fake program. The record file appears only when that
// program runs, so its mere existence tells whether an install was started.
class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.Create("dz_install_"));
        m_record = m_dir.Path() + "/pkexec.txt";
        ::setenv("PATH", (std::string(DZ_FAKE_BIN_DIR) + ":" + std::getenv("PATH")).c_str(), 1);
        ::setenv("DZ_PKEXEC_RECORD", m_record.c_str(), 1);
    }
    std::vector<std::string> Recorded() const
    {
        std::ifstream in(m_record);
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);)
            args.push_back(line);
        return args;
    }

    // Constructed with the fixture, before SetUp changes these two variables.
    SavedEnvironment m_saved{{"PATH", "DZ_PKEXEC_RECORD"}};
    TempFolder m_dir;
    std::string m_record;
};

TEST_F(InstallerTest, ThePackageIsInstalledOnceAfterTheShutdownAndOnlyWhenChosen)
{
    UpdateInstaller installer;
    std::string error;
    // With nothing scheduled there is nothing to do, and that counts as success.
    EXPECT_EQ(installer.RunAfterShutdown(error), 0);
    EXPECT_FALSE(std::filesystem::exists(m_record)) << "nothing chosen, nothing run";

    const std::string package = m_dir.Path() + "/Dodizor2_V3.60_S120.deb";
    // The file has to exist, as the last case shows, but its content does not matter to the fake
    // program.
    std::ofstream(package) << "deb";
    installer.Schedule(package);
    EXPECT_FALSE(std::filesystem::exists(m_record)) << "choosing does not install while the program runs";
    EXPECT_EQ(installer.RunAfterShutdown(error), 0) << error;
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"apt-get", "install", "--yes", package}));
    EXPECT_EQ(installer.Pending(), "");

    // The record of the first install must go, or a second run could not be told from it.
    std::filesystem::remove(m_record);
    EXPECT_EQ(installer.RunAfterShutdown(error), 0);
    EXPECT_FALSE(std::filesystem::exists(m_record)) << "installed once";

    // This file was never created. The installer has to notice that itself and return -1 with the
    // path in the error, without starting the install command.
    installer.Schedule(m_dir.Path() + "/gone.deb");
    EXPECT_EQ(installer.RunAfterShutdown(error), -1);
    EXPECT_NE(error.find("gone.deb"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_record));
}

} // namespace

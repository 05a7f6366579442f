/*
 * Runs the update path from the start-up check to the package left for installation, against an
 * HTTPS server on loopback. Put fills the served folder with signed files, CheckAtStart enables
 * the menu item if something newer is found, and choosing that item leads through the dialogs. The
 * installer's pending path shows the result. Files must be in place before the check, and dialog
 * answers must be queued before the menu item is chosen.
 */
#include "MenuFrameTest.h"
#include "foundation/UiMessageQueue.h"
#include "mainwindow/gui/HelpMenuHandlers.h"
#include "support/TempFolder.h"
#include "support/UpdateCheck.h"
#include "support/UpdateInstaller.h"
#include "support/https/HttpsTestServer.h"
#include "support/update/TestDebPackage.h"

#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <variant>

#include <wx/msgdlg.h>

namespace {

// The main window with an update server on loopback and a test signing key.
class UpdateMenuTest : public WithCertificates<MenuFrameTest> {
protected:
    void SetUp() override
    {
        // A skip in the base SetUp only returns from that function, so it has to be tested here
        // before going on.
        MenuFrameTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NE(s_certs, nullptr) << "openssl could not make the test certificates";
        ASSERT_GE(sodium_init(), 0);
        // A fresh key pair for each test: Put signs with the secret half, and Settings hands out
        // the public half to verify with.
        crypto_sign_keypair(m_public.data(), m_secret);
        ASSERT_TRUE(m_root.Create("dz_update_menu_"));
        // Put writes with ofstream, which does not create missing folders.
        std::filesystem::create_directories(m_root.Path() + "/dz/releases");
        ASSERT_TRUE(m_server.Start(DZ_UPDATE_SERVER, {s_certs->Cert("good"), s_certs->Key("good"), m_root.Path(),
                                                      m_root.Path() + "/record.jsonl"}));
        OpenFrame();
    }
    // With `sign` false only the data is replaced; a signature from an earlier Put stays beside
    // it.
    void Put(const std::string& name, const std::string& data, bool sign = true)
    {
        const std::string path = m_root.Path() + "/dz/releases/" + name;
        std::ofstream(path, std::ios::binary) << data;
        if (!sign)
            return;
        // Detached signatures have a fixed length, so the buffer is sized up front and no length
        // is asked back.
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.data()), data.size(), m_secret);
        std::ofstream(path + ".sig", std::ios::binary) << signature;
    }
    ProgUpdate::Settings Settings() const
    {
        // The port comes from the running server, so call this only after Start has succeeded.
        ProgUpdate::Settings s;
        s.server.baseUrl = "https://localhost:" + std::to_string(m_server.Port()) + "/dz";
        s.server.caFile = s_certs->Ca();
        s.updateType = 1;
        s.appName = "Dodizor2";
        s.key = m_public;
        return s;
    }
    // The start-up check as the program runs it: on a worker, offered on this thread.
    void CheckAtStart()
    {
        // Declared before the check that refers to it, so it is destroyed after it.
        UiMessageQueue queue;
        UpdateCheck check(queue);
        ASSERT_TRUE(check.Start(Settings(), 353, [this](const UpdateCheck::Outcome& outcome) {
            if (outcome.choice)
                m_frame->HelpMenu().OfferUpdate({Settings(), *outcome.choice, 353}, m_installer);
        }));
        // The result must be queued before Drain looks for it; the callback above then runs inside
        // Complete.
        check.Wait();
        queue.Drain([](UiMessage& m) {
            if (const auto* job = std::get_if<JobFinished>(&m))
                job->Complete();
        });
    }
    // The menu item's enabled state stands for the offer.
    bool Offered() const { return m_frame->Menus().ItemOf(MainMenuBar::Item::CheckUpdates)->IsEnabled(); }
    static std::string Message(wxDialog& d) { return static_cast<wxMessageDialog&>(d).GetMessage().utf8_string(); }

    UpdateSignature::PublicKey m_public{};
    unsigned char m_secret[crypto_sign_SECRETKEYBYTES] = {};
    TempFolder m_root;
    TestHttpsServer m_server;
    UpdateInstaller m_installer;
};

TEST_F(UpdateMenuTest, AFoundUpdateIsDownloadedVerifiedAndLeftForTheEnd)
{
    // The listing names the running version, 3.53 (passed as 353), and a newer one, 3.60; only the
    // latter is worth offering.
    Put("listing.txt", "Dodizor2_V3.53_S100.deb\nDodizor2_V3.60_S120.deb\n");
    const std::string package = MakeTestDeb("dodizor2", "3.60", std::string(200000, 'd'));
    Put("Dodizor2_V3.60_S120.deb", package);
    EXPECT_FALSE(Offered());
    CheckAtStart();
    ASSERT_TRUE(Offered());

    // Declined: nothing is fetched or chosen.
    Dialogs().Answer("Proceed Update", wxID_NO, [](wxDialog& d) {
        EXPECT_NE(Message(d).find("3.53"), std::string::npos);
        EXPECT_NE(Message(d).find("3.60"), std::string::npos);
    });
    Choose(MainMenuBar::Item::CheckUpdates);
    EXPECT_EQ(m_installer.Pending(), "");

    // Agreeing to the update is not enough: the warning that follows can still stop it.
    Dialogs().Answer("Proceed Update", wxID_YES);
    Dialogs().Answer("Update - Warning", wxID_NO);
    Choose(MainMenuBar::Item::CheckUpdates);
    EXPECT_EQ(m_installer.Pending(), "") << "the warning declined";

    Dialogs().Answer("Proceed Update", wxID_YES);
    Dialogs().Answer("Update - Warning", wxID_YES);
    Dialogs().Answer("Check for Updates", wxID_OK);
    Choose(MainMenuBar::Item::CheckUpdates);
    // Zero means that the queued answers were all used, so the expected dialogs did appear.
    EXPECT_EQ(Dialogs().Pending(), 0u);
    const std::string chosen = m_installer.Pending();
    ASSERT_NE(chosen, "");
    EXPECT_EQ(std::filesystem::path(chosen).filename(), "Dodizor2_V3.60_S120.deb");
    std::ifstream in(chosen, std::ios::binary);
    // Compared inside EXPECT_TRUE, so a mismatch does not print 200000 bytes.
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == package);
    // Removes the whole parent folder, which relies on the package lying in a folder of its own.
    std::filesystem::remove_all(std::filesystem::path(chosen).parent_path());
}

TEST_F(UpdateMenuTest, ATamperedPackageIsReportedAndNeverChosen)
{
    Put("listing.txt", "Dodizor2_V3.60_S120.deb\n");
    Put("Dodizor2_V3.60_S120.deb", "package");
    CheckAtStart();
    ASSERT_TRUE(Offered());
    // Replaced after the check, so the offer stands while the old signature, made for "package",
    // no longer fits the eight bytes of "package!".
    Put("Dodizor2_V3.60_S120.deb", "package!", false);
    Dialogs().Answer("Proceed Update", wxID_YES);
    Dialogs().Answer("Update Error", wxID_OK,
                     [](wxDialog& d) { EXPECT_NE(Message(d).find("does not verify"), std::string::npos); });
    Choose(MainMenuBar::Item::CheckUpdates);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(m_installer.Pending(), "");
}

TEST_F(UpdateMenuTest, AFailedOrEmptyCheckOffersNothing)
{
    Put("listing.txt", "Dodizor2_V3.60_S120.deb\n", false);
    // The right length but not a signature of the listing, so the refusal comes from verification
    // and not from a missing or short file.
    std::ofstream(m_root.Path() + "/dz/releases/listing.txt.sig") << std::string(crypto_sign_BYTES, 'x');
    CheckAtStart();
    EXPECT_FALSE(Offered()) << "a listing that does not verify";
    // Signed this time, which also overwrites the bad signature. The listing now verifies, and
    // 3.53 is refused only because it equals the running 353.
    Put("listing.txt", "Dodizor2_V3.53_S100.deb\n");
    CheckAtStart();
    EXPECT_FALSE(Offered()) << "nothing newer";
}

} // namespace

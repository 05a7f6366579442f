/*
 * Runs ProgUpdate against a local HTTPS server: Check picks a package from a signed listing and
 * downloads it, Download fetches a given choice, and RunInstall starts the install command. The
 * server fixture supplies the signing key, the served folder and the settings. Most cases change
 * one file on the server and then look at the error text and at what is left on disk. A successful
 * offer leaves its folder to the caller, so the tests remove it themselves.
 */
#include "support/ProgUpdate.h"

#include "UpdateServerTest.h"
#include "support/SavedEnvironment.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using json = nlohmann::json;

using ProgUpdateTest = UpdateServerTest;

TEST_F(ProgUpdateTest, TheNewestSignedPackageIsDownloadedIntoAPrivateFolder)
{
    // Other_V9.99 has the highest version and would win if the program name were not compared. Of
    // the two Dodizor2 entries, 3.53 equals the installed 353, which leaves 3.60.
    PutSigned("/dz/releases/listing.txt", "Dodizor2_V3.53_S100.deb\nDodizor2_V3.60_S120.deb\nOther_V9.99_S1.deb\n");
    const std::string package = Deb("dodizor2", "3.60");
    PutSigned("/dz/releases/Dodizor2_V3.60_S120.deb", package);
    std::string error;
    const auto offer = ProgUpdate(Settings()).Check(353, error);
    ASSERT_TRUE(offer) << error;
    EXPECT_EQ(offer->name, "Dodizor2_V3.60_S120.deb");
    EXPECT_EQ(offer->version, 360);
    std::ifstream in(offer->path, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == package);
    const auto folder = std::filesystem::path(offer->path).parent_path();
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Only the owner may enter the folder, so no other user can exchange the package between its
    // verification and the install.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::filesystem::remove_all(folder);

    for (const json& r : Requests())
        EXPECT_TRUE(r["auth"].is_null()) << "no account goes to the update server";
}

TEST_F(ProgUpdateTest, NothingUnverifiedIsEverOffered)
{
    // A second, valid key pair: its signatures are well formed and can fail only because they
    // belong to another key.
    unsigned char otherPublic[crypto_sign_PUBLICKEYBYTES], otherSecret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(otherPublic, otherSecret);
    const std::string listing = "Dodizor2_V4.00_S1.deb\n";
    struct Case {
        const char* what;
        std::string listingSignature;
        std::string package;
        std::string packageSignature; // empty: no signature file
        const char* error;
    };
    // The packages are plain text, not Debian archives. That is enough, because each case has to
    // be refused on a signature before the package's own name and version matter.
    const std::vector<Case> cases = {
        {"listing signed by another key", Sign(listing, otherSecret), "pkg", Sign("pkg"),
         "listing.txt does not verify"},
        {"listing without signature", "", "pkg", Sign("pkg"), "signature of /releases/listing.txt missing"},
        {"tampered package", Sign(listing), "pkg!", Sign("pkg"), "does not verify"},
        {"package signed by another key", Sign(listing), "pkg", Sign("pkg", otherSecret), "does not verify"},
        {"unsigned package", Sign(listing), "pkg", "", "signature of /releases/Dodizor2_V4.00_S1.deb missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put only adds or overwrites, so signatures of the previous case must go first. Otherwise
        // the unsigned package would still find the signature of the case before it and fail with
        // "does not verify" instead of "missing". Removing a file that does not exist is no error.
        for (const char* f : {"listing.txt.sig", "Dodizor2_V4.00_S1.deb.sig"})
            std::filesystem::remove(m_root.Path() + "/dz/releases/" + f);
        Put("/dz/releases/listing.txt", listing);
        if (!c.listingSignature.empty())
            Put("/dz/releases/listing.txt.sig", c.listingSignature);
        Put("/dz/releases/Dodizor2_V4.00_S1.deb", c.package);
        if (!c.packageSignature.empty())
            Put("/dz/releases/Dodizor2_V4.00_S1.deb.sig", c.packageSignature);
        std::string error;
        EXPECT_FALSE(ProgUpdate(Settings()).Check(353, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// The signature binds the bytes to the key, not to the listing: a signed
// package of another program or version served under the listed name is
// refused, and nothing of it stays.
TEST_F(ProgUpdateTest, ASignedPackageIsOfferedOnlyWhenItsOwnNameAndVersionAreTheListedOnes)
{
    SavedEnvironment saved({"TMPDIR"});
    // Downloads are placed below TMPDIR, so pointing it at an empty folder of this test makes
    // every leftover visible.
    TempFolder tmp;
    ASSERT_TRUE(tmp.Create("dz_update_tmp_"));
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    PutSigned("/dz/releases/listing.txt", "Dodizor2_V3.60_S120.deb\n");
    struct Case {
        const char* what;
        std::string package;
        const char* error; // null: offered
    };
    // All four are signed with the right key, so only the content can decide. The first shows that
    // the Debian revision does not count (3.60-1 matches the listed V3.60) and that dodizor2
    // matches Dodizor2 in spite of the capital.
    const Case cases[] = {
        {"the listed package", Deb("dodizor2", "3.60-1"), nullptr},
        {"an older version", Deb("dodizor2", "3.53"), "not the listed one"},
        {"another program", Deb("other", "3.60"), "not the listed one"},
        {"no package at all", "package 3.60", "no readable package"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutSigned("/dz/releases/Dodizor2_V3.60_S120.deb", c.package);
        std::string error;
        const auto offer = ProgUpdate(Settings()).Check(353, error);
        EXPECT_EQ(offer.has_value(), c.error == nullptr) << error;
        if (offer)
            std::filesystem::remove_all(std::filesystem::path(offer->path).parent_path());
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // An offered package was removed just above by the test; after a refusal ProgUpdate itself
        // must have cleaned up.
        EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
    }
}

// Every file below folder, by path relative to it.
std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    // The iterator also yields folders, so an empty folder left behind counts as a leftover too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files.push_back(std::filesystem::relative(entry.path(), folder).string());
    // Directory iteration has no fixed order. After sorting, a folder stands before the files in
    // it, because its path is a prefix of theirs.
    std::sort(files.begin(), files.end());
    return files;
}

// The package goes to disk as it arrives instead of into memory; it gets its
// name only once verified, and nothing stays of a failed or cancelled download.
TEST_F(ProgUpdateTest, ThePackageIsWrittenAsItArrivesAndNothingStaysOfAFailure)
{
    SavedEnvironment saved({"TMPDIR"});
    TempFolder tmp;
    ASSERT_TRUE(tmp.Create("dz_update_tmp_"));
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    // With 2 MiB uncompressed the body arrives in many pieces, so the progress callback gets to
    // see a half-finished file. The bytes vary with their position (i = 100 gives 13100 >> 7 =
    // 102), so swapped neighbouring bytes would show in the comparison.
    std::string payload(2 << 20, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>((i * 131) >> 7);
    const std::string package = Deb("dodizor2", "4.00", payload);
    const std::string name = "Dodizor2_V4.00_S1.deb";
    PutSigned("/dz/releases/" + name, package);
    // Built by hand, with 400 for V4.00, so Download runs alone and no listing has to be served.
    const UpdateSelection::Choice choice{name, 400};

    size_t onDisk = 0;
    std::string error;
    const auto offer = ProgUpdate(Settings())
                           .Download(
                               choice,
                               [&](size_t received, size_t) {
                                   // A call counts only if some file already holds at least the
                                   // bytes received so far. If the body were collected in memory,
                                   // onDisk would stay 0. Calls with received == 0 are left out,
                                   // because an empty file would satisfy them.
                                   for (const std::string& f : FilesBelow(tmp.Path())) {
                                       const std::string path = tmp.Path() + "/" + f;
                                       if (received > 0 && std::filesystem::is_regular_file(path) &&
                                           std::filesystem::file_size(path) >= received)
                                           onDisk = std::max(onDisk, received);
                                   }
                                   // True lets the transfer go on; returning false cancels it, as
                                   // a case below does.
                                   return true;
                               },
                               error);
    ASSERT_TRUE(offer) << error;
    EXPECT_GT(onDisk, 0u) << "the received part is on disk while the download runs";
    std::ifstream in(offer->path, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == package);
    const std::string folder = std::filesystem::path(offer->path).parent_path().filename().string();
    // Exactly one folder with one file, already under its final name: neither a signature nor a
    // partial file may lie beside it.
    EXPECT_EQ(FilesBelow(tmp.Path()), (std::vector<std::string>{folder, folder + "/" + name}));
    std::filesystem::remove_all(tmp.Path() + "/" + folder);

    struct Case {
        const char* what;
        std::string signature; // empty: none on the server
        bool cancel;
        const char* error;
    };
    // The served package stays the same throughout; tampering is imitated by a signature made over
    // one byte more. A cancel shows up as a failed curl_easy_perform, not as a silent end.
    const Case cases[] = {
        {"tampered package", Sign(package + "!"), false, "does not verify"},
        {"unsigned package", "", false, "missing"},
        {"cancelled", Sign(package), true, "curl_easy_perform"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(m_root.Path() + "/dz/releases/" + name + ".sig");
        if (!c.signature.empty())
            Put("/dz/releases/" + name + ".sig", c.signature);
        EXPECT_FALSE(ProgUpdate(Settings())
                         .Download(
                             choice, [&c](size_t, size_t) { return !c.cancel; }, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(FilesBelow(tmp.Path()).empty());
    }
    // The signature from the cancelled case is still on the server, so the 404 can only concern
    // the package.
    std::filesystem::remove(m_root.Path() + "/dz/releases/" + name);
    EXPECT_FALSE(ProgUpdate(Settings())
                     .Download(
                         choice, [](size_t, size_t) { return true; }, error));
    EXPECT_NE(error.find("status 404"), std::string::npos) << error;
    EXPECT_TRUE(FilesBelow(tmp.Path()).empty()) << "a missing package";
}

TEST_F(ProgUpdateTest, ChannelsAndVersions)
{
    // The listing exists only in the testing folder. An empty error therefore also proves that
    // type 2 read that folder, since a missing listing would have set one.
    PutSigned("/dz/testing/listing.txt", "Dodizor2_V3.53_S9.deb\n");
    std::string error;
    EXPECT_FALSE(ProgUpdate(Settings(2)).Check(353, error)) << "the installed version is not offered again";
    EXPECT_TRUE(error.empty()) << error;
    // No offer can mean two things, and only error tells them apart: empty when nothing is newer,
    // filled when the check failed.
    EXPECT_FALSE(ProgUpdate(Settings(3)).Check(353, error));
    EXPECT_EQ(error, "unknown update type 3");
    EXPECT_EQ(ProgUpdate::ChannelPath(1), "/releases/");
    EXPECT_EQ(ProgUpdate::ChannelPath(2), "/testing/");
}

TEST_F(ProgUpdateTest, TheInstallGetsThePackagePathByArgumentVector)
{
    SavedEnvironment saved({"PATH", "DZ_PKEXEC_RECORD"});
    // The fake folder goes in front of PATH, so its program is found first and writes its
    // arguments to this record instead of installing anything.
    const std::string record = m_records.Path() + "/pkexec.txt";
    ::setenv("PATH", (std::string(DZ_FAKE_BIN_DIR) + ":" + std::getenv("PATH")).c_str(), 1);
    ::setenv("DZ_PKEXEC_RECORD", record.c_str(), 1);
    const std::string path = m_records.Path() + "/Dodizor2 V4;rm -rf x.deb"; // a shell would split this
    std::string error;
    EXPECT_EQ(ProgUpdate::RunInstall(ProgUpdate::InstallCommand(path), error), 0) << error;
    std::ifstream in(record);
    std::vector<std::string> args;
    // The record holds one argument per line, so a path split at its spaces would show up as extra
    // entries.
    for (std::string line; std::getline(in, line);)
        args.push_back(line);
    EXPECT_EQ(args, (std::vector<std::string>{"apt-get", "install", "--yes", path}));

    // A program that cannot be started gives -1 and is named in the error.
    EXPECT_EQ(ProgUpdate::RunInstall({"dz-no-such-program"}, error), -1);
    EXPECT_NE(error.find("dz-no-such-program"), std::string::npos);
}

} // namespace

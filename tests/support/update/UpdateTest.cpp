/*
 * Tests the two parts of an update that need no server: choosing a package from listing text, and
 * checking a signature against a file or bytes in memory. The selection tests work on plain
 * strings; the signature tests make a fresh key pair and sign their own data.
 */
#include "support/UpdateSelection.h"
#include "support/UpdateSignature.h"

#include "support/TempFolder.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using US = UpdateSelection;

TEST(UpdateSelectionTest, InstalledVersion)
{
    // Major and minor digits are joined, so V3.53 becomes 353, and the date after the space is
    // ignored. Text without a readable version gives no value rather than 0, which would make
    // every package look newer.
    EXPECT_EQ(US::InstalledVersion("V3.53 17-Apr-2026"), 353);
    EXPECT_EQ(US::InstalledVersion("V4.00"), 400);
    EXPECT_EQ(US::InstalledVersion("Vx.1"), std::nullopt);
    EXPECT_EQ(US::InstalledVersion(""), std::nullopt);
}

TEST(UpdateSelectionTest, ListingLines)
{
    // Carriage returns are cut, only the part after the last slash or backslash is kept, and empty
    // or blank lines are dropped.
    EXPECT_EQ(US::ParseListing("a.deb\r\nsub/b.deb\nc:\\x\\c.deb\n\n  \n"),
              (std::vector<std::string>{"a.deb", "b.deb", "c.deb"}));
}

TEST(UpdateSelectionTest, ChoosesTheHighestNewerVersionFirstListed)
{
    struct Case {
        std::vector<std::string> names;
        std::optional<std::string> chosen;
    };
    const Case cases[] = {
        {{"Dz_V3.53_S100.deb"}, std::nullopt},                              // equal is not offered
        {{"Dz_V3.60_S1.deb", "Dz_V3.70_S2.deb"}, "Dz_V3.70_S2.deb"},        // higher wins
        {{"Dz_V3.70_S1.deb", "Dz_V3.70_S2.deb"}, "Dz_V3.70_S1.deb"},        // first of equal
        {{"Dz_V3.6_S1.deb"}, std::nullopt},                                 // "3.6" reads 36
        {{"dz_V3.90_S1.deb", "DzX_V3.90_S1.deb"}, std::nullopt},            // name and case
        {{"Dz_S1_V3.90.deb", "Dz_V3.90.deb"}, std::nullopt},                // "_S" before "_V", none
        {{"Dz_V3.90_S1.deb;rm -rf", "Dz_V3.80_S1.deb"}, "Dz_V3.80_S1.deb"}, // unsafe names never
        {{"Dz_Vx_S1.deb", "Dz_V3.54_S1.deb"}, "Dz_V3.54_S1.deb"},
    };
    for (const Case& c : cases) {
        // 353 counts as installed in each case. In the last one Vx has no readable version and is
        // passed over, and V3.54 reads as 354, just enough to win.
        const auto choice = US::FindNewest(c.names, "Dz", 353);
        if (!c.chosen) {
            EXPECT_FALSE(choice) << c.names.front();
        } else {
            // Fatal, because the next line dereferences choice.
            ASSERT_TRUE(choice) << c.names.front();
            EXPECT_EQ(choice->name, *c.chosen);
        }
    }
    EXPECT_EQ(US::FindNewest({"Dz_V3.70_S2.deb"}, "Dz", 353)->version, 370);
}

class UpdateSignatureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(m_public.data(), m_secret);
    }
    std::string Sign(const std::string& data)
    {
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.data()), data.size(), m_secret);
        return signature;
    }
    UpdateSignature::PublicKey m_public{};
    unsigned char m_secret[crypto_sign_SECRETKEYBYTES];
};

TEST_F(UpdateSignatureTest, OnlyTheUntouchedPackageWithItsKeysSignatureVerifies)
{
    TempFolder dir;
    ASSERT_TRUE(dir.Create("dz_update_"));
    const std::string path = dir.Path() + "/Dz_V3.70_S2.deb";
    const std::string package(200000, 'p');
    std::ofstream(path, std::ios::binary) << package;
    const std::string signature = Sign(package);

    EXPECT_TRUE(UpdateSignature::VerifyFile(path, signature, m_public));
    // libsodium's detached verification takes no signature length and reads crypto_sign_BYTES from
    // the pointer, so a short signature has to be turned down by its size.
    EXPECT_FALSE(UpdateSignature::VerifyFile(path, "", m_public)) << "unsigned";
    EXPECT_FALSE(UpdateSignature::VerifyFile(path, signature, UpdateSignature::ReleaseKey())) << "another key";
    std::string otherSignature = signature;
    // A single flipped bit keeps the length right, so only the cryptographic check can notice it.
    otherSignature[5] ^= 1;
    EXPECT_FALSE(UpdateSignature::VerifyFile(path, otherSignature, m_public)) << "wrong signature";
    // Appending changes the file for good, so the checks that need the untouched package have to
    // come before this. The file now has 200001 bytes and the old signature must fail.
    std::ofstream(path, std::ios::binary | std::ios::app) << 'x';
    EXPECT_FALSE(UpdateSignature::VerifyFile(path, signature, m_public)) << "tampered";
    // A file that cannot be read counts as not verified.
    EXPECT_FALSE(UpdateSignature::VerifyFile(dir.Path() + "/missing", signature, m_public));
    EXPECT_TRUE(UpdateSignature::Verify("listing\n", Sign("listing\n"), m_public));
}

} // namespace

/*
 * Exercises the firmware update from image to module without hardware: the random sequence behind
 * the key, the key itself, the file checks, the version rules, the file proposal and the block
 * transfer. Images are built in memory and handed over through Assign, or written to a temporary
 * folder for Load and Run. A fake target takes the module's place, keeps what it is sent and
 * refuses at the step a test picks. Run has to turn down a bad file before the target is opened,
 * and Transfer has to close an opened target once, whatever the outcome.
 */
#include "driver/FirmwareUpdate.h"
#include "driver/CRuntimeRandom.h"
#include "driver/FirmwareFile.h"
#include "driver/FirmwareTarget.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A valid image: pattern bytes, a header word and the zlib CRC of the image.
std::vector<uint8_t> MakeFirmwareImage(uint32_t header = 0x11223344u, uint8_t salt = 7)
{
    std::vector<uint8_t> bytes(FirmwareFile::kFileSize);
    // Each byte keeps the low eight bits of the sum: with salt 7, index 9 gives 279 + 7 = 286,
    // stored as 30. One 224-byte block further on the pattern is shifted by 32, so neighbouring
    // blocks differ and a swapped or repeated one shows in the received bytes.
    for (size_t i = FirmwareFile::kHeaderSize; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 31 + salt);
    // Least significant byte first: 0x11223344 becomes 44 33 22 11 in bytes 4 to 7.
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8_t>(header >> (8 * i));
    // Must follow the pattern loop, since the sum covers everything from byte 8 on. The header
    // word and the CRC field lie outside it, so a different header leaves the CRC valid.
    const uLong crc = crc32(0L, bytes.data() + 8, static_cast<uInt>(bytes.size() - 8));
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(crc >> (8 * i));
    return bytes;
}

// A folder of firmware files for one test.
class FirmwareFolder {
public:
    // EXPECT rather than ASSERT, because the fatal form returns from the function and cannot be
    // used in a constructor.
    FirmwareFolder() { EXPECT_TRUE(m_folder.Create("dz_fw_")); }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const fs::path p = fs::path(m_folder.Path()) / name;
        // The unnamed stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    std::string Path() const { return m_folder.Path(); }

private:
    TempFolder m_folder;
};

// Records what a transfer did; can refuse at any step.
class FakeTarget : public FirmwareTarget {
public:
    bool openOk = true, keyOk = true, finalOk = true;
    // Compared with the number of blocks taken so far, which is never negative, so -1 refuses
    // none.
    int failAtBlock = -1;
    // This level and the reference below are a verdict that Transfer accepts; the tests lower each
    // by one to get Rejected.
    int level = 4095;
    uint16_t reference = 32576;

    int opens = 0, closes = 0;
    std::vector<uint8_t> key;
    std::vector<std::pair<uint32_t, int>> blocks;
    std::vector<uint8_t> received;

    bool Open() override
    {
        ++opens;
        return openOk;
    }
    bool SetKey(const uint8_t* key128) override
    {
        key.assign(key128, key128 + 128);
        return keyOk;
    }
    bool WriteBlock(uint32_t address, int length, const uint8_t* data) override
    {
        // The count of accepted blocks is also the index of the one now offered. A refused block
        // is not recorded, so the count stays put and a repeated attempt is refused too.
        if (static_cast<int>(blocks.size()) == failAtBlock)
            return false;
        blocks.emplace_back(address, length);
        received.insert(received.end(), data, data + length);
        return true;
    }
    bool FinalStatus(int& outLevel, uint16_t& outReference) override
    {
        outLevel = level;
        outReference = reference;
        return finalOk;
    }
    void Close() override { ++closes; }
};

} // namespace

TEST(CRuntimeRandom, SeedOneGivesTheRuntimeSequence)
{
    CRuntimeRandom random(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected)
        EXPECT_EQ(random.Next(), value);
}

TEST(CRuntimeRandom, ValuesStayWithinFifteenBits)
{
    // A seed with its top bit set, to show that large seeds do not lead to negative values.
    CRuntimeRandom random(0xDEADBEEFu);
    for (int i = 0; i < 10000; ++i) {
        const int v = random.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 0x7FFF);
    }
}

TEST(FirmwareKey, HoldsSeedHeaderAndLowBytesFromTheFifthValue)
{
    FirmwareFile file;
    ASSERT_EQ(file.Assign(MakeFirmwareImage(0xA1B2C3D4u)), FirmwareError::None);
    const uint32_t seed = 0x01020304u;
    const auto key = file.MakeKey(seed);

    EXPECT_EQ(key[0], 0x04);
    EXPECT_EQ(key[1], 0x03);
    EXPECT_EQ(key[2], 0x02);
    EXPECT_EQ(key[3], 0x01);
    EXPECT_EQ(key[4], 0xD4);
    EXPECT_EQ(key[5], 0xC3);
    EXPECT_EQ(key[6], 0xB2);
    EXPECT_EQ(key[7], 0xA1);

    // Four values are drawn and dropped, then one is used per byte: byte 8 takes the fifth value
    // and byte 127 the 124th.
    CRuntimeRandom random(seed);
    for (int k = 0; k < 4; ++k)
        random.Next();
    for (size_t i = 8; i < 128; ++i)
        EXPECT_EQ(key[i], random.Next() & 0xFF) << "byte " << i;
}

TEST(FirmwareKey, SeedOneStartsWithTheKnownSequence)
{
    FirmwareFile file;
    ASSERT_EQ(file.Assign(MakeFirmwareImage()), FirmwareError::None);
    // The dropped values are 41, 18467, 6334 and 26500. The fifth, 19169, is 74 * 256 + 225, so
    // byte 8 must be 225.
    const auto key = file.MakeKey(1);
    // Fifth and following values of the sequence for seed 1: 19169, 15724, 11478.
    EXPECT_EQ(key[8], 19169 & 0xFF);
    EXPECT_EQ(key[9], 15724 & 0xFF);
    EXPECT_EQ(key[10], 11478 & 0xFF);
}

TEST(FirmwareFileCheck, SizeAndCrcDecide)
{
    FirmwareFolder folder;
    std::vector<uint8_t> good = MakeFirmwareImage();
    std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> badCrc = good;
    // Flips one bit inside the range the CRC covers; the size stays right, so only the CRC can
    // refuse this file.
    badCrc[100] ^= 0x01;

    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        FirmwareError expected;
    } cases[] = {{"good V140.rom", &good, FirmwareError::None},
                 {"short V140.rom", &shorter, FirmwareError::InvalidFile},
                 {"long V140.rom", &longer, FirmwareError::InvalidFile},
                 {"crc V140.rom", &badCrc, FirmwareError::InvalidFile}};
    for (const Case& c : cases) {
        // A new object for each case, so that IsLoaded cannot reflect an earlier success.
        FirmwareFile file;
        EXPECT_EQ(file.Load(folder.Write(c.name, *c.bytes)), c.expected) << c.name;
        EXPECT_EQ(file.IsLoaded(), c.expected == FirmwareError::None) << c.name;
    }
    FirmwareFile missing;
    EXPECT_EQ(missing.Load(folder.Path() + "/absent V140.rom"), FirmwareError::FileNotFound);
}

TEST(FirmwareFileCheck, VersionRules)
{
    // Only the two strings are judged, so the paths need not exist. Hardware 1.10 and 1.20 refuse
    // files below V140, while 1.05 still takes V135. On hardware 1.00 the Corvane and Lumark names
    // are refused at V140 but Corvane passes at V135 and V141, and a suffix such as "V1.00a"
    // changes nothing.
    struct Case {
        const char* hardware;
        const char* path;
        FirmwareError expected;
    } cases[] = {
        {"Hw V1.20", "/u/Sepral V135.rom", FirmwareError::NeedsNewerFirmware},
        {"Hw V1.20", "/u/Sepral V140.rom", FirmwareError::None},
        {"Hw V1.10", "/u/Sepral V139.rom", FirmwareError::NeedsNewerFirmware},
        {"Hw V1.05", "/u/Sepral V135.rom", FirmwareError::None},
        {"Hw V1.00", "/u/Corvane V140.rom", FirmwareError::IncompatibleFirmware},
        {"Hw V1.00", "/u/Lumark V140.rom", FirmwareError::IncompatibleFirmware},
        {"Hw V1.00", "/u/Corvane V141.rom", FirmwareError::None},
        {"Hw V1.00", "/u/Corvane V135.rom", FirmwareError::None},
        {"Hw V1.00", "/u/Sepral V140.rom", FirmwareError::None},
        {"Hw V1.00a", "/u/Corvane Plus V140.rom", FirmwareError::IncompatibleFirmware},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirmwareFile::CheckVersion(c.hardware, c.path), c.expected) << c.hardware << " " << c.path;
}

TEST(FirmwareFileCheck, ProposesTheGreatestMatchingName)
{
    FirmwareFolder folder;
    const auto image = MakeFirmwareImage();
    folder.Write("Corvane Mill V135.rom", image);
    folder.Write("Corvane Mill V140.rom", image);
    folder.Write("Corvane Mill V150.txt", image);
    folder.Write("Sepral V199.rom", image);
    // A folder whose name would sort above every file here; it must not be proposed, as only files
    // count.
    fs::create_directories(folder.Path() + "/Corvane Mill V999.rom");

    const std::string prefix = FirmwareFile::MaskPrefix("Corvane Mill controller");
    EXPECT_EQ(prefix, "Corvane Mill");
    EXPECT_EQ(FirmwareFile::ProposeFile(folder.Path(), prefix), "Corvane Mill V140.rom");
    EXPECT_EQ(FirmwareFile::ProposeFile(folder.Path(), "Dravel"), "");
    EXPECT_EQ(FirmwareFile::ProposeFile(folder.Path() + "/absent", prefix), "");
}

TEST(FirmwareTransfer, BlockLengthsCoverTheImage)
{
    // 146 full blocks of 224 bytes reach 32704, and the last 96 bytes make up 32800. At the end
    // address the length is 0.
    EXPECT_EQ(FirmwareUpdate::BlockCount(), 147);
    EXPECT_EQ(FirmwareUpdate::BlockLength(0), 224);
    EXPECT_EQ(FirmwareUpdate::BlockLength(32480), 224);
    EXPECT_EQ(FirmwareUpdate::BlockLength(32704), 96);
    EXPECT_EQ(FirmwareUpdate::BlockLength(32800), 0);
}

TEST(FirmwareTransfer, SendsKeyAndEveryBlockThenCloses)
{
    FirmwareFile file;
    const auto image = MakeFirmwareImage(0x55667788u);
    ASSERT_EQ(file.Assign(image), FirmwareError::None);
    FakeTarget target;
    std::vector<uint32_t> progress;

    EXPECT_EQ(FirmwareUpdate::Transfer(file, target, 1234u, [&](uint32_t a) { progress.push_back(a); }),
              FirmwareError::None);

    EXPECT_EQ(target.opens, 1);
    EXPECT_EQ(target.closes, 1);
    const auto key = file.MakeKey(1234u);
    EXPECT_EQ(target.key, std::vector<uint8_t>(key.begin(), key.end()));
    ASSERT_EQ(target.blocks.size(), 147u);
    EXPECT_EQ(target.blocks.front(), std::make_pair(0u, 224));
    EXPECT_EQ(target.blocks[1], std::make_pair(224u, 224));
    EXPECT_EQ(target.blocks.back(), std::make_pair(32704u, 96));
    // Block addresses count from the first byte after the eight header bytes, so address 0 carries
    // file byte 8 and the header is not sent as block data.
    EXPECT_EQ(target.received, std::vector<uint8_t>(image.begin() + 8, image.end()));
    ASSERT_FALSE(progress.empty());
    // The last report is the end address, not the start of the last block.
    EXPECT_EQ(progress.back(), 32800u);
}

TEST(FirmwareTransfer, VerdictAndFailuresAlwaysCloseTheModule)
{
    FirmwareFile file;
    ASSERT_EQ(file.Assign(MakeFirmwareImage()), FirmwareError::None);
    // The closes column separates a module that was opened, which is closed even when the key or a
    // block is refused, from one whose Open failed, which must not be closed.
    struct Case {
        const char* what;
        void (*setup)(FakeTarget&);
        FirmwareError expected;
        int closes;
    } cases[] = {
        {"accepted", [](FakeTarget&) {}, FirmwareError::None, 1},
        {"level one short", [](FakeTarget& t) { t.level = 4094; }, FirmwareError::Rejected, 1},
        {"reference one short", [](FakeTarget& t) { t.reference = 32575; }, FirmwareError::Rejected, 1},
        {"no final status", [](FakeTarget& t) { t.finalOk = false; }, FirmwareError::Rejected, 1},
        {"block 60 refused", [](FakeTarget& t) { t.failAtBlock = 60; }, FirmwareError::CommunicationLost, 1},
        {"key refused", [](FakeTarget& t) { t.keyOk = false; }, FirmwareError::KeyRefused, 1},
        {"not opened", [](FakeTarget& t) { t.openOk = false; }, FirmwareError::CommunicationLost, 0},
    };
    for (const Case& c : cases) {
        FakeTarget target;
        c.setup(target);
        EXPECT_EQ(FirmwareUpdate::Transfer(file, target, 9u), c.expected) << c.what;
        EXPECT_EQ(target.closes, c.closes) << c.what;
    }
    FakeTarget broken;
    broken.failAtBlock = 60;
    FirmwareUpdate::Transfer(file, broken, 9u);
    // Blocks 0 to 59 arrived and nothing was sent after the refusal.
    EXPECT_EQ(broken.blocks.size(), 60u);
}

TEST(FirmwareTransfer, ChecksTheFileBeforeOpeningTheModule)
{
    FirmwareFolder folder;
    std::vector<uint8_t> bad = MakeFirmwareImage();
    bad[0] ^= 0xFF;
    const std::string badPath = folder.Write("Sepral V140.rom", bad);
    // The image is valid, so only the V135 in the name can refuse it on this hardware.
    const std::string oldPath = folder.Write("Sepral V135.rom", MakeFirmwareImage());
    const std::string goodPath = folder.Write("Sepral V141.rom", MakeFirmwareImage());

    // One target serves all the runs, so its counters add up: still no open after three refusals,
    // then exactly one.
    FakeTarget target;
    EXPECT_EQ(FirmwareUpdate::Run("Hw V1.20", badPath, target, 1u), FirmwareError::InvalidFile);
    EXPECT_EQ(FirmwareUpdate::Run("Hw V1.20", oldPath, target, 1u), FirmwareError::NeedsNewerFirmware);
    EXPECT_EQ(FirmwareUpdate::Run("Hw V1.20", folder.Path() + "/none V150.rom", target, 1u),
              FirmwareError::FileNotFound);
    EXPECT_EQ(target.opens, 0);
    EXPECT_EQ(FirmwareUpdate::Run("Hw V1.20", goodPath, target, 1u), FirmwareError::None);
    EXPECT_EQ(target.opens, 1);
    EXPECT_EQ(target.closes, 1);
}

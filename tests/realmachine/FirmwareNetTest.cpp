// A firmware update through the driver against the module emulator's update
// mode: accepted, refused, and broken off halfway then tried again.

#include "EmulatedModules.h"

#include "driver/DriverFirmwareTarget.h"
#include "driver/FirmwareFile.h"
#include "driver/FirmwareUpdate.h"
#include "driver/ModuleState.h"
#include "io/IoMapping.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

// Builds a small valid firmware image in memory and sends it to the emulated controller. Each test
// starts the emulator itself, because the checksum it is told to expect decides whether the image
// is accepted.
class FirmwareNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = EmulatedModules::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        // A fatal failure inside Create only leaves Create; the macro makes SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(m_modules.Create(&m_map, "firmware"));
        std::vector<uint8_t> bytes(FirmwareFile::kFileSize);
        // The first eight bytes are the header and stay out of the checksum; the pattern starts
        // with 8 * 7 + 3 = 59 and is cut to a byte.
        for (size_t i = 8; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        m_crc = static_cast<uint32_t>(crc32(0L, bytes.data() + 8, static_cast<uInt>(bytes.size() - 8)));
        // The checksum goes in lowest byte first: 0x12345678 is stored as 78 56 34 12. Bytes 4 to
        // 7 stay zero.
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(m_crc >> (8 * i));
        ASSERT_EQ(m_file.Assign(bytes), FirmwareError::None);
    }
    // GoogleTest calls this after a skipped or failed SetUp too, so Destroy may run without a
    // completed Create.
    void TearDown() override { m_modules.Destroy(&m_map); }

    std::string CrcText(uint32_t crc) const
    {
        // Eight digits padded with zeros, so 0xab becomes 000000ab; with the terminator that fits
        // the buffer.
        char text[16];
        std::snprintf(text, sizeof text, "%08x", crc);
        return text;
    }

    // The controller's handle after a scan; it stays closed.
    uint32_t ControllerHandle()
    {
        DoriVozevu& driver = *m_modules.driver;
        // Handle 0 ends the list, which is why 0 can also mean not found. The MAC address tells
        // the controller from other modules.
        for (uint32_t h = driver.FirstFreeModule(); h != 0; h = driver.NextFreeModule(h)) {
            ModuleInfoRecord record;
            if (driver.GetModuleInfo(h, &record, sizeof record) &&
                std::memcmp(record.mac, m_modules.controllerMac.Bytes(), 6) == 0)
                return h;
        }
        return 0;
    }

    FirmwareError Update(uint32_t handle, int* progressCalls = nullptr)
    {
        DriverFirmwareTarget target(*m_modules.driver, handle);
        // The callback counts progress reports only when the caller passed a counter.
        return FirmwareUpdate::Transfer(m_file, target, 12345u, [progressCalls](uint32_t) {
            if (progressCalls != nullptr)
                ++*progressCalls;
        });
    }

    EmulatedModules m_modules;
    IoMapping m_map;
    FirmwareFile m_file;
    uint32_t m_crc = 0;
};

} // namespace

TEST_F(FirmwareNet, MatchingImageIsAccepted)
{
    ASSERT_NO_FATAL_FAILURE(m_modules.Start({"--update-crc", CrcText(m_crc)}));
    const uint32_t handle = ControllerHandle();
    ASSERT_NE(handle, 0u);
    int progress = 0;
    EXPECT_EQ(Update(handle, &progress), FirmwareError::None);
    EXPECT_GE(progress, 147);
    ModuleInfoRecord record;
    ASSERT_TRUE(m_modules.driver->GetModuleInfo(handle, &record, sizeof record));
    EXPECT_NE(record.state, STAT_UPDATE) << "closed after the transfer";
}

TEST_F(FirmwareNet, OtherImageIsRejected)
{
    // Flipping the lowest bit makes the expected checksum differ from that of the image, which
    // itself stays well formed.
    ASSERT_NO_FATAL_FAILURE(m_modules.Start({"--update-crc", CrcText(m_crc ^ 1u)}));
    const uint32_t handle = ControllerHandle();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(Update(handle), FirmwareError::Rejected);
}

TEST_F(FirmwareNet, SilenceAfterBlockSixtyBreaksItAndARetrySucceeds)
{
    ASSERT_NO_FATAL_FAILURE(m_modules.Start({"--update-crc", CrcText(m_crc), "--update-silent-after", "60"}));
    const uint32_t handle = ControllerHandle();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(Update(handle), FirmwareError::CommunicationLost);
    ModuleInfoRecord record;
    ASSERT_TRUE(m_modules.driver->GetModuleInfo(handle, &record, sizeof record));
    EXPECT_NE(record.state, STAT_UPDATE) << "the module is closed after a broken transfer";

    // The emulator process keeps running, so its silence has to be lifted before the retry can get
    // answers.
    ASSERT_NO_FATAL_FAILURE(m_modules.Command("update-silent-after -1"));
    ASSERT_NO_FATAL_FAILURE(m_modules.Command("silent 0"));
    // Scans again rather than reusing the handle from the broken transfer.
    const uint32_t again = ControllerHandle();
    ASSERT_NE(again, 0u);
    EXPECT_EQ(Update(again), FirmwareError::None);
}

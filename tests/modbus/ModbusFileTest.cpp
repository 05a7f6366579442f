/*
 * Checks how the Modbus model is loaded from and saved to a ParaFile of keys and text values. A
 * test fills m_file through the helpers, sets NumDevices and NumRegisters where it has entries,
 * then calls Load and looks at what the limits and filters let through. Register entries refer to
 * their device by address. The last test goes the other way: it builds a model in memory, saves
 * it, compares the bytes with a golden file and loads the result into a second model.
 */
#include "modbus/Modbus.h"
#include "modbus/ModbusDevice.h"
#include "modbus/ModbusRegister.h"

#include "foundation/FakeClock.h"
#include "parameters/ParaFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class ModbusFileTest : public ::testing::Test {
protected:
    void Set(const std::string& key, const std::string& value) { m_file.SetValue(key, value); }
    void Device(int i, const std::string& address, const std::string& name)
    {
        Set(Key("DevAdr", i), address);
        Set(Key("DevName", i), name);
    }
    // The name comes from the entry index, so a test can tell which of two entries with the same
    // key was kept.
    void Register(int i, const std::string& address, int number, int write, const std::string& interval = "100")
    {
        Set(Key("RegAdr", i), address);
        Set(Key("RegNum", i), std::to_string(number));
        Set(Key("RegName", i), "r" + std::to_string(i));
        Set(Key("RegInterval", i), interval);
        Set(Key("RegWrite", i), std::to_string(write));
    }
    // Pads the index to two digits: Key("DevAdr", 3) gives DevAdr_03.
    static std::string Key(const char* stem, int i)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s_%02d", stem, i);
        return buf;
    }

    FakeClock m_clock;
    Modbus m_modbus{m_clock};
    ParaFile m_file;
};

TEST_F(ModbusFileTest, SettingsTakeTheirDefaultsAndLimits)
{
    struct Case {
        const char* baud;
        const char* timeout;
        const char* hex;
        int wantBaud;
        int wantTimeout;
        bool wantHex;
    };
    // One model loads each row in turn, so the last row also shows that -5 brings the timeout back
    // to 100 instead of leaving the 250 of the row before.
    const Case cases[] = {
        {"4800", "0", nullptr, 9600, 100, true},
        {nullptr, nullptr, "0", 9600, 100, false},
        {"115200", "250", "1", 115200, 250, true},
        {"9600", "-5", "0", 9600, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wantBaud);
        ParaFile file;
        if (c.baud != nullptr)
            file.SetValue("Baudrate", c.baud);
        if (c.timeout != nullptr)
            file.SetValue("Timeout", c.timeout);
        if (c.hex != nullptr)
            file.SetValue("DisplayHex", c.hex);
        m_modbus.Load(file);
        EXPECT_EQ(m_modbus.GetBaudrate(), c.wantBaud);
        EXPECT_EQ(m_modbus.GetTimeout(), c.wantTimeout);
        EXPECT_EQ(m_modbus.IsDisplayHex(), c.wantHex);
    }
}

TEST_F(ModbusFileTest, UnusableEntriesAreDropped)
{
    Device(0, "0", "zero");
    Device(1, "256", "too big");
    Device(2, "5", "five");
    Set("NumDevices", "3");
    Register(0, "5", 10, 0);
    Register(1, "7", 11, 0); // no such device
    Register(2, "5", 10, 0); // duplicate key
    Register(3, "0", 12, 0);
    Register(4, "5", 10, 1); // the write twin is its own register
    Set("NumRegisters", "5");
    m_modbus.Load(m_file);
    // Addresses 0 and 256 lie just outside 1 to 255, which leaves device 5. Register entries 0 and
    // 4 stay, and the name r0 shows that the first of two equal keys wins.
    EXPECT_EQ(m_modbus.GetNumDevices(), 1);
    ASSERT_NE(m_modbus.FindDevice(5), nullptr);
    EXPECT_EQ(m_modbus.FindDevice(5)->GetName(), "five");
    EXPECT_EQ(m_modbus.GetNumRegisters(), 2);
    EXPECT_EQ(m_modbus.FindDevice(5)->GetRegisterCount(), 2);
    EXPECT_EQ(m_modbus.FindRegister(ModbusRegister::MakeKey(5, 10, false))->GetName(), "r0");
}

TEST_F(ModbusFileTest, IntervalIsClampedToADay)
{
    Device(0, "1", "");
    Set("NumDevices", "1");
    Register(0, "1", 1, 0, "2147483647");
    Register(1, "1", 2, 0, "-40");
    // A full day in milliseconds, 24 * 3600 * 1000, must pass unchanged, while -40 is raised to 0.
    Register(2, "1", 3, 0, "86400000");
    Set("NumRegisters", "3");
    m_modbus.Load(m_file);
    EXPECT_EQ(m_modbus.FindRegister(ModbusRegister::MakeKey(1, 1, false))->GetPollInterval(), Modbus::kMaxInterval);
    EXPECT_EQ(m_modbus.FindRegister(ModbusRegister::MakeKey(1, 2, false))->GetPollInterval(), 0);
    EXPECT_EQ(m_modbus.FindRegister(ModbusRegister::MakeKey(1, 3, false))->GetPollInterval(), 86'400'000);
}

TEST_F(ModbusFileTest, KeepExistingRenamesButKeepsPresentRegisters)
{
    m_modbus.AddRegister(1, "old", 10, "present", 500, false, false);
    Set("KeepExisting", "1");
    Device(0, "1", "new");
    Set("NumDevices", "1");
    // Same key as the register added above, so neither the name r0 nor the interval 40 may reach
    // it.
    Register(0, "1", 10, 0, "40");
    Register(1, "1", 11, 0);
    Set("NumRegisters", "2");
    m_modbus.Load(m_file);
    EXPECT_EQ(m_modbus.FindDevice(1)->GetName(), "new");
    EXPECT_EQ(m_modbus.FindDevice(1)->GetRegisterCount(), 2);
    const ModbusRegister* present = m_modbus.FindRegister(ModbusRegister::MakeKey(1, 10, false));
    EXPECT_EQ(present->GetName(), "present");
    EXPECT_EQ(present->GetPollInterval(), 500);

    // Without KeepExisting a load replaces the devices, so an empty file leaves none.
    ParaFile fresh;
    m_modbus.Load(fresh);
    EXPECT_EQ(m_modbus.GetNumDevices(), 0);
}

TEST_F(ModbusFileTest, MissingAxisKeysLeaveTheAxis)
{
    m_modbus.SetAxisStepMode(3, 2);
    // The number in the key is the axis. Axis 3 has no key and keeps its mode, although this load
    // does not ask to keep existing entries.
    Set("AxisStepMode_04", "1");
    m_modbus.Load(m_file);
    EXPECT_EQ(m_modbus.GetAxisStepMode(3), 2);
    EXPECT_EQ(m_modbus.GetAxisStepMode(4), 1);
}

TEST_F(ModbusFileTest, SaveMatchesTheGoldenTableAndReloads)
{
    m_modbus.SetBaudrate(19200);
    m_modbus.SetTimeout(150);
    m_modbus.SetDisplayHex(false);
    m_modbus.AddRegister(7, "Spindle", 8000, "speed", 200, true, false);
    m_modbus.AddRegister(2, "Drive", 16, "position", 40, false, true);
    m_modbus.AddRegister(2, "Drive", 16, "target", 0, true, true);
    // Device 3 comes and goes before the save, so the comparison also covers a model that has seen
    // a removal.
    m_modbus.AddRegister(3, "Gone", 1, "", 100, false, false);
    m_modbus.RemoveDevice(m_modbus.FindDevice(3));
    m_modbus.SetAxisStepMode(1, 2);
    m_modbus.SetAxisRegister(1, m_modbus.FindRegister(ModbusRegister::MakeKey(2, 16, false)));

    const std::string path = testing::TempDir() + "ModbusTable.txt";
    std::filesystem::remove(path);
    ParaFile file;
    ASSERT_TRUE(file.Create(path));
    file.SetValue("Stale", "1");
    ASSERT_TRUE(m_modbus.SaveTable(file));

    // Binary mode leaves line endings untranslated, so the comparison is byte for byte.
    std::ifstream written(path, std::ios::binary);
    std::ifstream golden(DZ_TEST_DATA_DIR "/ModbusTable.golden.txt", std::ios::binary);
    ASSERT_TRUE(golden.good());
    std::stringstream a, b;
    a << written.rdbuf();
    b << golden.rdbuf();
    EXPECT_EQ(a.str(), b.str());

    Modbus again(m_clock);
    ParaFile reread;
    ASSERT_TRUE(reread.Open(path));
    again.Load(reread);
    // Saving both models into empty stores compares everything that Save writes without a getter
    // for each field.
    ParaFile first, second;
    m_modbus.Save(first);
    again.Save(second);
    EXPECT_EQ(first.Serialize(), second.Serialize());
    // The axis must point at the second model's own register object, found again by its key.
    EXPECT_EQ(again.GetAxisRegister(1), again.FindRegister(ModbusRegister::MakeKey(2, 16, false)));
}

} // namespace

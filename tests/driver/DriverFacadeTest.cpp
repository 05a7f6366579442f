// The driver facade against a network layer whose one adapter is a scripted
// module: error numbers of every failure path, and the records the facade
// builds for its callers.
#include "driver/CorvaneModule.h"
#include "driver/DoriVozevu.h"
#include "driver/IoModule.h"
#include "driver/KestInternal.h"
#include "driver/LinkFrame.h"
#include "driver/LinkRecord.h"
#include "driver/ModuleInfo.h"
#include "driver/ModuleState.h"
#include "driver/NetInterface.h"
#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
// The second lowest bit of the first byte marks a locally administered address.
const uint8_t kHostMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const uint8_t kModuleMac[6] = {0x00, 0x1b, 0xa2, 0x11, 0x22, 0x33};
// Must differ from the key of kModuleMac, or the tests for a missing module would reach the
// registered one.
constexpr uint32_t kUnknownHandle = 0x0BADF00D;

// Writes low byte first, the order of the 16-bit fields in the frames, whatever the host's byte
// order.
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The counterpart of Put16: bytes 0x02, 0x01 give 0x0102.
uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// One record of a host frame. The length byte is not kept, since the size of data already holds
// it.
struct Record {
    uint8_t type;
    std::vector<uint8_t> data;
};

// A module on the far side of an adapter: every data frame the host sends is
// acknowledged at once by a status message, or by a parameter reply when the
// frame asked for parameters and replies are enabled.
class ScriptedModule : public NetInterface {
public:
    // The adapter takes the host's MAC as its identity, the same address that Reply and Register
    // put in as destination.
    explicit ScriptedModule(KestInternal* owner) : NetInterface(owner) { SetIdentity("fake0", kHostMac); }

    // Splits the frame into records, stores them for the test and then replies before returning.
    // The send thread calls in here while the test reads, so the stored records are guarded by the
    // mutex.
    int SendAdapterFrame(const uint8_t* bytes, size_t length) override
    {
        // Records start at byte 20, so a shorter frame lacks part of its header and is reported as
        // not sent.
        if (length < 20)
            return -1;
        // Byte 14 holds the length of what follows from byte 20, and byte 16 the sequence number
        // that the reply acknowledges.
        const uint16_t llp = Get16(bytes + 14);
        const uint16_t sn = Get16(bytes + 16);
        bool parameterQuery = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // A length outside 1 to 256 marks a frame without records; it is counted but not
            // answered.
            if (llp >= 1 && llp <= 256) {
                // Each record is a type byte, a length byte and its data. A query with data {42,
                // 0, 6} takes bytes 20 to 24, so the next one starts at 25. Padding behind the
                // stated length is not read as a record.
                for (size_t at = 20; at + 2 <= 20u + llp && at + 2 <= length;) {
                    Record r{bytes[at], std::vector<uint8_t>(bytes + at + 2, bytes + at + 2 + bytes[at + 1])};
                    // One query anywhere in the frame is enough to turn the answer into a
                    // parameter reply.
                    parameterQuery |= r.type == CMD_GET_PARAMETER;
                    at += 2 + bytes[at + 1];
                    m_records.push_back(std::move(r));
                }
            }
            ++m_frames;
        }
        // The guard's block has ended by now. The mutex is not recursive, so it must be free while
        // the layer handles the reply.
        if (llp >= 1 && llp <= 256 && answer)
            Reply(sn, parameterQuery && answerParameters);
        // Success is reported even when answering is off, so a silent module looks like a missing
        // acknowledgement and not like a failed send.
        return 0;
    }

    // Returns a copy, so the caller can examine it while the send thread adds further records.
    std::vector<Record> Records()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_records;
    }
    void ClearRecords()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.clear();
    }

    // The switches and the inputs are atomic because tests change them while the send thread may
    // be building a reply.
    std::atomic<bool> answer{true};
    std::atomic<bool> answerParameters{true};
    std::atomic<uint32_t> inputs{0};
    // Half of the values are negative, to show that the sign survives the transport in single
    // bytes.
    std::vector<int32_t> parameterValues{11, -22, 33, -44, 55, -66};

private:
    // Builds a module frame: addresses, length, sequence number and acknowledgement, then one
    // record with a status or a parameter reply. Both kinds share the same layout and differ in
    // record type and number of values.
    void Reply(uint16_t hostSn, bool parameterReply)
    {
        // The longer reply ends at byte 54, so both kinds fit, and the zeroed rest is padding.
        uint8_t f[64] = {};
        std::memcpy(f, kHostMac, 6);
        std::memcpy(f + 6, kModuleMac, 6);
        f[12] = 0x15;
        f[13] = 0xB3;
        // A status carries two positions and a parameter reply six values. The record data is 8
        // bytes plus 4 for each value, so 16 or 32.
        const int count = parameterReply ? 6 : 2;
        const int hlp = 8 + 4 * count;
        Put16(f + 14, static_cast<uint16_t>(2 + hlp));
        // The module numbers its frames separately from the host, starting at 1, so each reply is
        // a new frame.
        Put16(f + 16, ++m_moduleSn);
        // Only the low byte of the host's sequence number is returned as acknowledgement.
        f[18] = static_cast<uint8_t>(hostSn);
        f[19] = 0xFF;
        f[20] = static_cast<uint8_t>(hlp);
        f[21] = parameterReply ? 23 : 1;
        Put16(f + 22, 0); // buffer gauge
        Put16(f + 24, 7); // reference reached
        f[26] = 0;
        // Read once, so the three bytes below belong to the same value even if a test changes the
        // inputs meanwhile.
        const uint32_t in = inputs;
        f[27] = static_cast<uint8_t>(in);
        f[28] = static_cast<uint8_t>(in >> 8);
        f[29] = static_cast<uint8_t>(in >> 16);
        for (int i = 0; i < count; ++i) {
            // A status reports positions 1000 and 2000. Negative values go out in two's
            // complement, so -22 becomes EA FF FF FF.
            const uint32_t v = static_cast<uint32_t>(parameterReply ? parameterValues[i] : 1000 * (i + 1));
            for (int b = 0; b < 4; ++b)
                f[30 + 4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
        }
        // The reply enters the layer on the thread that is still inside the send call, so the
        // acknowledgement needs no further thread.
        DispatchFrame(f, sizeof f);
    }

    std::mutex m_lock;
    std::vector<Record> m_records;
    int m_frames = 0;
    uint16_t m_moduleSn = 0;
};

class DriverFacadeTest : public testing::Test {
protected:
    void SetUp() override
    {
        KestOptions options;
        // No real network adapter is opened; the scripted one added below is the only way out.
        options.openAdapters = false;
        // The layer's time stands still unless a test advances it.
        options.clock = &m_clock;
        m_layer = new KestInternal(options);
        auto adapter = std::make_unique<ScriptedModule>(m_layer);
        // The plain pointer is taken before the adapter is moved into the layer, as the unique_ptr
        // is empty afterwards.
        m_module = adapter.get();
        m_layer->AddAdapter(std::move(adapter));
        ASSERT_TRUE(m_layer->StartSendThread());
        m_driver = std::make_unique<DoriVozevu>(m_layer);
    }

    // Registers the module as a scan would, with the given firmware text.
    ModuleInfo* Register(const char* sw = "Sw V1.35", int state = STAT_CONNECTED)
    {
        // A scan reply describes the module in three lines: name, hardware and firmware.
        const std::string text = std::string("Corvane Dodizor\nHw V1.10\n") + sw;
        // Short frames are padded to 60 bytes, the Ethernet minimum without its checksum. With the
        // default text the content ends at 22 + 33 = 55.
        std::vector<uint8_t> f(std::max<size_t>(60, 22 + text.size()), 0);
        std::memcpy(f.data(), kHostMac, 6);
        std::memcpy(f.data() + 6, kModuleMac, 6);
        f[12] = 0x15;
        f[13] = 0xB3;
        // The frame length counts the record's two header bytes as well: 33 bytes of text give 35
        // here and 33 in the record's own length byte.
        Put16(f.data() + 14, static_cast<uint16_t>(2 + text.size()));
        f[20] = static_cast<uint8_t>(text.size());
        f[21] = 255;
        std::memcpy(f.data() + 22, text.data(), text.size());
        // The reply is handed straight to the layer, so registering needs neither a scan nor
        // waiting for one.
        m_layer->HandleScanReply(nullptr, m_module, f.data(), f.size());
        ModuleInfo* info = Find();
        EXPECT_NE(info, nullptr);
        if (info == nullptr)
            return nullptr;
        // Whatever registering sent must be acknowledged before the records are cleared, or a late
        // frame would turn up among those the test counts.
        EXPECT_TRUE(info->WaitAllAcked(30000));
        // The state is forced instead of reached by opening, which lets a test start from any of
        // them.
        info->SetModStat(state);
        m_module->ClearRecords();
        return info;
    }

    ModuleInfo* Find()
    {
        // The lookup runs under the layer's read lock, since the send thread works on the same
        // layer.
        m_layer->ReadLock();
        ModuleInfo* info = m_layer->FindModule(Handle());
        m_layer->Unlock();
        return info;
    }

    // The handle follows from the MAC alone, so it can be used before the module is registered.
    static uint32_t Handle() { return MacToKey(kModuleMac); }

    // Everything sent so far, once the module acknowledged it.
    std::vector<Record> Sent()
    {
        ModuleInfo* info = Find();
        // The wait for acknowledgements applies only to states above zero. In the others the
        // records stored so far are returned at once.
        if (info != nullptr && info->GetState() > 0) {
            EXPECT_TRUE(info->WaitAllAcked(30000));
        }
        return m_module->Records();
    }

    // Reading an error removes it, so a second call gives 0 unless another one is pending. Tests
    // use this to show that a call left no error as well.
    int TakeError(uint32_t handle)
    {
        DriverErrorRecord e;
        if (!m_driver->GetLastError(handle, &e, sizeof e))
            return 0;
        return e.number;
    }

    // The layer keeps a pointer to this clock. Members are destroyed in reverse order, so
    // m_driver, declared last, goes before it.
    FakeClock m_clock;
    // Both plain pointers are borrowed: the fixture deletes neither the layer nor the adapter,
    // which the layer took over in SetUp.
    KestInternal* m_layer = nullptr;
    ScriptedModule* m_module = nullptr;
    std::unique_ptr<DoriVozevu> m_driver;
};

using Call = std::function<bool(DoriVozevu&, uint32_t)>;
// Pairs a call with the name that appears in a failure message, so that tests can run whole lists
// in one loop.
struct NamedCall {
    const char* name;
    Call call;
};

const int32_t kCounts[6] = {1, 2, 3, 4, 5, 6};
// Large enough for the longest length the tests pass, 256. It is not const because ReadModbusReply
// takes it as its output buffer.
uint8_t gBytes[256] = {1, 2, 3, 4};

// Torch on axis 2 with gain 1, 5 V and a 0.1 V dead band.
ThcSettings Thc(int32_t lowerLimit, int32_t upperLimit, int32_t acceleration, double velocity)
{
    // Only the fields with limits under test are parameters; the rest stay at accepted values, so
    // a refusal comes from the one the test varied.
    return {.on = true,
            .axis = 2,
            .gain = 1,
            .setVoltage = 5,
            .deadBand = 0.1,
            .lowerLimit = lowerLimit,
            .upperLimit = upperLimit,
            .acceleration = acceleration,
            .velocity = velocity};
}

// Operations that need a connected module.
std::vector<NamedCall> ConnectedCalls()
{
    // The arguments are all acceptable, so only the handle or the state can make these calls fail.
    // SetVelocity uses 0 because any higher value needs a maximum velocity, which SetAcceleration
    // sets first.
    return {
        {"SetPosition", [](DoriVozevu& d, uint32_t h) { return d.SetPosition(h, kCounts, 3, nullptr, nullptr); }},
        {"SetVelocity", [](DoriVozevu& d, uint32_t h) { return d.SetVelocity(h, 0); }},
        {"SetAcceleration", [](DoriVozevu& d, uint32_t h) { return d.SetAcceleration(h, 100, 50, 0.01, 200, 0); }},
        {"SetAxisPosition", [](DoriVozevu& d, uint32_t h) { return d.SetAxisPosition(h, 1, 5); }},
        {"StopMotion", [](DoriVozevu& d, uint32_t h) { return d.StopMotion(h); }},
        {"ClearBuffer", [](DoriVozevu& d, uint32_t h) { return d.ClearBuffer(h); }},
        {"SendNop", [](DoriVozevu& d, uint32_t h) { return d.SendNop(h); }},
        {"RequestStatus", [](DoriVozevu& d, uint32_t h) { return d.RequestStatus(h); }},
        {"SetFeedOverride", [](DoriVozevu& d, uint32_t h) { return d.SetFeedOverride(h, 50); }},
        {"SetSpindleOverride", [](DoriVozevu& d, uint32_t h) { return d.SetSpindleOverride(h, 50); }},
        {"SetHandwheelMode", [](DoriVozevu& d, uint32_t h) { return d.SetHandwheelMode(h, 0, 1, 0.025, 0.02); }},
        {"HandwheelJogTo", [](DoriVozevu& d, uint32_t h) { return d.HandwheelJogTo(h, 0, kCounts, 2); }},
        {"SendStopMasks", [](DoriVozevu& d, uint32_t h) { return d.SendStopMasks(h, 1, 2, 4); }},
        {"SetThc", [](DoriVozevu& d, uint32_t h) { return d.SetThc(h, Thc(-100, 100, 50, 10)); }},
        {"SetOutputs", [](DoriVozevu& d, uint32_t h) { return d.SetOutputs(h, 0x5, nullptr, true); }},
        {"SetPwm", [](DoriVozevu& d, uint32_t h) { return d.SetPwm(h, 50, nullptr, true, 0.5); }},
        {"SetOutputSynced", [](DoriVozevu& d, uint32_t h) { return d.SetOutputSynced(h, 3, true, nullptr, true); }},
        {"UBufOutput", [](DoriVozevu& d, uint32_t h) { return d.UBufOutput(h, 3, true); }},
        {"SendMappingPairs", [](DoriVozevu& d, uint32_t h) { return d.SendMappingPairs(h, gBytes, 1); }},
        {"SetDisplayText", [](DoriVozevu& d, uint32_t h) { return d.SetDisplayText(h, 0, gBytes, 4); }},
        {"SetParameter", [](DoriVozevu& d, uint32_t h) { return d.SetParameter(h, 7, kCounts, 2); }},
        {"GetParameter",
         [](DoriVozevu& d, uint32_t h) {
             int32_t v[2];
             return d.GetParameter(h, 7, v, 2);
         }},
        {"GetInputs",
         [](DoriVozevu& d, uint32_t h) {
             uint32_t w;
             return d.GetInputs(h, &w);
         }},
        {"SendModbus", [](DoriVozevu& d, uint32_t h) { return d.SendModbus(h, gBytes, 4); }},
        {"ReadModbusReply", [](DoriVozevu& d, uint32_t h) { return d.ReadModbusReply(h, gBytes, 4); }},
        {"SetUpdateKey", [](DoriVozevu& d, uint32_t h) { return d.SetUpdateKey(h, gBytes); }},
    };
}

// Operations that also take a module whose link broke or that is updating.
std::vector<NamedCall> OpenCalls()
{
    // CloseModule changes the state of the module it is used on, so a loop that needs the state to
    // last has to leave it out.
    return {
        {"GetPosition",
         [](DoriVozevu& d, uint32_t h) {
             int32_t c[2];
             return d.GetPosition(h, c, 2, nullptr);
         }},
        {"ReadDravelWheel",
         [](DoriVozevu& d, uint32_t h) {
             int32_t v;
             return d.ReadDravelWheel(h, &v);
         }},
        {"PollStatus",
         [](DoriVozevu& d, uint32_t h) {
             int level;
             return d.PollStatus(h, &level, nullptr);
         }},
        {"CloseModule", [](DoriVozevu& d, uint32_t h) { return d.CloseModule(h); }},
    };
}

TEST_F(DriverFacadeTest, UnknownHandleRecordsModuleNotFound)
{
    std::vector<NamedCall> calls = ConnectedCalls();
    for (const NamedCall& c : OpenCalls())
        calls.push_back(c);
    // These three are added here and not to the shared lists, because they have state rules of
    // their own.
    calls.push_back({"OpenModule", [](DoriVozevu& d, uint32_t h) { return d.OpenModule(h); }});
    calls.push_back({"KeepAlive", [](DoriVozevu& d, uint32_t h) { return d.KeepAlive(h, true); }});
    calls.push_back(
        {"WriteFirmwareBlock", [](DoriVozevu& d, uint32_t h) { return d.WriteFirmwareBlock(h, 0, 32, gBytes); }});
    for (const NamedCall& c : calls) {
        EXPECT_FALSE(c.call(*m_driver, kUnknownHandle)) << c.name;
        DriverErrorRecord e;
        // There is no module to keep the error, so it goes to the driver's own record, which an
        // unknown handle reads as well.
        ASSERT_TRUE(m_driver->GetLastError(kUnknownHandle, &e, sizeof e)) << c.name;
        EXPECT_EQ(e.number, 1) << c.name;
        EXPECT_STREQ(e.detail, "module not found") << c.name;
        // The failing second read also resets the number to 0 and does not leave the old one
        // behind.
        EXPECT_FALSE(m_driver->GetLastError(kUnknownHandle, &e, sizeof e)) << c.name << ": taken once";
        EXPECT_EQ(e.number, 0);
    }
    // An unknown module gives 0, while a known one without a maximum velocity gives 0xFFFF.
    EXPECT_EQ(m_driver->VelocityToRaw(kUnknownHandle, 1.0), 0);
    EXPECT_FALSE(m_driver->IsConnectionBad(kUnknownHandle));

    ModuleInfoRecord info;
    // The value 77 shows that a failed query clears the record and does not leave the caller's old
    // content.
    info.handle = 77;
    EXPECT_FALSE(m_driver->GetModuleInfo(kUnknownHandle, &info, sizeof info));
    EXPECT_EQ(info.handle, 0u);
    // Handle 0 belongs to no module either and reads the driver's record.
    EXPECT_EQ(TakeError(0), 1);
    EXPECT_TRUE(m_module->Records().empty());
}

TEST_F(DriverFacadeTest, ModuleInTheWrongStateRecordsErrorTwo)
{
    // The module is known but free, so the lookup succeeds and the state is what refuses the
    // calls.
    ModuleInfo* info = Register("Sw V1.35", STAT_FREE);
    ASSERT_NE(info, nullptr);
    std::vector<NamedCall> calls = ConnectedCalls();
    for (const NamedCall& c : OpenCalls())
        calls.push_back(c);
    for (const NamedCall& c : calls) {
        EXPECT_FALSE(c.call(*m_driver, Handle())) << c.name;
        EXPECT_EQ(TakeError(Handle()), 2) << c.name;
    }
    // Open operations still serve a module whose link broke.
    info->SetModStat(STAT_BROKEN);
    for (const NamedCall& c : OpenCalls()) {
        // Closing would take the module out of the broken state that the following checks depend
        // on.
        if (std::string(c.name) == "CloseModule")
            continue;
        EXPECT_TRUE(c.call(*m_driver, Handle())) << c.name;
    }
    for (const NamedCall& c : ConnectedCalls())
        EXPECT_FALSE(c.call(*m_driver, Handle())) << c.name;
    EXPECT_FALSE(m_driver->KeepAlive(Handle(), true)) << "a broken link is not kept alive";

    // Opening needs a registered, unconnected module; it sends nothing otherwise.
    for (int state : {STAT_CONNECTED, STAT_DOWN}) {
        // Neither a connected nor a down module may be opened, and the refusal is error 2, the
        // same as for any other state conflict.
        info->SetModStat(state);
        EXPECT_FALSE(m_driver->OpenModule(Handle()));
        EXPECT_EQ(TakeError(Handle()), 2);
    }
    // A firmware block needs the update state; anything else is a range error.
    info->SetModStat(STAT_CONNECTED);
    // The block itself is acceptable: aligned and one row long. The state alone makes it error 3
    // and not 2.
    EXPECT_FALSE(m_driver->WriteFirmwareBlock(Handle(), 0, 32, gBytes));
    EXPECT_EQ(TakeError(Handle()), 3);
    // The reads that succeeded on the broken link were answered from stored data, so nothing may
    // have been sent by them either.
    EXPECT_TRUE(m_module->Records().empty());
}

TEST_F(DriverFacadeTest, RangeErrorsSendNothing)
{
    // The module is connected, so the state check passes and each call below fails on its
    // arguments.
    ModuleInfo* info = Register();
    ASSERT_NE(info, nullptr);
    // Each entry breaks a single rule, often by the smallest step: axis 6 where 0 to 5 exist, 61
    // text bytes where 60 fit, acceleration 49 where 50 is accepted. SetVelocity with 1 fails
    // because no maximum velocity has been set yet.
    const std::vector<NamedCall> bad = {
        {"SetPosition n=7", [](DoriVozevu& d, uint32_t h) { return d.SetPosition(h, kCounts, 7, nullptr, nullptr); }},
        {"SetPosition n=0", [](DoriVozevu& d, uint32_t h) { return d.SetPosition(h, kCounts, 0, nullptr, nullptr); }},
        {"SetPosition null", [](DoriVozevu& d, uint32_t h) { return d.SetPosition(h, nullptr, 3, nullptr, nullptr); }},
        {"SetVelocity negative", [](DoriVozevu& d, uint32_t h) { return d.SetVelocity(h, -1); }},
        {"SetVelocity without vmax", [](DoriVozevu& d, uint32_t h) { return d.SetVelocity(h, 1); }},
        {"SetAcceleration a=0", [](DoriVozevu& d, uint32_t h) { return d.SetAcceleration(h, 0, 50, 0.01, 1, 0); }},
        {"SetAcceleration vmax=0", [](DoriVozevu& d, uint32_t h) { return d.SetAcceleration(h, 10, 0, 0.01, 1, 0); }},
        {"SetAcceleration negative time",
         [](DoriVozevu& d, uint32_t h) { return d.SetAcceleration(h, 10, 5, -0.01, 1, 0); }},
        {"SetAcceleration negative third",
         [](DoriVozevu& d, uint32_t h) { return d.SetAcceleration(h, 10, 5, 0.01, 1, -1); }},
        {"SetAxisPosition axis 6", [](DoriVozevu& d, uint32_t h) { return d.SetAxisPosition(h, 6, 0); }},
        {"SetAxisPosition axis -1", [](DoriVozevu& d, uint32_t h) { return d.SetAxisPosition(h, -1, 0); }},
        {"HandwheelJogTo null", [](DoriVozevu& d, uint32_t h) { return d.HandwheelJogTo(h, 0, nullptr, 2); }},
        {"HandwheelJogTo n=7", [](DoriVozevu& d, uint32_t h) { return d.HandwheelJogTo(h, 0, kCounts, 7); }},
        {"SetThc equal limits", [](DoriVozevu& d, uint32_t h) { return d.SetThc(h, Thc(100, 100, 50, 10)); }},
        {"SetThc acceleration 49", [](DoriVozevu& d, uint32_t h) { return d.SetThc(h, Thc(-100, 100, 49, 10)); }},
        {"SetThc velocity 0", [](DoriVozevu& d, uint32_t h) { return d.SetThc(h, Thc(-100, 100, 50, 0)); }},
        {"SendMappingPairs null", [](DoriVozevu& d, uint32_t h) { return d.SendMappingPairs(h, nullptr, 1); }},
        {"SendMappingPairs negative", [](DoriVozevu& d, uint32_t h) { return d.SendMappingPairs(h, gBytes, -1); }},
        {"SetDisplayText empty", [](DoriVozevu& d, uint32_t h) { return d.SetDisplayText(h, 0, gBytes, 0); }},
        {"SetDisplayText 61", [](DoriVozevu& d, uint32_t h) { return d.SetDisplayText(h, 0, gBytes, 61); }},
        {"SetDisplayText 63", [](DoriVozevu& d, uint32_t h) { return d.SetDisplayText(h, 0, gBytes, 63); }},
        {"SetParameter n=7", [](DoriVozevu& d, uint32_t h) { return d.SetParameter(h, 1, kCounts, 7); }},
        {"GetParameter n=7",
         [](DoriVozevu& d, uint32_t h) {
             int32_t v[7];
             return d.GetParameter(h, 1, v, 7);
         }},
        {"GetParameter null", [](DoriVozevu& d, uint32_t h) { return d.GetParameter(h, 1, nullptr, 2); }},
        {"GetInputs null", [](DoriVozevu& d, uint32_t h) { return d.GetInputs(h, nullptr); }},
        {"PollStatus no outputs", [](DoriVozevu& d, uint32_t h) { return d.PollStatus(h, nullptr, nullptr); }},
        {"SendModbus 0", [](DoriVozevu& d, uint32_t h) { return d.SendModbus(h, gBytes, 0); }},
        {"SendModbus 255", [](DoriVozevu& d, uint32_t h) { return d.SendModbus(h, gBytes, 255); }},
        {"ReadModbusReply null", [](DoriVozevu& d, uint32_t h) { return d.ReadModbusReply(h, nullptr, 4); }},
        {"SetUpdateKey null", [](DoriVozevu& d, uint32_t h) { return d.SetUpdateKey(h, nullptr); }},
        {"UBufOutput bit 256", [](DoriVozevu& d, uint32_t h) { return d.UBufOutput(h, 256, true); }},
    };
    for (const NamedCall& c : bad) {
        EXPECT_FALSE(c.call(*m_driver, Handle())) << c.name;
        // Taking the error each time also clears it, so an entry cannot pass on the error of the
        // one before.
        EXPECT_EQ(TakeError(Handle()), 3) << c.name;
    }
    EXPECT_TRUE(Sent().empty());

    // GetPosition keeps its range errors in the driver's record.
    int32_t counts[7];
    EXPECT_FALSE(m_driver->GetPosition(Handle(), counts, 7, nullptr));
    // The module has no error of its own pending, so its handle leads on to the driver's record.
    EXPECT_EQ(TakeError(Handle()), 3);
    // A null array is accepted when no counts are asked for.
    EXPECT_TRUE(m_driver->GetPosition(Handle(), nullptr, 0, nullptr));

    // Firmware blocks: only in the update state, aligned, of whole 32-byte rows.
    info->SetModStat(STAT_UPDATE);
    // Address 32800 is a multiple of 32 but not of 64 and is refused, while 64 is accepted. Length
    // 48 is one and a half rows; 224 is seven rows and accepted, 256 is eight and too long.
    struct Block {
        uint32_t address;
        int length;
        bool ok;
    } blocks[] = {{0, 32, true}, {32768, 224, true}, {16, 32, false}, {32800, 32, false},
                  {0, 0, false}, {0, 48, false},     {0, 256, false}, {64, 224, true}};
    for (const Block& b : blocks) {
        EXPECT_EQ(m_driver->WriteFirmwareBlock(Handle(), b.address, b.length, gBytes), b.ok)
            << b.address << "/" << b.length;
        // The expected 0 after an accepted block shows that success leaves no error behind.
        EXPECT_EQ(TakeError(Handle()), b.ok ? 0 : 3);
    }
}

TEST_F(DriverFacadeTest, RecordsAsTheModulesExpectThem)
{
    // V1.31 is the older firmware here; the next test sends some of the same commands to V1.35 and
    // gets other record sizes.
    ModuleInfo* info = Register("Sw V1.31");
    ASSERT_NE(info, nullptr);
    uint16_t ref = 0;
    int level = -1;
    ASSERT_TRUE(m_driver->SetPosition(Handle(), kCounts, 6, &ref, &level));
    // The level is the count before the new record is added, so the first one sees 0.
    EXPECT_EQ(level, 0);
    uint16_t ref2 = 0;
    ASSERT_TRUE(m_driver->SetPosition(Handle(), kCounts, 1, &ref2, &level));
    EXPECT_EQ(level, 1) << "the first record is already counted";
    // References are consecutive 16-bit numbers; the cast keeps the comparison right when 65535 is
    // followed by 0.
    EXPECT_EQ(static_cast<uint16_t>(ref + 1), ref2);
    ASSERT_TRUE(m_driver->SetFeedOverride(Handle(), 150));
    ASSERT_TRUE(m_driver->SetSpindleOverride(Handle(), 150));
    ASSERT_TRUE(m_driver->SetSpindleOverride(Handle(), 200));
    ASSERT_TRUE(m_driver->SetPwm(Handle(), 100, nullptr, true, 0.5));
    ASSERT_TRUE(m_driver->SendStopMasks(Handle(), 0x000001, 0x000002, 0x010000));
    ASSERT_TRUE(m_driver->SetVelocity(Handle(), 0)) << "standstill needs no maximum velocity";
    // Only two characters are set; the remaining 58 bytes are zero and are sent with them.
    const uint8_t text[60] = {'H', 'i'};
    ASSERT_TRUE(m_driver->SetDisplayText(Handle(), 0x0102, text, 60));

    const std::vector<Record> r = Sent();
    // The nine calls give one record each, in the order of the calls, which the indexes below rely
    // on.
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[0].type, CMD_POSITIONS);
    // Two bytes of reference and two for each axis: 14 for six axes, and 4 for the single axis of
    // the next record.
    EXPECT_EQ(r[0].data.size(), 14u);
    EXPECT_EQ(Get16(r[0].data.data()), ref);
    EXPECT_EQ(r[1].data.size(), 4u);
    EXPECT_EQ(r[2].type, CMD_FEED_OVERRIDE);
    // 100 percent is 1024. The feed override is capped there, so 150 gives 1024; the spindle is
    // capped at 150 percent, so both 150 and 200 give 1536.
    EXPECT_EQ(Get16(r[2].data.data()), 1024);
    EXPECT_EQ(Get16(r[3].data.data()), 1536);
    EXPECT_EQ(Get16(r[4].data.data()), 1536);
    EXPECT_EQ(r[5].type, CMD_PWM);
    EXPECT_EQ(r[5].data.size(), 4u) << "firmware V1.31 has no PWM value field";
    // Full duty of 100 percent fills the 16-bit field.
    EXPECT_EQ(Get16(r[5].data.data() + 2), 65535);
    EXPECT_EQ(r[6].type, CMD_STOP_MASKS);
    // Each mask takes three bytes, low byte first. The third mask 0x010000 is merged into the
    // first, 0x000001, giving 01 00 01, and the second follows as 02 00 00.
    EXPECT_EQ(r[6].data, (std::vector<uint8_t>{0x01, 0x00, 0x01, 0x02, 0x00, 0x00}))
        << "old firmware takes the e-stop mask in the select mask";
    EXPECT_EQ(r[7].type, CMD_VELOCITY);
    EXPECT_EQ(Get16(r[7].data.data()), 0);
    EXPECT_EQ(r[8].type, CMD_DISPLAY_TEXT);
    // Two bytes of position and the 60 bytes of text, the longest the record takes.
    EXPECT_EQ(r[8].data.size(), 62u);
    EXPECT_EQ(Get16(r[8].data.data()), 0x0102);
}

TEST_F(DriverFacadeTest, NewerFirmwareAndUnbufferedOutputs)
{
    ASSERT_NE(Register("Sw V1.35"), nullptr);
    ASSERT_TRUE(m_driver->SetPwm(Handle(), 100, nullptr, true, 0.5));
    ASSERT_TRUE(m_driver->SendStopMasks(Handle(), 0x000001, 0x000002, 0x010000));
    uint16_t ref = 0;
    ASSERT_TRUE(m_driver->SetOutputs(Handle(), 0x00A5, &ref, false));
    const std::vector<Record> r = Sent();
    // Three calls give four records, because the unbuffered output adds a velocity record of its
    // own.
    ASSERT_EQ(r.size(), 4u);
    // This firmware takes two more bytes for PWM than V1.31, and all three stop masks in three
    // bytes each.
    EXPECT_EQ(r[0].data.size(), 6u);
    EXPECT_EQ(r[1].data.size(), 9u);
    EXPECT_EQ(r[2].type, CMD_OUTPUTS);
    // The reference handed to the caller is the one in the output record, not in the velocity
    // record after it.
    EXPECT_EQ(Get16(r[2].data.data()), ref);
    EXPECT_EQ(Get16(r[2].data.data() + 2), 0x00A5);
    EXPECT_EQ(r[3].type, CMD_VELOCITY) << "an output set at once is followed by a standstill velocity";
}

TEST_F(DriverFacadeTest, VelocityScale)
{
    ASSERT_NE(Register(), nullptr);
    // 0xFFFF is also the raw value of full speed, so the error record is what tells a failure from
    // a valid result.
    EXPECT_EQ(m_driver->VelocityToRaw(Handle(), 1.0), 0xFFFF) << "no maximum velocity known";
    EXPECT_EQ(TakeError(Handle()), 3);
    // The second argument sets the maximum velocity to 50, the value that maps to 65535.
    ASSERT_TRUE(m_driver->SetAcceleration(Handle(), 100, 50, 0.01, 200, 0));
    // Half speed is 32767.5 and is cut to 32767; negative input gives 0 without an error. Slightly
    // above the maximum, 1.000007 gives 65535.46 and still passes, while 1.000008 gives 65535.52
    // and is refused.
    struct Case {
        double v;
        int raw;
        int error;
    } cases[] = {
        {0, 0, 0}, {-1, 0, 0}, {25, 32767, 0}, {50, 65535, 0}, {50 * 1.000007, 65535, 0}, {50 * 1.000008, 0xFFFF, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(m_driver->VelocityToRaw(Handle(), c.v), c.raw) << c.v;
        EXPECT_EQ(TakeError(Handle()), c.error) << c.v;
    }
    EXPECT_TRUE(m_driver->SetVelocity(Handle(), 50));
    // SetVelocity shares the limit of VelocityToRaw, so a velocity just above the tolerance is
    // refused and not capped.
    EXPECT_FALSE(m_driver->SetVelocity(Handle(), 50 * 1.000008));
    EXPECT_EQ(TakeError(Handle()), 3);
}

TEST_F(DriverFacadeTest, ParameterQueryTakesTheFreshReply)
{
    ASSERT_NE(Register(), nullptr);
    int32_t values[6] = {};
    ASSERT_TRUE(m_driver->GetParameter(Handle(), 42, values, 6));
    // The comparison covers all six values, so order and sign must both survive.
    EXPECT_EQ(std::vector<int32_t>(values, values + 6), m_module->parameterValues);
    const std::vector<Record> r = Sent();
    ASSERT_FALSE(r.empty());
    // The query is looked for at the end, which leaves room for other records sent ahead of it.
    EXPECT_EQ(r.back().type, CMD_GET_PARAMETER);
    // The parameter number takes two bytes, low byte first, followed by the number of values
    // wanted.
    EXPECT_EQ(r.back().data, (std::vector<uint8_t>{42, 0, 6}));
}

TEST_F(DriverFacadeTest, AcknowledgedQueryWithoutReplyFails)
{
    ASSERT_NE(Register(), nullptr);
    int32_t values[2] = {};
    // A first successful query leaves values stored in the module's entry, which the second one
    // could wrongly return.
    ASSERT_TRUE(m_driver->GetParameter(Handle(), 1, values, 2));
    // The module still acknowledges with a plain status, so the link stays up and only the reply
    // is missing.
    m_module->answerParameters = false;
    EXPECT_FALSE(m_driver->GetParameter(Handle(), 1, values, 2)) << "old values are no answer";
    DriverErrorRecord e;
    ASSERT_TRUE(m_driver->GetLastError(Handle(), &e, sizeof e));
    EXPECT_EQ(e.number, 4);
    EXPECT_STREQ(e.detail, "no reply from module");
}

TEST_F(DriverFacadeTest, LastErrorRecordAndTexts)
{
    ModuleInfo* info = Register();
    ASSERT_NE(info, nullptr);
    // The module's pending error comes before the driver's.
    EXPECT_FALSE(m_driver->SetAxisPosition(kUnknownHandle, 0, 0));
    EXPECT_FALSE(m_driver->SetAxisPosition(Handle(), 9, 0));
    DriverErrorRecord e;
    // The filling makes fields visible that the call does not write.
    std::memset(static_cast<void*>(&e), 0x55, sizeof e);
    ASSERT_TRUE(m_driver->GetLastError(Handle(), &e, sizeof e));
    EXPECT_EQ(e.number, 3);
    EXPECT_EQ(e.module, 0);
    EXPECT_STREQ(e.detail, "range or parameter error");
    const uint32_t recorded = e.time; // a packed field: no reference to it
    EXPECT_GT(recorded, 1600000000u);
    // The module's error was taken above, so the same handle now gives the older one from the
    // driver.
    ASSERT_TRUE(m_driver->GetLastError(Handle(), &e, sizeof e));
    EXPECT_EQ(e.number, 1) << "then the driver's";
    EXPECT_FALSE(m_driver->GetLastError(Handle(), &e, sizeof e));
    // A missing output is refused even when a size is given.
    EXPECT_FALSE(m_driver->GetLastError(Handle(), nullptr, sizeof e));

    // A short output gets the fields that fit and no text.
    EXPECT_FALSE(m_driver->SetAxisPosition(Handle(), 9, 0));
    DriverErrorRecord small;
    std::memset(static_cast<void*>(&small), 0x55, sizeof small);
    // Eight bytes cover number and module. The MAC and the text behind them keep the filling, so
    // nothing is written past the given size.
    ASSERT_TRUE(m_driver->GetLastError(Handle(), &small, 8));
    EXPECT_EQ(small.number, 3);
    EXPECT_EQ(small.module, 0);
    EXPECT_EQ(small.mac[0], 0x55);
    EXPECT_EQ(static_cast<uint8_t>(small.detail[0]), 0x55);

    // Number 2 has no text of its own and reads the same as the unlisted 99.
    struct Case {
        int number;
        const char* text;
    } cases[] = {{0, "no error"},
                 {1, "module not found"},
                 {2, "unknown error number"},
                 {3, "range or parameter error"},
                 {4, "no reply from module"},
                 {-11, "pcap: unable to open network device list"},
                 {-12, "pthread_create() failed"},
                 {99, "unknown error number"}};
    for (const Case& c : cases) {
        DriverErrorRecord in, out;
        in.number = c.number;
        DoriVozevu::GetErrorText(&in, &out);
        EXPECT_STREQ(out.detail, c.text);
    }
    DriverErrorRecord in, out;
    in.number = 3;
    // A detail already in the record is appended to the text of its number.
    std::strcpy(in.detail, ": axis 9");
    DoriVozevu::GetErrorText(&in, &out);
    EXPECT_STREQ(out.detail, "range or parameter error: axis 9");
    // Without a terminator the copy has to stop at the end of the field. The result fills the
    // output up to its last byte, which stays the terminating zero.
    std::memset(in.detail, 'x', sizeof in.detail); // unterminated detail
    DoriVozevu::GetErrorText(&in, &out);
    EXPECT_EQ(std::strlen(out.detail), sizeof out.detail - 1);
}

TEST_F(DriverFacadeTest, InfoStatusAndInputs)
{
    ASSERT_NE(Register("Sw V1.35"), nullptr);
    // Uses all 24 input bits with six different digits, so swapped or lost bytes would show.
    m_module->inputs = 0xABCDEF;
    // The inputs arrive only with a status, so a NOP is sent to get one, and Sent waits until it
    // has been handled.
    ASSERT_TRUE(m_driver->SendNop(Handle()));
    Sent();
    uint32_t word = 0;
    ASSERT_TRUE(m_driver->GetInputs(Handle(), &word));
    EXPECT_EQ(word, 0xABCDEFu);
    int32_t counts[2] = {};
    uint16_t ref = 0;
    ASSERT_TRUE(m_driver->GetPosition(Handle(), counts, 2, &ref));
    // Positions and reference are those the scripted module puts into each status.
    EXPECT_EQ(counts[0], 1000);
    EXPECT_EQ(counts[1], 2000);
    EXPECT_EQ(ref, 7);
    int level = -1;
    // Starts with all bits set, so the expected 0 proves that the flags were written.
    uint16_t flags = 0xFFFF;
    ASSERT_TRUE(m_driver->PollStatus(Handle(), &level, &flags));
    EXPECT_EQ(level, 0);
    EXPECT_EQ(flags, 0);

    ModuleInfoRecord info;
    ASSERT_TRUE(m_driver->GetModuleInfo(Handle(), &info, sizeof info));
    EXPECT_EQ(info.handle, Handle());
    // The name and the firmware text are separate lines of the scan reply.
    EXPECT_STREQ(info.name, "Corvane Dodizor");
    EXPECT_STREQ(info.sw, "Sw V1.35");
    EXPECT_EQ(info.state, STAT_CONNECTED);
    EXPECT_EQ(std::memcmp(info.mac, kModuleMac, 6), 0);
    // A prefix of the record.
    ModuleInfoRecord part{};
    // Twenty bytes cover the handle and the 16-byte firmware text. The hardware text lies behind
    // them and keeps the zero it was initialised with.
    ASSERT_TRUE(m_driver->GetModuleInfo(Handle(), &part, 4 + 16));
    EXPECT_EQ(part.handle, Handle());
    EXPECT_STREQ(part.sw, "Sw V1.35");
    EXPECT_EQ(part.hw[0], 0);

    EXPECT_TRUE(m_driver->KeepAlive(Handle(), true));
    EXPECT_FALSE(m_driver->IsConnectionBad(Handle()));
    EXPECT_EQ(m_driver->SearchModule(kModuleMac), Handle()) << "a known module needs no scan";
}

// A status request sends a NOP only when nothing came or went for most of a
// module tick; with a frame unanswered it sends that one again instead, a
// few times at most, so that nothing new waits behind a lost frame.
TEST_F(DriverFacadeTest, AStatusIsAskedForOnlyWhenTheLastOneIsOld)
{
    ASSERT_NE(Register(), nullptr);
    m_module->inputs = 0x12;
    ASSERT_TRUE(m_driver->SendNop(Handle()));
    Sent();
    m_module->ClearRecords();
    // The inputs change at the module only. The clock has not moved since the last status, so the
    // request must not fetch them.
    m_module->inputs = 0x34;
    ASSERT_TRUE(m_driver->RequestStatus(Handle()));
    EXPECT_TRUE(Sent().empty()) << "the status is fresh";

    // Enough fake time for the status to count as old and for a request to send.
    m_clock.AdvanceMicros(4500);
    ASSERT_TRUE(m_driver->RequestStatus(Handle()));
    const std::vector<Record> asked = Sent();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].type, CMD_NOP);
    uint32_t word = 0;
    ASSERT_TRUE(m_driver->GetInputs(Handle(), &word));
    EXPECT_EQ(word, 0x34u) << "the answer's inputs";

    // Unanswered, the NOP goes again once a tick, a few times, and no new
    // frame is sent behind it.
    m_module->answer = false;
    m_module->ClearRecords();
    // The send thread takes a frame out of its queue: a repeat asked for
    // while the frame still waits there is the same sending.
    const auto waitForSendings = [this](size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_module->Records().size() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
    };
    m_clock.AdvanceMicros(4500);
    ASSERT_TRUE(m_driver->RequestStatus(Handle()));
    // The first sending must have left the queue before the next request, or that would be taken
    // as the same one.
    waitForSendings(1);
    ASSERT_TRUE(m_driver->RequestStatus(Handle())) << "too soon: nothing";
    for (int tick = 0; tick < 4; ++tick) {
        m_clock.AdvanceMicros(4500);
        ASSERT_TRUE(m_driver->RequestStatus(Handle()));
        // The awaited counts are 2, 3, 4 and 4: three repeats follow the first sending, and the
        // last tick adds none.
        waitForSendings(static_cast<size_t>(std::min(tick + 2, 4)));
    }
    // Repeats are the same frame sent again, so four sendings still leave one outstanding.
    EXPECT_EQ(m_driver->FramesOutstanding(Handle()), 1);
    EXPECT_EQ(m_module->Records().size(), 4u) << "sent four times in all";
    // Answers are on again, so frames sent while the fixture is torn down get their
    // acknowledgement.
    m_module->answer = true;
}

TEST_F(DriverFacadeTest, CloseReturnsTheModuleToFree)
{
    ModuleInfo* info = Register();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(m_driver->CloseModule(Handle()));
    EXPECT_EQ(info->GetState(), STAT_FREE);
    // A free module cannot be closed again; the state is refused with error 2 like any other.
    EXPECT_FALSE(m_driver->CloseModule(Handle()));
    EXPECT_EQ(TakeError(Handle()), 2);
}

// Module objects reach the driver they were listed with.
TEST_F(DriverFacadeTest, ModuleObjectsUseTheirDriver)
{
    ModuleInfo* info = Register("Sw V1.42");
    ASSERT_NE(info, nullptr);
    {
        IoModule byMac;
        byMac.m_mac.Set(kModuleMac);
        // The MAC alone is not enough: without a driver there is nothing to ask, and the kind
        // stays 0.
        EXPECT_EQ(byMac.CheckKind(), 0) << "no driver";
        byMac.m_mac = MacAddress();
        byMac.m_driver = m_driver.get();
        EXPECT_EQ(byMac.CheckKind(), 0) << "no MAC, no handle";
        byMac.m_mac.Set(kModuleMac);
        ModuleInfoRecord record;
        // With no handle set, the module is looked up by its MAC through the driver.
        ASSERT_TRUE(byMac.GetInfoRecord(record));
        EXPECT_EQ(record.handle, Handle());
        EXPECT_EQ(byMac.m_handle, 0u) << "the handle found is not kept";
        EXPECT_EQ(byMac.CheckKind(), 2);

        auto controller = std::make_unique<CorvaneModule>();
        controller->m_driver = m_driver.get();
        controller->m_handle = Handle();
        // The destructor closes the module through the driver and handle assigned above, so the
        // driver has to outlive the object.
        controller.reset();
        EXPECT_EQ(info->GetState(), STAT_FREE) << "destroying a classified module closes it";

        auto unclassified = std::make_unique<IoModule>();
        unclassified->m_driver = m_driver.get();
        // The module was closed just before and must be connected again, or the check below could
        // not tell whether the plain entry closed it.
        info->SetModStat(STAT_CONNECTED);
        unclassified->m_handle = Handle();
        unclassified.reset();
        EXPECT_EQ(info->GetState(), STAT_CONNECTED) << "a plain entry leaves its module open";
    }
}

// A module that stops answering while a caller waits for its acknowledgement
// is declared broken by the channel's repeats; the caller gets error 2.
TEST_F(DriverFacadeTest, LinkBreakingWhileWaitingFails)
{
    ModuleInfo* info = Register();
    ASSERT_NE(info, nullptr);
    m_module->answer = false;
    // Runs a blocking call on another thread while this one advances the clock; on a single thread
    // the call would wait for time that does not pass.
    auto wait = [&](std::function<bool()> call) {
        // The launch policy is needed: a deferred call would not start until get, and the loop
        // below would not see it ready.
        auto result = std::async(std::launch::async, call);
        // Fake time runs the repeats; nothing here sleeps.
        while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            // Each round gives the channel 50 ms of fake time, so the repeats run out without real
            // waiting.
            m_clock.AdvanceMicros(50000);
            std::this_thread::yield();
        }
        return result.get();
    };
    EXPECT_FALSE(wait([&] {
        int32_t v[1];
        return m_driver->GetParameter(Handle(), 1, v, 1);
    }));
    EXPECT_EQ(info->GetState(), STAT_BROKEN);
    // The result is error 2 and not the 4 of a missing reply, because the link broke before any
    // acknowledgement came.
    EXPECT_EQ(TakeError(Handle()), 2);
    // Broken: commands are refused at once, status can still be read.
    EXPECT_FALSE(m_driver->SendNop(Handle()));
    EXPECT_EQ(TakeError(Handle()), 2);
    EXPECT_FALSE(m_driver->KeepAlive(Handle(), true));
    // Reading the level needs no answer from the module, so it works on the broken link.
    int level = 0;
    EXPECT_TRUE(m_driver->PollStatus(Handle(), &level, nullptr));
}

// A hand-set line always fits the display record: long texts are cut to the
// characters that fit behind the line header, never refused.
TEST_F(DriverFacadeTest, DisplayLinesFitTheRecord)
{
    ASSERT_NE(Register(), nullptr);
    // The length is the 3 header bytes plus the text, at most 60. So 57 characters fit exactly,
    // and from 58 on the end is cut off.
    struct Case {
        std::string text;
        int length;
    } cases[] = {{"", 3},
                 {"Hello", 8},
                 {std::string(57, 'a'), 60},
                 {std::string(58, 'b'), 60},
                 {std::string(60, 'c'), 60},
                 {std::string(75, 'd'), 60}};
    for (const Case& c : cases) {
        // One byte more than the longest line, for the terminating zero that the returned length
        // does not count.
        uint8_t line[DoriVozevu::kMaxDisplayBytes + 1];
        const int n = DoriVozevu::FormatDisplayLine(c.text.c_str(), line);
        EXPECT_EQ(n, c.length) << c.text.size();
        EXPECT_EQ(line[0], 0xFF);
        // The second header byte tells an empty line from one with text.
        EXPECT_EQ(line[1], c.text.empty() ? 0x01 : 0x02);
        EXPECT_EQ(line[2], 0x00);
        EXPECT_EQ(line[n], 0);
        // Each formatted length, from 3 up to 60, must be accepted by the call that sends it.
        EXPECT_TRUE(m_driver->SetDisplayText(Handle(), 1, line, n)) << c.text.size();
    }
    const uint8_t umlauts[] = {0xC4, 0xD6, 0xDC, 0xE4, 0xF6, 0xFC, 0xDF, 0};
    uint8_t line[DoriVozevu::kMaxDisplayBytes + 1];
    // Bytes above 0x7F are translated one to one, so seven characters and the header give 10;
    // 0xC4, for example, becomes 0x8E.
    ASSERT_EQ(DoriVozevu::FormatDisplayLine(reinterpret_cast<const char*>(umlauts), line), 10);
    EXPECT_EQ(std::vector<uint8_t>(line + 3, line + 10),
              (std::vector<uint8_t>{0x8E, 0x99, 0x9A, 0x84, 0x94, 0x81, 0xE7}));
    const std::vector<Record> r = Sent();
    // One record for each case in the table; the line formatted last is only compared and not
    // sent.
    ASSERT_EQ(r.size(), 6u);
    // The 75-character text arrives as a full record: 2 bytes of position and 60 of line.
    EXPECT_EQ(r[5].data.size(), 62u);
}

TEST(DriverCrc, StandardCheckValueAndContinuation)
{
    const uint8_t text[] = "123456789";
    // This is the published check value of CRC-32 for these nine digits. The array's terminating
    // zero is left out of the count.
    EXPECT_EQ(DoriVozevu::UpdateCrc32(0, text, 9), 0xCBF43926u);
    // The result for the first four digits is the start value for the other five, so data can be
    // summed in pieces with the same outcome.
    EXPECT_EQ(DoriVozevu::UpdateCrc32(DoriVozevu::UpdateCrc32(0, text, 4), text + 4, 5), 0xCBF43926u);
    // No data leaves the start value unchanged.
    EXPECT_EQ(DoriVozevu::UpdateCrc32(0, text, 0), 0u);
}
} // namespace

// Plays a motion-controller module (and optionally an I/O extension) on a
// network interface for the link tests: answers scans, acknowledges and
// executes frames in order exactly once, reports status, and can drop,
// delay, duplicate or reorder frames. A frame that cannot be right (unknown
// record, wrong length, a position step beyond --max-step counts, two
// different frames under one number) is refused: neither run nor
// acknowledged, so the host sends it again ("stats" counts them). The axes
// run along the queued positions with the velocities and ramps of the
// acceleration record (EmulatorMotion.h); status 0x01 is set while they
// move. The stop masks a module receives are evaluated on every tick: a
// stop-select hit ramps the axes down at the acceleration, an e-stop-select
// hit at the e-stop deceleration, a stop record likewise; then the queued
// motion is dropped and the axes are held until the queue is cleared, with
// the flag of the stop (0x08, 0x02, 0x04) shown once they stand. Velocity
// records pass in queue order; a tick that finds the queue empty while the
// last velocity is not 0 counts as an underrun ("stats" reports them). The
// feed override scales the path velocity (0 ramps down and holds, and the
// queue level then carries 0x8000). The
// controller's inputs come from its machine model (EmulatorMachineModel.h,
// whose commands it takes too). In hand-wheel mode the axes follow the
// host's speed and direction records (EmulatorHandwheel.h). Commands arrive
// on stdin, one a line:
//   silent 0|1, drop-in P, drop-out P, dup P, reorder P, delay US,
//   inputs N, input MODULE BIT 0|1, update-crc HEX, update-silent-after N,
//   values V0..V5 (the six status values of the hand-set, which is the
//   I/O extension when its name makes it one), handset (its LED word and display),
//   hold-at AXIS COUNT (the controller's time stands still once that axis
//   has reached COUNT, as under a debugger, frames still answered), release
//   (time goes on from now, towards a hold-at given while held), stall MS
//   (the process stands for MS ms, as when a loaded machine does not run it;
//   the ticks missed are lost), jump AXIS COUNTS (the next status reports
//   that axis COUNTS further, as when the controller ran a position changed
//   on its way, and the one after it back on its path), stats, quit
//   (the end of stdin also ends it);
//   each is answered with "ok", the counters, the controller's tick, whether
//   it is held and its feed override
// Started with: --if NAME [--name T] [--ext-name T] [--hw T] [--sw T]
//   [--tick-us N] [--max-step N] [--seed N] [--trace FILE] [--ioext] [--update-crc HEX]
//   [--update-silent-after N] [--modbus-tty DEVICE [--modbus-timeout-ms N]]
//   and the same fault options as flags. With a Modbus device the controller
//   carries its Modbus batches there as the bus master. The trace has one
//   line per executed record, with its data bytes in hexadecimal, its tick,
//   the status flags and the inputs, and one line per position the
//   controller reached (EmulatorTrace.h).

#include "EmulatorCodec.h"
#include "EmulatorFrameCheck.h"
#include "EmulatorHandset.h"
#include "EmulatorHandwheel.h"
#include "EmulatorMachineModel.h"
#include "EmulatorModbusBridge.h"
#include "EmulatorMotion.h"
#include "EmulatorTrace.h"
#include "EmulatorUpdate.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <linux/if_packet.h>
#include <map>
#include <memory>
#include <net/if.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace emu;

namespace {

volatile sig_atomic_t g_stop = 0;

uint64_t NowUs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

struct Faults {
    double dropIn = 0, dropOut = 0, dup = 0, reorder = 0;
    int delayUs = 0;
    bool silent = false;
};

class Wire {
public:
    int fd = -1;
    int ifindex = 0;
    uint8_t mac[6] = {};
    bool Open(const std::string& name)
    {
        fd = socket(AF_PACKET, SOCK_RAW, htons(0x15B3));
        if (fd < 0)
            return false;
        ifreq req{};
        std::snprintf(req.ifr_name, sizeof req.ifr_name, "%s", name.c_str());
        if (ioctl(fd, SIOCGIFINDEX, &req) != 0)
            return false;
        ifindex = req.ifr_ifindex;
        if (ioctl(fd, SIOCGIFHWADDR, &req) != 0)
            return false;
        std::memcpy(mac, req.ifr_hwaddr.sa_data, 6);
        sockaddr_ll a{};
        a.sll_family = AF_PACKET;
        a.sll_protocol = htons(0x15B3);
        a.sll_ifindex = ifindex;
        return bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    void Send(std::vector<uint8_t> f)
    {
        if (f.size() < 60)
            f.resize(60, 0);
        sockaddr_ll a{};
        a.sll_family = AF_PACKET;
        a.sll_ifindex = ifindex;
        a.sll_halen = 6;
        std::memcpy(a.sll_addr, f.data(), 6);
        sendto(fd, f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
};

class Module {
public:
    uint8_t mac[6];
    std::string ident;
    FILE* trace = nullptr;
    uint32_t inputs = 0;
    uint64_t executed = 0;
    uint64_t duplicates = 0;
    uint64_t refused = 0;              // host frames that cannot be right, never run
    int32_t maxStep = kDefaultMaxStep; // counts an axis may move in one tick
    EmulatorUpdate update;
    bool ioext = false; // reports its outputs in bits 0..7 of its inputs
    uint16_t outputs = 0;
    bool fallSilent = false; // set by the update's last answered block
    EmulatorMachineModel model;
    uint64_t ticks = 0;
    uint64_t startUs = NowUs();
    EmulatorModbusBridge* modbus = nullptr; // the Modbus line, else batches come back unanswered
    EmulatorHandset handset;
    EmulatorHandwheel wheel;
    EmulatorMotion motion;

    // A hand-set reports its wheel counter and analogue values in place of positions.
    void SetValues(const int32_t values[6]) { motion.HaltAt(values); }
    int32_t Count(unsigned axis) const { return axis < 6 ? motion.Counts()[axis] : 0; }
    // The next status shows the axis this far off its path.
    void ReportJump(unsigned axis, int32_t counts)
    {
        m_jumpAxis = static_cast<int>(axis);
        m_jumpCounts = counts;
    }
    int Override() const { return motion.Override(); }
    // Ticks with an empty queue while the last velocity was not 0.
    uint64_t Underruns() const { return motion.Underruns(); }

    Module(const uint8_t m[6], std::string id) : ident(std::move(id)) { std::memcpy(mac, m, 6); }

    // Returns the reply frames for one host frame addressed to this module.
    std::vector<std::vector<uint8_t>> Handle(const HostFrame& f)
    {
        std::vector<std::vector<uint8_t>> out;
        static const uint8_t bcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        const bool toMe = std::memcmp(f.dst, mac, 6) == 0;
        if (f.length == 0xFFFE) {
            if (!toMe && std::memcmp(f.dst, bcast, 6) != 0)
                return out;
            // A scan starts a new session on the host side.
            m_expected = 1;
            m_newest = 0;
            m_pending.clear();
            m_sn = 0;
            out.push_back(
                EncodeModuleFrame(f.src, mac, 0, 0, 0xFF, 255, std::vector<uint8_t>(ident.begin(), ident.end())));
            return out;
        }
        if (!toMe)
            return out;
        if (f.length == 0xFFFF && f.sn == 0)
            return out; // registration
        std::vector<Record> records;
        const bool split = f.length == 0xFFFF || SplitRecords(f.payload, records);
        if (const char* why = split ? RefusedHostFrame(f, records) : "records run past the payload") {
            Refuse(f, why); // as if lost: no answer
            return out;
        }
        const int ahead = static_cast<int16_t>(static_cast<uint16_t>(f.sn - m_expected));
        if (ahead >= 8)
            return out; // outside any window the host may have
        m_host = f;
        const auto held = m_pending.find(f.sn);
        if (held != m_pending.end() && (held->second.length != f.length || held->second.payload != f.payload)) {
            // Two different frames under one number: one of them was
            // changed on the way. Neither runs; the host sends it again.
            Refuse(f, "differs from the frame held under its number");
            m_pending.erase(held);
        } else if (ahead < 0 || held != m_pending.end()) {
            ++duplicates;
        } else {
            m_pending[f.sn] = f;
            if (static_cast<int16_t>(static_cast<uint16_t>(f.sn - m_newest)) > 0)
                m_newest = f.sn;
        }
        m_replyType = 0;
        while (m_pending.count(m_expected)) {
            const HostFrame& next = m_pending[m_expected];
            std::vector<Record> nextRecords;
            SplitRecords(next.payload, nextRecords);
            // Halted, the positions queued behind the stop are not the
            // axes' path: the host clears them and starts from where the
            // axes stand.
            const bool halted = m_stopLatch != 0 || m_stopRecord;
            const char* why = halted ? nullptr : RefusedStep(nextRecords, m_targets, motion.Counts(), maxStep);
            if (why != nullptr) {
                // Not run and not acknowledged: the host sends it again.
                Refuse(next, why);
                m_pending.erase(m_expected);
                break;
            }
            Execute(next);
            m_pending.erase(m_expected);
            ++m_expected;
        }
        Remodel();
        out.push_back(Reply(f.src));
        return out;
    }

    // The stop masks against the inputs: true when motion is stopped.
    bool EvaluateStops()
    {
        const uint32_t hit = ~(inputs ^ m_stopState) & 0xFFFFFF;
        const bool stop = (m_stopSelect & hit) != 0;
        const bool estop = (m_estopSelect & hit) != 0;
        // A stop ramps the axes down and holds them, and shows its flag once
        // they stand, until the queue is cleared.
        m_stopLatch = static_cast<uint8_t>(m_stopLatch | (stop ? 0x08 : 0) | (estop ? 0x02 : 0));
        if (m_stopLatch == 0)
            return false;
        if (stop || estop)
            motion.Stop(estop);
        DropHeld();
        ShowFlags(!motion.Halted() && motion.Speed() > 0);
        return true;
    }

    // At rest after a stop, the queued motion is dropped: the axes stay where
    // they are and the next targets start from there.
    void DropHeld()
    {
        if (!motion.Halted())
            return;
        auto& queue = motion.Queue();
        while (m_stopLatch != 0 && !queue.empty()) {
            if (queue.front().velocity < 0)
                m_refNum = queue.front().ref;
            queue.pop_front();
        }
        queue.clear();
        HaltHere();
    }

    // The axes stop where they are: the next targets start from here.
    void HaltHere()
    {
        std::memcpy(m_targets, motion.Counts(), sizeof m_targets);
        motion.HaltAt(motion.Counts());
    }

    // Moving, or the reasons of a stop once the axes stand: never both.
    void ShowFlags(bool moving)
    {
        const uint8_t reasons = static_cast<uint8_t>(m_stopLatch | (m_stopRecord ? 0x04 : 0));
        m_flags = static_cast<uint8_t>((m_flags & ~0x0F) | (moving ? 0x01 : reasons));
    }

    // The machine model's inputs at the counts and outputs of now; a change
    // is checked against the stop masks at once.
    void Remodel()
    {
        if (model.Empty())
            return;
        const uint32_t before = inputs;
        inputs = model.Inputs(inputs, motion.Counts(), m_outputs, NowUs());
        if (inputs != before)
            EvaluateStops();
    }

    // One motion tick: buffered records pass in queue order, the axes move
    // along the positions (EmulatorMotion.h).
    void Tick()
    {
        ++ticks;
        Remodel();
        if (modbus != nullptr && modbus->TakeReply(m_modbus))
            m_flags |= 0x10;
        EvaluateStops();
        const bool moving = motion.Tick([this](const Entry& e) { Taken(e); });
        DropHeld();
        int32_t counts[6];
        std::memcpy(counts, motion.Counts(), sizeof counts);
        const bool wheeling = wheel.Step(counts, ticks);
        if (wheeling) { // the next positions start from where the wheel left the axes
            motion.HaltAt(counts);
            HaltHere();
        }
        ShowFlags(moving || wheeling);
        Remodel();
    }

private:
    // An entry the controller took from its queue.
    void Taken(const Entry& e)
    {
        if (e.position) {
            m_refNum = e.ref;
            TraceTarget(trace, MacText(mac), ticks, NowUs() - startUs, m_refNum, motion.Counts(), motion.Queue().size(),
                        motion.Override());
            return;
        }
        if (e.velocity < 0) {
            m_refNum = e.ref;
            TraceQueuedRecord(trace, MacText(mac), ticks, m_refNum, e.type, e.data, motion.Counts());
        }
        SwitchOutputs(e.type, e.data);
    }

    // The controller's output word: all 16 bits from an outputs record, one
    // bit from an unbuffered or synced one.
    void SwitchOutputs(uint8_t type, const std::vector<uint8_t>& d)
    {
        if (type == 9 && d.size() >= 4)
            m_outputs = (m_outputs & ~0xFFFFu) | Rd16(d.data() + 2);
        const size_t at = type == 24 ? 2 : 0;
        if ((type == 17 || type == 24) && d.size() >= at + 2 && d[at] < 32)
            m_outputs = d[at + 1] ? m_outputs | 1u << d[at] : m_outputs & ~(1u << d[at]);
    }

    std::vector<uint8_t> Reply(const uint8_t* dst)
    {
        // Bits of the 8 host frames up to the newest: set when executed.
        uint8_t ab = 0;
        for (int k = 0; k < 8; ++k) {
            const uint16_t sn = static_cast<uint16_t>(m_newest - k);
            // Only what ran counts as received: a frame held for its turn
            // may still be refused then.
            const bool received = static_cast<int16_t>(static_cast<uint16_t>(sn - m_expected)) < 0;
            if (received)
                ab |= static_cast<uint8_t>(0x80 >> k);
        }
        std::vector<uint8_t> body;
        // 0x8000: the queue is held by a feed override of 0.
        Wr16(body, static_cast<uint16_t>(motion.Queue().size() | (motion.Override() == 0 ? 0x8000u : 0u)));
        Wr16(body, m_refNum);
        body.push_back(m_flags);
        const uint32_t shown = ioext ? WithExtensionOutputs(inputs, outputs) : inputs;
        body.push_back(shown & 0xFF);
        body.push_back((shown >> 8) & 0xFF);
        body.push_back((shown >> 16) & 0xFF);
        uint8_t type = m_replyType;
        if (update.Active()) { // progress report: level and reference of the update
            body[0] = update.Level() & 0xFF;
            body[1] = static_cast<uint8_t>(update.Level() >> 8);
            body[2] = update.Reference() & 0xFF;
            body[3] = static_cast<uint8_t>(update.Reference() >> 8);
            type = 15;
        }
        if (type == 29) {
            body = m_modbus;
        } else {
            const int32_t* values = type == 23 ? m_params : motion.Counts();
            for (int i = 0; i < 6; ++i)
                Wr32(body, static_cast<uint32_t>(values[i] + (type != 23 && i == m_jumpAxis ? m_jumpCounts : 0)));
            if (type != 23)
                m_jumpAxis = -1;
        }
        return EncodeModuleFrame(dst, mac, ++m_sn, static_cast<uint8_t>(m_newest), ab, type, body);
    }

    void Execute(const HostFrame& f)
    {
        if (f.length == 0xFFFF) {
            Trace(f.sn, -1, -1, {});
            return;
        }
        std::vector<Record> recs;
        if (!SplitRecords(f.payload, recs)) {
            std::fprintf(stderr, "emulator: bad records in sn=%u\n", f.sn);
            return;
        }
        for (const Record& r : recs) {
            int ref = -1;
            const auto& d = r.data;
            if (r.type == 9 && ioext && d.size() >= 4)
                outputs = Rd16(d.data() + 2);
            if (r.type == 14)
                update.Key(d);
            handset.Record(r.type, d);
            if (r.type == 15 && update.Block(d))
                fallSilent = true;
            switch (r.type) {
            case 2: { // positions
                if (d.size() < 4)
                    break;
                Entry e{Rd16(d.data()), true, {}};
                std::memcpy(e.targets, m_targets, sizeof e.targets);
                const size_t n = (d.size() - 2) / 2;
                for (size_t i = 0; i < n && i < 6; ++i) {
                    const uint16_t low = Rd16(d.data() + 2 + 2 * i);
                    m_targets[i] += static_cast<int16_t>(static_cast<uint16_t>(low - (m_targets[i] & 0xFFFF)));
                    e.targets[i] = m_targets[i];
                }
                ref = e.ref;
                motion.Push(e);
                break;
            }
            case 9:
            case 13:
            case 24:
                if (d.size() >= 2) {
                    ref = Rd16(d.data());
                    motion.Push(Entry{static_cast<uint16_t>(ref), false, {}, -1, r.type, d});
                }
                break;
            case 17:
                SwitchOutputs(r.type, d);
                break;
            case 25:
                wheel.Mode(d);
                break;
            case 26:
                wheel.Target(d, ticks);
                break;
            case 4: // velocity, passed in queue order
                if (d.size() >= 2)
                    motion.Push(Entry{0, false, {}, Rd16(d.data())});
                break;
            case 6: // feed override, at once
                if (d.size() >= 2)
                    motion.SetOverride(Rd16(d.data()));
                break;
            case 3: // acceleration: the ramps of the path
                motion.Acceleration(d);
                break;
            case 5: // stop: the axes ramp down and halt until the queue is cleared
                m_stopRecord = true;
                motion.Stop(true);
                DropHeld();
                ShowFlags(!motion.Halted() && motion.Speed() > 0);
                break;
            case 10:
                motion.Clear();
                HaltHere();
                m_stopLatch = 0;
                m_stopRecord = false;
                m_flags &= static_cast<uint8_t>(~0x0F);
                EvaluateStops(); // a trigger still active stops again
                break;
            case 1:
                if (d.size() >= 5 && d[0] < 6) {
                    const auto loaded = static_cast<int32_t>(Rd32(d.data() + 1));
                    model.CounterLoaded(d[0], motion.Counts()[d[0]], loaded);
                    motion.LoadAxis(d[0], loaded);
                    m_targets[d[0]] = loaded;
                }
                break;
            case 11:
                if (d.size() >= 9) {
                    m_stopSelect = Rd24(d.data());
                    m_stopState = Rd24(d.data() + 3);
                    m_estopSelect = Rd24(d.data() + 6);
                } else if (d.size() >= 6) { // older firmware: one select mask
                    m_stopSelect = Rd24(d.data());
                    m_stopState = Rd24(d.data() + 3);
                    m_estopSelect = 0;
                }
                EvaluateStops(); // new masks act at once
                break;
            case 22:
                for (size_t i = 0; i < 6 && 2 + 4 * i + 4 <= d.size(); ++i)
                    m_params[i] = static_cast<int32_t>(Rd32(d.data() + 2 + 4 * i));
                if (modbus != nullptr && d.size() >= 6 && Rd16(d.data()) == 6) // the Modbus data rate
                    modbus->SetBaudrate(m_params[0]);
                break;
            case 23:
                m_replyType = 23;
                break;
            case 28:
                if (modbus != nullptr) {
                    modbus->Submit(d);
                    break;
                }
                m_modbus = d;
                m_flags |= 0x10;
                break;
            case 29:
                m_replyType = 29;
                m_flags &= static_cast<uint8_t>(~0x10);
                break;
            default:
                break;
            }
            ++executed;
            Trace(f.sn, r.type, ref, d);
        }
    }

    void Refuse(const HostFrame& f, const char* why)
    {
        ++refused;
        std::fprintf(stderr, "emulator: refused sn=%u: %s\n", f.sn, why);
        if (trace)
            std::fprintf(trace, "{\"module\":\"%s\",\"sn\":%u,\"refused\":\"%s\",\"tick\":%llu}\n",
                         MacText(mac).c_str(), f.sn, why, static_cast<unsigned long long>(ticks));
    }

    void Trace(uint16_t sn, int type, int ref, const std::vector<uint8_t>& data)
    {
        if (!trace)
            return;
        const std::string hex = HexBytes(data);
        std::fprintf(trace,
                     "{\"module\":\"%s\",\"sn\":%u,\"type\":%d,\"ref\":%d,\"len\":%zu,\"data\":\"%s\",\"tick\":%llu,"
                     "\"flags\":%u,\"inputs\":%u}\n",
                     MacText(mac).c_str(), sn, type, ref, data.size(), hex.c_str(),
                     static_cast<unsigned long long>(ticks), m_flags, inputs);
    }

    static uint32_t Rd24(const uint8_t* p) { return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16); }

    uint16_t m_expected = 1;
    uint16_t m_newest = 0;
    uint16_t m_sn = 0;
    std::map<uint16_t, HostFrame> m_pending;
    HostFrame m_host{};
    uint16_t m_refNum = 0;
    uint8_t m_flags = 0;
    uint8_t m_replyType = 0;
    int32_t m_targets[6] = {};
    int32_t m_params[6] = {};
    std::vector<uint8_t> m_modbus;
    uint32_t m_stopSelect = 0;
    uint32_t m_stopState = 0;
    uint32_t m_estopSelect = 0;
    uint32_t m_outputs = 0;
    int m_jumpAxis = -1; // the next status shows this axis m_jumpCounts off its path
    int32_t m_jumpCounts = 0;
    uint8_t m_stopLatch = 0;   // 0x08 and 0x02 of a stop hit, held until the queue is cleared
    bool m_stopRecord = false; // 0x04: a stop record, held until the queue is cleared
};

struct Delayed {
    uint64_t due;
    std::vector<uint8_t> bytes;
};

// Where the controller's time stops: once an axis reaches a count from the
// side it stood on when the hold was set.
struct HoldAt {
    bool armed = false;
    unsigned axis = 0;
    int32_t count = 0;
    bool fromBelow = true;

    bool Reached(const Module& m) const
    {
        return armed && (fromBelow ? m.Count(axis) >= count : m.Count(axis) <= count);
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::string ifname, name = "Emu Module", extName = "IO Ext", hw = "Hw V1.10", sw = "Sw V1.35", tracePath;
    int tickUs = 5000;
    int32_t maxStep = kDefaultMaxStep;
    unsigned seed = 1;
    bool ioext = false;
    uint32_t updateCrc = 0;
    int updateSilentAfter = -1;
    Faults faults;
    std::string modbusTty;
    int modbusTimeoutMs = 100;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--if")
            ifname = next();
        else if (a == "--name")
            name = next();
        else if (a == "--ext-name")
            extName = next();
        else if (a == "--hw")
            hw = next();
        else if (a == "--sw")
            sw = next();
        else if (a == "--tick-us")
            tickUs = std::atoi(next().c_str());
        else if (a == "--seed")
            seed = static_cast<unsigned>(std::atoi(next().c_str()));
        else if (a == "--trace")
            tracePath = next();
        else if (a == "--ioext")
            ioext = true;
        else if (a == "--max-step")
            maxStep = std::atoi(next().c_str());
        else if (a == "--update-crc")
            updateCrc = static_cast<uint32_t>(std::strtoul(next().c_str(), nullptr, 16));
        else if (a == "--update-silent-after")
            updateSilentAfter = std::atoi(next().c_str());
        else if (a == "--drop-in")
            faults.dropIn = std::atof(next().c_str());
        else if (a == "--drop-out")
            faults.dropOut = std::atof(next().c_str());
        else if (a == "--dup")
            faults.dup = std::atof(next().c_str());
        else if (a == "--reorder")
            faults.reorder = std::atof(next().c_str());
        else if (a == "--delay-us")
            faults.delayUs = std::atoi(next().c_str());
        else if (a == "--modbus-tty")
            modbusTty = next();
        else if (a == "--modbus-timeout-ms")
            modbusTimeoutMs = std::atoi(next().c_str());
        else {
            std::fprintf(stderr, "emulator: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (ifname.empty() || tickUs <= 0) {
        std::fprintf(stderr, "usage: %s --if NAME [options]\n", argv[0]);
        return 2;
    }
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::signal(SIGPIPE, SIG_IGN);
    Wire wire;
    if (!wire.Open(ifname)) {
        std::fprintf(stderr, "emulator: cannot open %s: %s\n", ifname.c_str(), std::strerror(errno));
        return 1;
    }
    FILE* trace = tracePath.empty() ? nullptr : std::fopen(tracePath.c_str(), "w");
    std::vector<Module> modules;
    modules.emplace_back(wire.mac, name + "\n" + hw + "\n" + sw);
    if (ioext) {
        uint8_t m[6];
        std::memcpy(m, wire.mac, 6);
        m[5] = static_cast<uint8_t>(m[5] + 1);
        modules.emplace_back(m, extName + "\n" + hw + "\n" + sw);
        modules.back().ioext = !EmulatorHandset::IsHandset(extName); // a hand-set's LEDs are no inputs
    }
    // "values" and "handset" address the hand-set, the controller itself when none is beside it.
    Module& handsetModule = EmulatorHandset::IsHandset(modules.back().ident) ? modules.back() : modules[0];
    std::unique_ptr<EmulatorModbusBridge> modbus;
    if (!modbusTty.empty()) {
        modbus = std::make_unique<EmulatorModbusBridge>(modbusTty, modbusTimeoutMs);
        modules[0].modbus = modbus.get();
    }
    for (auto& m : modules) {
        m.trace = trace;
        m.maxStep = maxStep;
        m.update.expectedCrc = updateCrc;
        m.update.silentAfter = updateSilentAfter;
    }
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pct(0.0, 100.0);
    std::deque<Delayed> incoming;
    std::vector<uint8_t> held;
    uint64_t heldSince = 0;
    uint64_t nextTick = NowUs() + static_cast<uint64_t>(tickUs);
    uint64_t received = 0, droppedIn = 0, droppedOut = 0, sent = 0;
    std::string line;

    std::printf("ready %s\n", MacText(wire.mac).c_str());
    std::fflush(stdout);

    auto transmit = [&](const std::vector<uint8_t>& f) {
        if (pct(rng) < faults.dropOut) {
            ++droppedOut;
            return;
        }
        wire.Send(f);
        ++sent;
        if (pct(rng) < faults.dup)
            wire.Send(f);
    };
    auto process = [&](const std::vector<uint8_t>& bytes) {
        HostFrame f;
        if (!DecodeHostFrame(bytes.data(), bytes.size(), f))
            return;
        for (auto& m : modules) {
            for (auto& r : m.Handle(f))
                transmit(r);
            if (m.fallSilent) { // the answer to that block went out; then nothing
                m.fallSilent = false;
                faults.silent = true;
            }
        }
        if (trace)
            std::fflush(trace);
    };

    bool stdinOpen = true;
    HoldAt holdAt;
    bool frozen = false; // the controller's ticks stand still
    while (!g_stop) {
        const uint64_t now = NowUs();
        uint64_t wake = frozen ? now + 100000 : nextTick;
        if (!incoming.empty() && incoming.front().due < wake)
            wake = incoming.front().due;
        if (!held.empty() && heldSince + 20000 < wake)
            wake = heldSince + 20000;
        const int64_t waitUs = wake > now ? static_cast<int64_t>(wake - now) : 0;
        pollfd fds[2] = {{wire.fd, POLLIN, 0}, {0, POLLIN, 0}};
        timespec ts{static_cast<time_t>(waitUs / 1000000), static_cast<long>((waitUs % 1000000) * 1000)};
        const int nfds = stdinOpen ? 2 : 1;
        const int r = ppoll(fds, static_cast<nfds_t>(nfds), &ts, nullptr);
        if (r < 0 && errno != EINTR)
            break;
        if (r > 0 && (fds[0].revents & POLLIN)) {
            uint8_t buf[2048];
            sockaddr_ll from{};
            socklen_t fl = sizeof from;
            for (;;) {
                const ssize_t n =
                    recvfrom(wire.fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fl);
                if (n <= 0)
                    break;
                if (from.sll_pkttype == PACKET_OUTGOING)
                    continue;
                ++received;
                if (faults.silent || pct(rng) < faults.dropIn) {
                    ++droppedIn;
                    continue;
                }
                incoming.push_back(
                    Delayed{NowUs() + static_cast<uint64_t>(faults.delayUs), std::vector<uint8_t>(buf, buf + n)});
            }
        }
        const uint64_t t = NowUs();
        while (!incoming.empty() && incoming.front().due <= t) {
            std::vector<uint8_t> f = std::move(incoming.front().bytes);
            incoming.pop_front();
            if (held.empty() && pct(rng) < faults.reorder) {
                held = std::move(f); // goes after the next frame
                heldSince = t;
                continue;
            }
            process(f);
            if (pct(rng) < faults.dup)
                process(f);
            if (!held.empty()) {
                process(held);
                held.clear();
            }
        }
        if (!held.empty() && heldSince + 20000 <= t) {
            process(held);
            held.clear();
        }
        // Commands after the frames that arrived with them, so that an answer
        // to "stats" reflects every frame received before it.
        if (nfds > 1 && r > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
            char c[256];
            const ssize_t n = read(0, c, sizeof c);
            if (n <= 0) {
                // The controlling test is gone: do not linger.
                stdinOpen = false;
                g_stop = 1;
            } else {
                line.append(c, static_cast<size_t>(n));
            }
            size_t pos;
            while ((pos = line.find('\n')) != std::string::npos) {
                std::string cmd = line.substr(0, pos);
                line.erase(0, pos + 1);
                char word[32] = {};
                double value = 0;
                const int k = std::sscanf(cmd.c_str(), "%31s %lf", word, &value);
                std::string w = word;
                if (k >= 1 && w == "quit")
                    g_stop = 1;
                else if (w == "silent")
                    faults.silent = value != 0;
                else if (w == "drop-in")
                    faults.dropIn = value;
                else if (w == "drop-out")
                    faults.dropOut = value;
                else if (w == "dup")
                    faults.dup = value;
                else if (w == "reorder")
                    faults.reorder = value;
                else if (w == "delay")
                    faults.delayUs = static_cast<int>(value);
                else if (w == "inputs")
                    for (auto& m : modules)
                        m.inputs = static_cast<uint32_t>(value);
                else if (w == "input") {
                    unsigned index = 0, bit = 0, on = 0;
                    if (std::sscanf(cmd.c_str(), "%*s %u %u %u", &index, &bit, &on) == 3 && index < modules.size() &&
                        bit < 24) {
                        if (on)
                            modules[index].inputs |= 1u << bit;
                        else
                            modules[index].inputs &= ~(1u << bit);
                        modules[index].EvaluateStops();
                    }
                } else if (w == "update-crc") {
                    char hex[32] = {};
                    if (std::sscanf(cmd.c_str(), "%*s %31s", hex) == 1)
                        for (auto& m : modules)
                            m.update.expectedCrc = static_cast<uint32_t>(std::strtoul(hex, nullptr, 16));
                } else if (int32_t values[6]; EmulatorHandset::ParseValues(cmd, values)) {
                    handsetModule.SetValues(values);
                } else if (w == "handset") {
                    std::printf("ok handset %s\n", handsetModule.handset.Describe().c_str());
                    std::fflush(stdout);
                } else if (w == "hold-at") {
                    unsigned axis = 0;
                    int count = 0;
                    if (std::sscanf(cmd.c_str(), "%*s %u %d", &axis, &count) == 2 && axis < 6) {
                        holdAt = {true, axis, count, modules[0].Count(axis) <= count};
                        frozen = frozen || holdAt.Reached(modules[0]);
                    }
                } else if (w == "release") {
                    // Held, time goes on and a hold set meanwhile waits for
                    // its count; not held, a hold not yet reached is dropped.
                    if (frozen)
                        nextTick = NowUs() + static_cast<uint64_t>(tickUs);
                    else
                        holdAt.armed = false;
                    frozen = false;
                } else if (w == "stall") {
                    const long ms = value > 0 && value < 10000 ? static_cast<long>(value) : 0;
                    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
                    while (nanosleep(&pause, &pause) != 0 && errno == EINTR && !g_stop) {}
                } else if (w == "jump") {
                    unsigned axis = 0;
                    int count = 0;
                    if (std::sscanf(cmd.c_str(), "%*s %u %d", &axis, &count) == 2 && axis < 6)
                        modules[0].ReportJump(axis, count);
                } else if (w == "update-silent-after") {
                    for (auto& m : modules)
                        m.update.silentAfter = static_cast<int>(value);
                } else if (modules[0].model.Command(cmd)) {
                    modules[0].Remodel();
                    w = "model";
                }
                if (w == "stats" || w == "silent" || w == "drop-in" || w == "drop-out" || w == "dup" ||
                    w == "reorder" || w == "delay" || w == "inputs" || w == "input" || w == "update-crc" ||
                    w == "update-silent-after" || w == "model" || w == "values" || w == "hold-at" || w == "release" ||
                    w == "stall" || w == "jump") {
                    if (trace)
                        std::fflush(trace);
                    std::printf(
                        "ok %s received=%llu dropped_in=%llu dropped_out=%llu sent=%llu executed=%llu "
                        "duplicates=%llu underruns=%llu refused=%llu tick=%llu held=%d override=%d\n",
                        w.c_str(), static_cast<unsigned long long>(received),
                        static_cast<unsigned long long>(droppedIn), static_cast<unsigned long long>(droppedOut),
                        static_cast<unsigned long long>(sent), static_cast<unsigned long long>(modules[0].executed),
                        static_cast<unsigned long long>(modules[0].duplicates),
                        static_cast<unsigned long long>(modules[0].Underruns()),
                        static_cast<unsigned long long>(modules[0].refused),
                        static_cast<unsigned long long>(modules[0].ticks), frozen ? 1 : 0, modules[0].Override());
                    std::fflush(stdout);
                }
            }
        }
        while (!frozen && nextTick <= t) {
            for (auto& m : modules)
                m.Tick();
            nextTick += static_cast<uint64_t>(tickUs);
            // Ticks this process was too late for are lost, not made up in a
            // burst: a real module's axes never move faster than real time,
            // and the host refuses counts that do.
            if (nextTick <= t)
                nextTick = t + static_cast<uint64_t>(tickUs);
            if (holdAt.Reached(modules[0])) {
                holdAt.armed = false;
                frozen = true;
            }
        }
    }
    if (trace)
        std::fclose(trace);
    close(wire.fd);
    return 0;
}

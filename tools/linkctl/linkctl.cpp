// linkctl: drives the driver facade from the command line against real
// adapters or the module emulator. Commands run in order in one process, so a
// connection opened by "open" serves the commands after it:
//
//   linkctl --if IF scan open MAC status outputs 0x5 param-get 3 display "Hi" close
//
// Every command prints what the facade answered; the first failing command
// ends the program with exit code 2 and prints the error number and text.
#include "driver/DoriVozevu.h"
#include "driver/IoModule.h"
#include "driver/KestInternal.h"
#include "driver/LinkFrame.h"
#include "driver/LinkLog.h"
#include "driver/ModuleState.h"
#include "foundation/MacAddress.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
void Usage()
{
    std::fprintf(stderr, "usage: linkctl [--if IF]... [--scan-pass-ms N] [--log LEVEL] COMMAND...\n"
                         "  --log LEVEL       link log lines up to LEVEL (1 errors .. 6 detail) on stderr\n"
                         "commands:\n"
                         "  scan              list the modules that answer a broadcast scan\n"
                         "  open MAC          find and connect a module (aa:bb:cc:dd:ee:ff)\n"
                         "  status            buffer level, flags, inputs, reference and axis counts\n"
                         "  outputs HEX       set the output word at once\n"
                         "  param-get N [K]   read K (1..6, default 1) values of parameter N\n"
                         "  param-set N V...  write up to six values to parameter N\n"
                         "  display TEXT      write TEXT to display line 0\n"
                         "  keepalive         send a NOP and wait for its acknowledgement\n"
                         "  wait              wait for a line on the standard input\n"
                         "  close             close the open module\n");
}

struct Session {
    DoriVozevu* driver = nullptr;
    uint32_t handle = 0;
};

// Prints the pending error and gives the exit code for a failure.
int Fail(Session& s, const char* what)
{
    DriverErrorRecord e{};
    if (s.driver->GetLastError(s.handle, &e, sizeof e))
        std::printf("%s: error %d: %s\n", what, e.number, e.detail);
    else
        std::printf("%s: failed\n", what);
    std::fflush(stdout);
    return 2;
}

bool ParseLong(const char* text, long& value, int base = 0)
{
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text, &end, base);
    return errno == 0 && end != text && *end == '\0';
}

void PrintModule(DoriVozevu& driver, uint32_t handle)
{
    ModuleInfoRecord info{};
    if (!driver.GetModuleInfo(handle, &info, sizeof info))
        return;
    MacAddress mac;
    mac.Set(info.mac);
    std::string required;
    const int kind = IoModule::CheckFirmware(info, required);
    std::printf("module %08X mac=%s name=\"%s\" hw=\"%.16s\" sw=\"%.16s\" state=%s kind=%d required=%s adapter=%s\n",
                info.handle, mac.ToString().c_str(), IoModule::MakeDisplayName(info).c_str(), info.hw, info.sw,
                ModuleStateName(info.state), kind, required.c_str(), info.device);
}

int NeedModule(Session& s, const char* what)
{
    if (s.handle != 0)
        return 0;
    std::printf("%s: no module open (use open MAC first)\n", what);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    KestOptions options;
    std::vector<std::string> commands;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--if" && i + 1 < argc)
            options.adapters.push_back(argv[++i]);
        else if (arg == "--scan-pass-ms" && i + 1 < argc) {
            long ms = 0;
            if (!ParseLong(argv[++i], ms, 10) || ms < 10 || ms > 10000) {
                Usage();
                return 1;
            }
            options.scanPassMicros = static_cast<int>(ms * 1000);
        } else if (arg == "--log" && i + 1 < argc) {
            long level = 0;
            if (!ParseLong(argv[++i], level, 10) || level < 1 || level > 15) {
                Usage();
                return 1;
            }
            SetLinkLogSink([](int, const char* text) { std::fprintf(stderr, "%s\n", text); }, static_cast<int>(level));
        } else if (arg == "-h" || arg == "--help") {
            Usage();
            return 0;
        } else
            commands.push_back(arg);
    }
    if (commands.empty()) {
        Usage();
        return 1;
    }

    std::string why;
    if (!CheckDriverService(&why)) {
        std::printf("%s\n", why.c_str());
        return 3;
    }
    DoriVozevu driver(new KestInternal(options));
    Session s;
    s.driver = &driver;
    {
        DriverErrorRecord e{};
        if (driver.GetLastError(0, &e, sizeof e)) {
            std::printf("start: error %d: %s\n", e.number, e.detail);
            return 2;
        }
    }

    for (size_t i = 0; i < commands.size(); ++i) {
        const std::string& cmd = commands[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= commands.size()) {
                std::printf("%s: argument missing\n", what);
                return nullptr;
            }
            return commands[++i].c_str();
        };

        if (cmd == "scan") {
            int found = 0;
            for (uint32_t h = driver.FirstFreeModule(); h != 0; h = driver.NextFreeModule(h)) {
                PrintModule(driver, h);
                ++found;
            }
            std::printf("scan: %d module(s)\n", found);
        } else if (cmd == "open") {
            const char* text = next("open");
            if (text == nullptr)
                return 1;
            MacAddress mac;
            if (!mac.Parse(text)) {
                std::printf("open: not a MAC address: %s\n", text);
                return 1;
            }
            s.handle = driver.SearchModule(mac.Bytes());
            if (s.handle == 0) {
                std::printf("open: module %s not found\n", text);
                return 2;
            }
            if (!driver.OpenModule(s.handle))
                return Fail(s, "open");
            PrintModule(driver, s.handle);
            std::printf("open: connected\n");
        } else if (cmd == "status") {
            if (int rc = NeedModule(s, "status"))
                return rc;
            int level = 0;
            uint16_t flags = 0;
            uint32_t inputs = 0;
            int32_t counts[6] = {};
            uint16_t ref = 0;
            if (!driver.KeepAlive(s.handle, true))
                return Fail(s, "status");
            if (!driver.PollStatus(s.handle, &level, &flags) || !driver.GetInputs(s.handle, &inputs) ||
                !driver.GetPosition(s.handle, counts, 6, &ref))
                return Fail(s, "status");
            std::printf("status: level=%d flags=%02X inputs=%06X ref=%u counts=%d %d %d %d %d %d bad=%d\n", level,
                        flags, inputs, ref, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5],
                        driver.IsConnectionBad(s.handle) ? 1 : 0);
        } else if (cmd == "outputs") {
            const char* text = next("outputs");
            long word = 0;
            if (text == nullptr || !ParseLong(text, word, 16) || word < 0 || word > 0xFFFF) {
                std::printf("outputs: expects a hexadecimal word 0..FFFF\n");
                return 1;
            }
            if (int rc = NeedModule(s, "outputs"))
                return rc;
            uint16_t ref = 0;
            if (!driver.SetOutputs(s.handle, static_cast<uint16_t>(word), &ref, false) ||
                !driver.KeepAlive(s.handle, true))
                return Fail(s, "outputs");
            std::printf("outputs: %04lX ref=%u\n", word, ref);
        } else if (cmd == "param-get") {
            const char* text = next("param-get");
            long id = 0;
            if (text == nullptr || !ParseLong(text, id) || id < 0 || id > 0xFFFF) {
                std::printf("param-get: expects a parameter number 0..65535\n");
                return 1;
            }
            long count = 1;
            if (i + 1 < commands.size() && ParseLong(commands[i + 1].c_str(), count, 10))
                ++i;
            if (count < 1 || count > 6) {
                std::printf("param-get: the count is 1..6\n");
                return 1;
            }
            if (int rc = NeedModule(s, "param-get"))
                return rc;
            int32_t values[6] = {};
            if (!driver.GetParameter(s.handle, static_cast<uint16_t>(id), values, static_cast<int>(count)))
                return Fail(s, "param-get");
            std::printf("param-get: %ld =", id);
            for (long k = 0; k < count; ++k)
                std::printf(" %" PRId32, values[k]);
            std::printf("\n");
        } else if (cmd == "param-set") {
            const char* text = next("param-set");
            long id = 0;
            if (text == nullptr || !ParseLong(text, id) || id < 0 || id > 0xFFFF) {
                std::printf("param-set: expects a parameter number 0..65535\n");
                return 1;
            }
            int32_t values[6] = {};
            int n = 0;
            long v = 0;
            while (n < 6 && i + 1 < commands.size() && ParseLong(commands[i + 1].c_str(), v, 10)) {
                values[n++] = static_cast<int32_t>(v);
                ++i;
            }
            if (int rc = NeedModule(s, "param-set"))
                return rc;
            if (!driver.SetParameter(s.handle, static_cast<uint16_t>(id), values, n) ||
                !driver.KeepAlive(s.handle, true))
                return Fail(s, "param-set");
            std::printf("param-set: %ld (%d values)\n", id, n);
        } else if (cmd == "display") {
            const char* text = next("display");
            if (text == nullptr)
                return 1;
            if (int rc = NeedModule(s, "display"))
                return rc;
            uint8_t encoded[61] = {};
            const int length = FormatDisplayText(encoded, text);
            if (!driver.SetDisplayText(s.handle, 0, encoded, length) || !driver.KeepAlive(s.handle, true))
                return Fail(s, "display");
            std::printf("display: %d bytes\n", length);
        } else if (cmd == "keepalive") {
            if (int rc = NeedModule(s, "keepalive"))
                return rc;
            if (!driver.KeepAlive(s.handle, true))
                return Fail(s, "keepalive");
            std::printf("keepalive: acknowledged\n");
        } else if (cmd == "wait") {
            std::printf("wait: press enter\n");
            std::fflush(stdout);
            char line[256];
            if (std::fgets(line, sizeof line, stdin) == nullptr)
                std::printf("wait: input closed\n");
        } else if (cmd == "close") {
            if (int rc = NeedModule(s, "close"))
                return rc;
            if (!driver.CloseModule(s.handle))
                return Fail(s, "close");
            std::printf("close: closed\n");
            s.handle = 0;
        } else {
            std::printf("unknown command: %s\n", cmd.c_str());
            Usage();
            return 1;
        }
        std::fflush(stdout);
    }
    return 0;
}

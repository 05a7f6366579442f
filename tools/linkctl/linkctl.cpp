// linkctl: drives the driver facade from the command line against real
// adapters or the module emulator. Commands run in order in one process, so a
// connection opened by "open" serves the commands after it:
//
//   linkctl --if IF scan open MAC status outputs 0x5 param-get 3 --count 2 display "Hi" close
//
// All command words are checked before the first command runs; a bad one
// ends the program with exit code 1 and nothing is sent. Every command prints
// what the facade answered; the first failing command ends the program with
// exit code 2 and prints the error number and text.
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
#include <utility>
#include <vector>

namespace {
// Writes to standard error, so the command results on standard output stay apart from it. It sets
// no exit code: main returns 0 after --help and 1 after a bad option or command word.
void Usage()
{
    std::fprintf(stderr, "usage: linkctl [--if IF]... [--scan-pass-ms N] [--log LEVEL] COMMAND...\n"
                         "  --log LEVEL       link log lines up to LEVEL (1 errors .. 6 detail) on stderr\n"
                         "commands:\n"
                         "  scan              list the modules that answer a broadcast scan\n"
                         "  open MAC          find and connect a module (aa:bb:cc:dd:ee:ff)\n"
                         "  status            buffer level, flags, inputs, reference and axis counts\n"
                         "  outputs HEX       set the output word at once\n"
                         "  param-get N [--count K]\n"
                         "                    read K (1..6, default 1) values of parameter N\n"
                         "  param-set N V...  write up to six values to parameter N\n"
                         "  display TEXT      write TEXT to display line 0\n"
                         "  keepalive         send a NOP and wait for its acknowledgement\n"
                         "  wait              wait for a line on the standard input\n"
                         "  close             close the open module\n"
                         "exit status: 0 done, 1 bad usage (nothing was sent), 2 a command failed,\n"
                         "3 no raw network access\n");
}

// State that the commands of one run share. A handle of 0 means no module is open: "open" sets it,
// "close" sets it back to 0, and NeedModule tests it before a command that talks to a module. The
// driver is not owned here; it lives in main for the whole run.
struct Session {
    DoriVozevu* driver = nullptr;
    uint32_t handle = 0;
};

// Prints the pending error and gives the exit code for a failure.
int Fail(Session& s, const char* what)
{
    // The record is zeroed first and handed over with its size. When the driver has no error to
    // give for this handle, the command is still reported as failed, and the result is 2 either
    // way, so callers can return it straight from main.
    DriverErrorRecord e{};
    if (s.driver->GetLastError(s.handle, &e, sizeof e))
        std::printf("%s: error %d: %s\n", what, e.number, e.detail);
    else
        std::printf("%s: failed\n", what);
    std::fflush(stdout);
    return 2;
}

// Sets value only when the whole text is a number.
bool ParseLong(const char* text, long& value, int base = 0)
{
    // strtol reports overflow only through errno and never clears it, so a value left by an
    // earlier call would look like a failure here.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, base);
    // Refuses overflow, text without a leading number ("abc") and trailing characters ("12a"). The
    // caller's value is left untouched in these cases, so a default such as count = 1 survives.
    if (errno != 0 || end == text || *end != '\0')
        return false;
    value = parsed;
    return true;
}

// Prints one line for a module, for both "scan" and "open". When the driver has no information for
// the handle it prints nothing and reports nothing; the caller carries on, and "scan" still counts
// that module.
void PrintModule(DoriVozevu& driver, uint32_t handle)
{
    ModuleInfoRecord info{};
    if (!driver.GetModuleInfo(handle, &info, sizeof info))
        return;
    MacAddress mac;
    mac.Set(info.mac);
    std::string required;
    const int kind = IoModule::CheckFirmware(info, required);
    // The precision in %.16s stops after 16 characters, so hw and sw need no terminator when they
    // fill that width.
    std::printf("module %08X mac=%s name=\"%s\" hw=\"%.16s\" sw=\"%.16s\" state=%s kind=%d required=%s adapter=%s\n",
                info.handle, mac.ToString().c_str(), IoModule::MakeDisplayName(info).c_str(), info.hw, info.sw,
                ModuleStateName(info.state), kind, required.c_str(), info.device);
}

// Gives 0 when a module is open, otherwise the exit code to end with. This can only be known while
// running, because ParseCommands checks the words but not whether an "open" comes before them.
int NeedModule(Session& s, const char* what)
{
    if (s.handle != 0)
        return 0;
    std::printf("%s: no module open (use open MAC first)\n", what);
    return 2;
}

// One command with its arguments, read and checked before anything runs.
struct Command {
    // One struct serves all commands; each fills only the members it needs and the others keep
    // their defaults. main picks the action by comparing this name again, so a new command needs a
    // branch in ParseCommands and one in main.
    std::string name;
    long number = 0;             // parameter number or output word
    long count = 1;              // values param-get reads
    std::vector<int32_t> values; // values param-set writes
    std::string text;            // display text, or the MAC as given
    MacAddress mac;              // module of open
};

// Reads the command words into commands. At the first bad word prints what is
// wrong and returns false.
bool ParseCommands(const std::vector<std::string>& words, std::vector<Command>& commands)
{
    // The index also moves inside the loop body: each branch steps over the arguments it uses, so
    // at the next round i stands on the next command word. In "param-get 3 --count 2 close" the
    // branch ends on "2" and the loop goes on with "close".
    for (size_t i = 0; i < words.size(); ++i) {
        Command c;
        c.name = words[i];
        // Takes the following word as an argument, whatever it says, and moves the outer index
        // onto it. "display close" therefore shows the text "close" and closes nothing. The
        // pointer stays good because words is not changed while parsing.
        auto next = [&]() -> const char* {
            if (i + 1 >= words.size()) {
                std::printf("%s: argument missing\n", c.name.c_str());
                return nullptr;
            }
            return words[++i].c_str();
        };
        auto parameterNumber = [&]() {
            const char* text = next();
            if (text == nullptr)
                return false;
            // Parsed with base 0, so the prefix decides: "16" and "0x10" both give 16, and "010"
            // gives 8. The limit is what fits the uint16_t that main casts the number to.
            if (!ParseLong(text, c.number) || c.number < 0 || c.number > 0xFFFF) {
                std::printf("%s: expects a parameter number 0..65535, not \"%s\"\n", c.name.c_str(), text);
                return false;
            }
            return true;
        };

        if (c.name == "scan" || c.name == "status" || c.name == "keepalive" || c.name == "wait" || c.name == "close") {
            // no arguments
        } else if (c.name == "open") {
            const char* text = next();
            if (text == nullptr)
                return false;
            // The address is parsed now, so a mistyped one stops the program before anything is
            // sent. The text is kept beside it for the "not found" message.
            if (!c.mac.Parse(text)) {
                std::printf("open: not a MAC address: %s\n", text);
                return false;
            }
            c.text = text;
        } else if (c.name == "outputs") {
            const char* text = next();
            if (text == nullptr)
                return false;
            // Base 16 takes the word with or without the prefix: "ff" and "0xff" both give 255,
            // printed later as 00FF. The upper limit keeps the cast to uint16_t in main from
            // dropping bits.
            if (!ParseLong(text, c.number, 16) || c.number < 0 || c.number > 0xFFFF) {
                std::printf("outputs: expects a hexadecimal word 0..FFFF\n");
                return false;
            }
        } else if (c.name == "param-get") {
            if (!parameterNumber())
                return false;
            // The count is named, so a following command is never taken for it.
            long unnamed = 0;
            // Looks ahead without moving the index. "param-get 3 2" is refused here with a hint,
            // instead of failing one round later with "unknown command: 2".
            if (i + 1 < words.size() && ParseLong(words[i + 1].c_str(), unnamed)) {
                std::printf("param-get: give the count as --count K, not \"%s\"\n", words[i + 1].c_str());
                return false;
            }
            if (i + 1 < words.size() && words[i + 1] == "--count") {
                ++i;
                const char* text = i + 1 < words.size() ? words[++i].c_str() : "";
                // The upper limit matches the six-element array that main reads the values into;
                // raising one means raising the other.
                if (!ParseLong(text, c.count, 10) || c.count < 1 || c.count > 6) {
                    std::printf("param-get: --count expects a number 1..6, not \"%s\"\n", text);
                    return false;
                }
            }
        } else if (c.name == "param-set") {
            if (!parameterNumber())
                return false;
            long v = 0;
            // Takes numbers until six are stored, the words run out or a word is not a decimal
            // number. "param-set 3 1 2 close" stores 1 and 2 and leaves "close" as the next
            // command. A seventh number is not taken, so the next round refuses it as an unknown
            // command.
            while (c.values.size() < 6 && i + 1 < words.size() && ParseLong(words[i + 1].c_str(), v, 10)) {
                c.values.push_back(static_cast<int32_t>(v));
                ++i;
            }
        } else if (c.name == "display") {
            const char* text = next();
            if (text == nullptr)
                return false;
            c.text = text;
        } else {
            std::printf("unknown command: %s\n", c.name.c_str());
            return false;
        }
        // Reached only when the command and its arguments passed. On a later bad word the commands
        // stored so far stay in the vector, but main drops them because the result is false.
        commands.push_back(std::move(c));
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    KestOptions options;
    std::vector<std::string> words;
    // Options are picked out wherever they stand, also between commands, and apply to the whole
    // run. An option that needs a value but comes last matches no branch and lands among the
    // command words, where it is refused unless the command before it takes it as an argument.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--if" && i + 1 < argc)
            options.adapters.push_back(argv[++i]);
        else if (arg == "--scan-pass-ms" && i + 1 < argc) {
            long ms = 0;
            // The range also keeps the product within an int: 10000 ms become 10,000,000
            // microseconds.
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
            // The sink writes to standard error, so log lines do not mix with the results a script
            // reads from standard output.
            SetLinkLogSink([](int, const char* text) { std::fprintf(stderr, "%s\n", text); }, static_cast<int>(level));
        } else if (arg == "-h" || arg == "--help") {
            Usage();
            return 0;
        } else
            words.push_back(arg);
    }
    std::vector<Command> commands;
    if (words.empty() || !ParseCommands(words, commands)) {
        // The message about the bad word went to standard output, which may be buffered. Flushing
        // it first keeps it ahead of the usage text on standard error.
        std::fflush(stdout);
        Usage();
        return 1;
    }

    std::string why;
    // Comes after the command words were checked, so bad usage gives exit code 1 even on a machine
    // without network access.
    if (!CheckDriverService(&why)) {
        std::printf("%s\n", why.c_str());
        return 3;
    }
    // Built once and kept until main returns; this is what lets a module opened by one command
    // serve the commands after it.
    DoriVozevu driver(new KestInternal(options));
    Session s;
    s.driver = &driver;
    {
        DriverErrorRecord e{};
        // Handle 0 asks for an error that belongs to no module. One that is pending right after
        // construction ends the program before the first command.
        if (driver.GetLastError(0, &e, sizeof e)) {
            std::printf("start: error %d: %s\n", e.number, e.detail);
            return 2;
        }
    }

    for (const Command& c : commands) {
        const char* name = c.name.c_str();
        if (c.name == "scan") {
            int found = 0;
            // Handle 0 ends the walk, and each step needs the handle before it. Finding no module
            // is not a failure: the command prints a count of 0 and the run goes on.
            for (uint32_t h = driver.FirstFreeModule(); h != 0; h = driver.NextFreeModule(h)) {
                PrintModule(driver, h);
                ++found;
            }
            std::printf("scan: %d module(s)\n", found);
        } else if (c.name == "open") {
            s.handle = driver.SearchModule(c.mac.Bytes());
            // Without a handle there is no module whose error could be asked for, so this case
            // prints its own message instead of calling Fail.
            if (s.handle == 0) {
                std::printf("open: module %s not found\n", c.text.c_str());
                return 2;
            }
            if (!driver.OpenModule(s.handle))
                return Fail(s, name);
            PrintModule(driver, s.handle);
            std::printf("open: connected\n");
        } else if (c.name == "wait") {
            std::printf("wait: press enter\n");
            // Flushed before blocking, otherwise the prompt and its newline could stay in the
            // buffer while the program already waits.
            std::fflush(stdout);
            char line[256];
            // The end of the input counts as an answer too, so a run without a terminal goes on
            // with the next command. A line longer than 255 characters leaves its rest for the
            // next "wait".
            if (std::fgets(line, sizeof line, stdin) == nullptr)
                std::printf("wait: input closed\n");
        } else if (int rc = NeedModule(s, name))
            return rc;
        else if (c.name == "status") {
            int level = 0;
            uint16_t flags = 0;
            uint32_t inputs = 0;
            int32_t counts[6] = {};
            uint16_t ref = 0;
            // The exchange with the module comes first, so when it fails the command ends before
            // any value is read or printed.
            if (!driver.KeepAlive(s.handle, true))
                return Fail(s, name);
            // The calls are chained with ||, so the first failure skips the rest and Fail asks for
            // the error right after it. The line is printed only when all three succeeded.
            if (!driver.PollStatus(s.handle, &level, &flags) || !driver.GetInputs(s.handle, &inputs) ||
                !driver.GetPosition(s.handle, counts, 6, &ref))
                return Fail(s, name);
            std::printf("status: level=%d flags=%02X inputs=%06X ref=%u counts=%d %d %d %d %d %d bad=%d\n", level,
                        flags, inputs, ref, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5],
                        driver.IsConnectionBad(s.handle) ? 1 : 0);
        } else if (c.name == "outputs") {
            uint16_t ref = 0;
            // The word is reported as set only when the KeepAlive after it succeeded as well.
            // "param-set" and "display" follow the same pattern. The printed ref is the one
            // SetOutputs filled in.
            if (!driver.SetOutputs(s.handle, static_cast<uint16_t>(c.number), &ref, false) ||
                !driver.KeepAlive(s.handle, true))
                return Fail(s, name);
            std::printf("outputs: %04lX ref=%u\n", c.number, ref);
        } else if (c.name == "param-get") {
            int32_t values[6] = {};
            if (!driver.GetParameter(s.handle, static_cast<uint16_t>(c.number), values, static_cast<int>(c.count)))
                return Fail(s, name);
            std::printf("param-get: %ld =", c.number);
            for (long k = 0; k < c.count; ++k)
                std::printf(" %" PRId32, values[k]);
            std::printf("\n");
        } else if (c.name == "param-set") {
            const int n = static_cast<int>(c.values.size());
            if (!driver.SetParameter(s.handle, static_cast<uint16_t>(c.number), c.values.data(), n) ||
                !driver.KeepAlive(s.handle, true))
                return Fail(s, name);
            std::printf("param-set: %ld (%d values)\n", c.number, n);
        } else if (c.name == "display") {
            uint8_t encoded[61] = {};
            // The returned length, not the length of the typed text, is what is sent and printed.
            const int length = FormatDisplayText(encoded, c.text.c_str());
            if (!driver.SetDisplayText(s.handle, 0, encoded, length) || !driver.KeepAlive(s.handle, true))
                return Fail(s, name);
            std::printf("display: %d bytes\n", length);
        } else if (c.name == "keepalive") {
            if (!driver.KeepAlive(s.handle, true))
                return Fail(s, name);
            std::printf("keepalive: acknowledged\n");
        } else if (c.name == "close") {
            if (!driver.CloseModule(s.handle))
                return Fail(s, name);
            std::printf("close: closed\n");
            // Makes a later "status" stop with the "no module open" message instead of using the
            // closed handle. After a failed close the program ends, so the handle needs no reset
            // there.
            s.handle = 0;
        }
        // Results reach a pipe or file after each command, so a script can follow a run that is
        // still going on.
        std::fflush(stdout);
    }
    return 0;
}

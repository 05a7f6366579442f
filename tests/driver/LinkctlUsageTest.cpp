// linkctl's checks of its command words. A bad word must stop the run before
// anything is sent, so these cases need no network and no module.
#include "NetNamespace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
struct LinkctlRun {
    int status = -1;
    std::vector<std::string> lines; // standard output

    std::string Text() const
    {
        std::ostringstream s;
        for (const auto& l : lines)
            s << l << "\n";
        return s.str();
    }
};

// The adapter does not exist, so a run that got past the checks fails at the
// start of the driver (or at the raw-access check) instead of reaching a network.
LinkctlRun Linkctl(const std::vector<std::string>& words)
{
    std::vector<std::string> argv = {DZ_LINKCTL, "--if", "dz-no-such-if0"};
    argv.insert(argv.end(), words.begin(), words.end());
    LinkctlRun r;
    ChildProcess p;
    if (!p.Start(argv))
        return r;
    std::string line;
    while (p.ReadLine(line, 30000))
        r.lines.push_back(line);
    r.status = p.Stop();
    return r;
}

TEST(LinkctlUsage, BadCommandWordsStopTheRunBeforeAnythingIsSent)
{
    struct Case {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{"param-get", "7", "--count", "x"}, "param-get: --count expects a number 1..6, not \"x\""},
        {{"param-get", "7", "--count", "7"}, "param-get: --count expects a number 1..6, not \"7\""},
        {{"param-get", "7", "--count", "0"}, "param-get: --count expects a number 1..6, not \"0\""},
        {{"param-get", "7", "--count"}, "param-get: --count expects a number 1..6, not \"\""},
        {{"param-get", "7", "2"}, "param-get: give the count as --count K, not \"2\""},
        {{"param-get", "status"}, "param-get: expects a parameter number 0..65535, not \"status\""},
        {{"param-get", "65536"}, "param-get: expects a parameter number 0..65535, not \"65536\""},
        {{"param-get"}, "param-get: argument missing"},
        {{"param-set", "-1", "5"}, "param-set: expects a parameter number 0..65535, not \"-1\""},
        {{"outputs", "10000"}, "outputs: expects a hexadecimal word 0..FFFF"},
        {{"open", "00:1e:a1"}, "open: not a MAC address: 00:1e:a1"},
        {{"display"}, "display: argument missing"},
        {{"frobnicate"}, "unknown command: frobnicate"},
        // The bad word comes last: the commands before it must not have run.
        {{"scan", "open", "00:1e:a1:b2:c3:d4", "status", "param-get", "3", "--count", "many"},
         "param-get: --count expects a number 1..6, not \"many\""},
    };
    for (const Case& c : cases) {
        const LinkctlRun r = Linkctl(c.words);
        EXPECT_EQ(r.status, 1) << r.Text();
        EXPECT_EQ(r.lines, std::vector<std::string>{c.message}) << r.Text();
    }
}

TEST(LinkctlUsage, ACountIsNeverTakenFromTheNextCommand)
{
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"param-get", "7", "param-get", "8"},
          std::vector<std::string>{"param-get", "7", "--count", "6", "param-set", "8", "1", "2", "status"}}) {
        const LinkctlRun r = Linkctl(words);
        // Past the checks the run ends where the driver cannot start: no adapter
        // (exit 2) or, without raw network access, exit 3.
        EXPECT_TRUE(r.status == 2 || r.status == 3) << r.Text();
        ASSERT_FALSE(r.lines.empty());
        EXPECT_NE(r.lines.front().rfind("param-", 0), 0u) << r.Text();
    }
}
} // namespace

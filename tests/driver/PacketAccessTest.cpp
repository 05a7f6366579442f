// The start-up check that raw packet access is allowed.

#include "driver/KestInternal.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs the check first in the root parent, which must pass and leave the message as it was, then
// in a forked child that has dropped root. The child returns the message through a pipe and the
// verdict as its exit status.
TEST(PacketAccess, WithoutRawAccessTheMessageSaysHowToGetIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to drop the right in a child process";
    std::string message = "untouched";
    EXPECT_TRUE(CheckDriverService(&message));
    EXPECT_EQ(message, "untouched");

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        // Leaving root drops every capability, CAP_NET_RAW included.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        std::string text;
        const bool ok = CheckDriverService(&text);
        if (write(fds[1], text.data(), text.size()) < 0)
            _exit(4);
        // Status 0 means the check refused as it should, 1 that it passed; 3 and 4 mark a failed
        // step in the child itself.
        _exit(ok ? 1 : 0);
    }
    // With this write end still open the read loop would never see end of file.
    close(fds[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check passed without raw access";
    EXPECT_NE(text.find("given to the members of the group dodizor2"), std::string::npos) << text;
    EXPECT_NE(text.find("sudo adduser nobody dodizor2"), std::string::npos) << text;
    EXPECT_NE(text.find("logs in again"), std::string::npos) << text;
}

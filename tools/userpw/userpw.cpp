// userpw <Superuser|Client-Admin> [folder]
// Reads a password from standard input (not echoed on a terminal) and stores
// its hash for the account in the owner-only secrets file of the parameter
// folder (default: the program's parameter folder).

#include "foundation/Folders.h"
#include "users/PasswordHasher.h"
#include "users/UserManagement.h"
#include "users/UserSecrets.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

std::string ReadPassword()
{
    termios saved{};
    const bool tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        std::fputs("Password: ", stderr);
    }
    std::string password;
    std::getline(std::cin, password);
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    return password;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string account = argc > 1 ? argv[1] : "";
    if (argc < 2 || argc > 3 ||
        (account != UserManagement::SuperuserKey && account != UserManagement::ClientAdminKey)) {
        std::fprintf(stderr, "usage: userpw <%s|%s> [folder]\n", UserManagement::SuperuserKey,
                     UserManagement::ClientAdminKey);
        return 2;
    }
    const std::string folder = argc == 3 ? argv[2] : Utils::GetConfigFolder();
    const std::string password = ReadPassword();
    if (password.empty()) {
        std::fputs("userpw: the password must not be empty\n", stderr);
        return 1;
    }
    if (!UserSecrets(folder).Write(account, password, PasswordHasher())) {
        std::fprintf(stderr, "userpw: cannot write %s/%s\n", folder.c_str(), UserSecrets::FileName);
        return 1;
    }
    return 0;
}

// Prints the time of one rights check with 500 grants in the table (and the
// heap allocations it made: none expected) and of one password verification.
#include "interpreter/AllocationCounter.h"

#include "foundation/Clock.h"
#include "foundation/encryptions.h"
#include "users/PasswordHasher.h"
#include "users/RightsTree.h"
#include "users/UserManagement.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main()
{
    // mkdtemp replaces the six X in place, so the string holds the real folder name afterwards.
    std::string folder = (std::filesystem::temp_directory_path() / "users_benchXXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        return 1;
    PasswordHasher hasher;
    {
        // A plain user without password and 500 grants, none of them on the
        // rows asked below, so every check walks to the group row.
        std::ofstream file(folder + "/Users.txt");
        // The leading 6 ties the records together: the grants below start with it and LastUser
        // repeats it. The enclosing block closes the stream, so the file is complete before Open
        // gets the folder.
        file << "User_00=" << encryptions::Scramble("6,3,Bench," + hasher.Hash("") + ",0") << "\n";
        for (int k = 0; k < 500; ++k) {
            char key[32];
            // Two digits are only the least width: the keys run from Secure_00 over Secure_99 to
            // Secure_499.
            std::snprintf(key, sizeof key, "Secure_%02d", k);
            file << key << "=" << encryptions::Scramble("6," + std::to_string(70000000 + k)) << "\n";
        }
        file << "LastUser=6\n";
    }
    UserManagement users(Clock::System(), hasher);
    users.Open(folder);
    users.LoginAtStartup();

    std::vector<int> ids;
    for (const auto& row : users.Tree().Definitions())
        if (row.depth > 0)
            ids.push_back(row.id);
    // Added whatever the tree holds, so the list is never empty and the division by the number of
    // checks below is sound.
    ids.push_back(10010800);

    constexpr int Rounds = 2000;
    int allowed = 0;
    // The ids are collected before this reading and the loop itself allocates nothing, so the
    // difference belongs to CheckRight.
    const int64_t allocationsBefore = AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    // The sum is printed later, which keeps the results of the checks in use.
    for (int r = 0; r < Rounds; ++r)
        for (int id : ids)
            allowed += users.CheckRight(id, true) ? 1 : 0;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const int64_t allocations = AllocationCount() - allocationsBefore;
    // With 100 ids this is 200,000 checks; 0.2 s for them would print as 1 us each.
    const double checks = static_cast<double>(Rounds) * static_cast<double>(ids.size());
    std::printf("CheckRight, %zu grants: %.3f us per check, %lld allocations in %.0f checks (%d allowed)\n",
                users.Grants().size(), Seconds(elapsed) / checks * 1e6, static_cast<long long>(allocations), checks,
                allowed);

    // Hashed before the clock starts, so only Verify is timed.
    const std::string stored = hasher.Hash("correct horse");
    const auto verifyStart = std::chrono::steady_clock::now();
    const bool match = hasher.Verify("correct horse", stored);
    std::printf("password verification: %.1f ms (%s)\n", Seconds(std::chrono::steady_clock::now() - verifyStart) * 1e3,
                match ? "match" : "NO MATCH");

    std::filesystem::remove_all(folder);
    // The times do not affect the exit code: it is 0 when no check allocated and the password
    // matched.
    return allocations == 0 && match ? 0 : 1;
}

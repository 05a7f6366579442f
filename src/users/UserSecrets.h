#pragma once

#include <string>

class PasswordHasher;

// The owner-only file beside "Users.txt" that holds the password hashes of
// the accounts that have none out of the box ("Superuser", "Client-Admin").
class UserSecrets {
public:
    static constexpr const char* FileName = "UserSecrets.txt";

    explicit UserSecrets(std::string folder);

    // The stored hash, or the locked entry when there is none.
    std::string Read(const std::string& key) const;
    // Stores the hash of the password under the key; the file is made owner-only.
    [[nodiscard]] bool Write(const std::string& key, const std::string& password, const PasswordHasher& hasher) const;
    [[nodiscard]] bool WriteHash(const std::string& key, const std::string& hash) const;

private:
    std::string Path() const;

    std::string m_folder;
};

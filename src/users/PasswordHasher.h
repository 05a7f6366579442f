#pragma once

#include <string>

// Salted slow password hashes (yescrypt through libcrypt). A hash holds only
// '$', '.', '/' and alphanumerics, so it fits between the commas of a user
// line. An empty password is hashed as the empty-password text.
class PasswordHasher {
public:
    // The stored entry of an account nobody may log in to.
    static constexpr const char* Locked = "!";
    // Stands for an empty password wherever one is hashed or compared.
    static const std::string& EmptyPasswordText();

    // cost: yescrypt's work factor (1 to 11); tests pass 1.
    explicit PasswordHasher(unsigned long cost = 5);

    // A new salted hash of the password; equal passwords give different hashes.
    std::string Hash(const std::string& password) const;
    // True when the password gives the stored hash; compared in constant time.
    // A locked or malformed entry matches nothing.
    bool Verify(const std::string& password, const std::string& stored) const;

    static bool IsHash(const std::string& stored);

private:
    unsigned long m_cost;
};

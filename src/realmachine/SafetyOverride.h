#pragma once

#include "users/PasswordHasher.h"

#include <string>

// The password that lets a machine with a redundant safety circuit skip the
// E-stop test. Kept as a salted hash; without a stored hash the factory
// password applies.
class SafetyOverride {
public:
    static constexpr const char* kFactoryPassword = "Kormel";

    SafetyOverride(std::string storedHash, PasswordHasher hasher = PasswordHasher());

    // Only with the redundant circuit configured and confirmed by the
    // operator; the text is compared exactly, in constant time.
    bool Accepts(const std::string& password, bool redundantConfigured, bool redundantConfirmed) const;

    // The stored form of a new password.
    std::string HashOf(const std::string& password) const { return m_hasher.Hash(password); }

private:
    std::string m_hash;
    PasswordHasher m_hasher;
};

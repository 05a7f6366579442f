/*
 * Hashes and checks passwords through libcrypt, replacing an empty password by the same fixed text
 * in both directions so that the two agree. A stored hash carries its own method, cost and salt,
 * so verifying does not depend on m_cost.
 */
#include "users/PasswordHasher.h"

#include <crypt.h>

#include <memory>
#include <stdexcept>

namespace {

const std::string& Effective(const std::string& password)
{
    return password.empty() ? PasswordHasher::EmptyPasswordText() : password;
}

} // namespace

const std::string& PasswordHasher::EmptyPasswordText()
{
    static const std::string text = "\xC2\xA7#"; // U+00A7 and '#'
    return text;
}

PasswordHasher::PasswordHasher(unsigned long cost) : m_cost(cost)
{}

bool PasswordHasher::IsHash(const std::string& stored)
{
    return stored.size() > 4 && stored.compare(0, 3, "$y$") == 0;
}

std::string PasswordHasher::Hash(const std::string& password) const
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // With no random bytes passed in, libcrypt draws the salt from the operating system.
    if (crypt_gensalt_rn("$y$", m_cost, nullptr, 0, setting, sizeof setting) == nullptr)
        throw std::runtime_error("no salt for a password hash");
    auto data = std::make_unique<crypt_data>();
    const char* hash = crypt_rn(Effective(password).c_str(), setting, data.get(), sizeof *data);
    // libcrypt reports failure as null or as a string starting with '*', which must not be stored
    // as a hash.
    if (hash == nullptr || hash[0] == '*')
        throw std::runtime_error("password hash failed");
    return hash;
}

bool PasswordHasher::Verify(const std::string& password, const std::string& stored) const
{
    if (!IsHash(stored))
        return false;
    auto data = std::make_unique<crypt_data>();
    // The stored hash serves as the setting: libcrypt reads salt and cost from its front part.
    const char* hash = crypt_rn(Effective(password).c_str(), stored.c_str(), data.get(), sizeof *data);
    if (hash == nullptr || hash[0] == '*')
        return false;
    const std::string computed = hash;
    // Constant time over the stored length: no early exit on the first difference.
    unsigned char diff = computed.size() == stored.size() ? 0 : 1;
    for (size_t i = 0; i < stored.size(); ++i)
        diff |= static_cast<unsigned char>(stored[i] ^ (i < computed.size() ? computed[i] : 0));
    return diff == 0;
}

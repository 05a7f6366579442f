#include "realmachine/SafetyOverride.h"

#include <utility>

SafetyOverride::SafetyOverride(std::string storedHash, PasswordHasher hasher)
    : m_hash(std::move(storedHash)), m_hasher(std::move(hasher))
{
    if (!PasswordHasher::IsHash(m_hash))
        m_hash = m_hasher.Hash(kFactoryPassword);
}

bool SafetyOverride::Accepts(const std::string& password, bool redundantConfigured, bool redundantConfirmed) const
{
    // Hash first so a refused checkbox costs the same time as a wrong password.
    const bool matches = m_hasher.Verify(password, m_hash);
    return matches && redundantConfigured && redundantConfirmed;
}

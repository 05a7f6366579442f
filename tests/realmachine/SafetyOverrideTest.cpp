/*
 * Checks that an override password is accepted on an exact match with the redundant circuit both
 * configured and confirmed, and that a stored hash replaces the built-in password.
 */
#include "realmachine/SafetyOverride.h"

#include <gtest/gtest.h>

TEST(SafetyOverride, FactoryPasswordNeedsTheRedundantCircuit)
{
    const SafetyOverride factory("", PasswordHasher(1));
    // Each refused row differs from the accepted first row in one value, so a failure points to
    // one condition.
    struct Case {
        const char* password;
        bool configured, confirmed, accepted;
    } cases[] = {
        {"Kormel", true, true, true},   {"kormel", true, true, false},  {"Kormel ", true, true, false},
        {"Kormel", false, true, false}, {"Kormel", true, false, false}, {"", true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(factory.Accepts(c.password, c.configured, c.confirmed), c.accepted)
            << "'" << c.password << "' " << c.configured << c.confirmed;
}

TEST(SafetyOverride, StoredHashReplacesTheFactoryPassword)
{
    const PasswordHasher hasher(1);
    const std::string stored = hasher.Hash("new secret");
    EXPECT_EQ(stored.find("new secret"), std::string::npos);
    const SafetyOverride custom(stored, hasher);
    EXPECT_TRUE(custom.Accepts("new secret", true, true));
    EXPECT_FALSE(custom.Accepts("Kormel", true, true));
}

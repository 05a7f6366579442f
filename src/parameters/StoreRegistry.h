#pragma once

#include <string>

#include "platform/StateValueFile.h"

// The one stored text value that keeps the second copy of the operating
// hours, apart from "storage.txt" so the two copies check each other.
class StoreRegistry {
public:
    StoreRegistry();
    // Keeps the value in the given file instead (tests).
    explicit StoreRegistry(const std::string& path);
    virtual ~StoreRegistry() = default;

    // Empties text, then reads the value; unreadable leaves it empty.
    void ReadValue(std::string& text) const;
    // False when the value could not be stored.
    [[nodiscard]] bool WriteValue(const std::string& text) const;

    const std::string& GetStorePath() const { return m_store.GetPath(); }

    static constexpr const char* ValueName = "ZedUzo";

private:
    StateValueFile m_store;
};

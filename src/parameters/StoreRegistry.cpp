/*
 * Reads and writes one text through a value file, bound either to a fixed name or to a path the
 * caller gives.
 */
#include "parameters/StoreRegistry.h"

namespace {
constexpr const char* kStoreFile = "operating-hours.txt";
}

StoreRegistry::StoreRegistry() : m_store(kStoreFile, ValueName)
{}

StoreRegistry::StoreRegistry(const std::string& path) : m_store(StateValueFile::AtPath(path, ValueName))
{}

void StoreRegistry::ReadValue(std::string& text) const
{
    text.clear();
    text = m_store.Read();
}

bool StoreRegistry::WriteValue(const std::string& text) const
{
    return m_store.Write(text);
}

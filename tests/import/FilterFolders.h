#pragma once

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// A program folder and a temporary folder for the pre-filter tests.
class FilterFolders : public ::testing::Test {
protected:
    explicit FilterFolders(std::string prefix) : m_prefix(std::move(prefix)) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Create(m_prefix + "-"));
        ASSERT_TRUE(m_temp.Create(m_prefix + "-tmp-"));
    }

    // Writes a program into the program folder; its path.
    std::string Put(const std::string& name, const std::string& text) const
    {
        const std::string path = m_folder.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string m_prefix;
    TempFolder m_folder, m_temp;
};

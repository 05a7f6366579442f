#pragma once

// Helpers for the parameter tests: a private parameter folder and a log
// capture.

#include "foundation/Folders.h"
#include "foundation/LogFilter.h"
#include "foundation/LogSink.h"

#include "support/MemorySink.h"
#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace paramtest {

using ::MemorySink;

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A fresh temporary parameter folder for each test, the log captured at every
// level of the user-action and trace categories.
class ParameterFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tree.Create("dz_params_"));
        m_root = m_tree.Path();
        // The desktop's settings folder holds no file of the operator's: a
        // case's archives and programs lie beside it, in the root.
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        m_folder = Utils::GetConfigFolder();
        std::filesystem::create_directories(m_folder);
        m_mask = LogFilter::GetMask();
        m_level = LogFilter::GetLevel();
        LogFilter::SetMask(0x10 | 0x20);
        LogFilter::SetLevel(7);
        m_previousSink = LogSink::Install(&m_log);
    }
    void TearDown() override
    {
        LogSink::Install(m_previousSink);
        LogFilter::SetMask(m_mask);
        LogFilter::SetLevel(m_level);
    }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    MemorySink m_log;
    std::string m_root;
    std::string m_folder;

private:
    TempFolder m_tree;
    SavedEnvironment m_env{"XDG_CONFIG_HOME"};
    int m_mask = 0;
    int m_level = 0;
    LogSink* m_previousSink = nullptr;
};

} // namespace paramtest

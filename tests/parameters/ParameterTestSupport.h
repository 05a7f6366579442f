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
        ASSERT_TRUE(tree_.Create("dz_params_"));
        root_ = tree_.Path();
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        folder_ = Utils::GetConfigFolder();
        std::filesystem::create_directories(folder_);
        mask_ = LogFilter::GetMask();
        level_ = LogFilter::GetLevel();
        LogFilter::SetMask(0x10 | 0x20);
        LogFilter::SetLevel(7);
        previousSink_ = LogSink::Install(&log);
    }
    void TearDown() override
    {
        LogSink::Install(previousSink_);
        LogFilter::SetMask(mask_);
        LogFilter::SetLevel(level_);
    }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    MemorySink log;
    std::string root_;
    std::string folder_;

private:
    TempFolder tree_;
    SavedEnvironment env_{"XDG_CONFIG_HOME"};
    int mask_ = 0;
    int level_ = 0;
    LogSink* previousSink_ = nullptr;
};

} // namespace paramtest

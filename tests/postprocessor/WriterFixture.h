#pragma once

#include "postprocessor/PostProcessor.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Writes a post processor's program into a private folder and reads it back.
class WriterFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Create("pp-writer-")); }

    std::string Source() const { return m_folder.Path() + "/part.dxf"; }

    std::string Write(PostProcessor& pp, bool append = false)
    {
        EXPECT_TRUE(pp.WriteNcFile(Source(), append, 0)) << pp.LastWriteError();
        return Read(Source() + ".nc");
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A program already in place; returns its text.
    std::string PutOldFile() const
    {
        const std::string old = "%\nG0 X1\n";
        std::ofstream(Source() + ".nc") << old;
        return old;
    }

    // Files in the folder: a failed write leaves nothing behind.
    int FileCount() const
    {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(m_folder.Path()))
            n += e.is_regular_file() ? 1 : 0;
        return n;
    }

    // One layer "L" with tool 1 and plain machining values.
    static int PlainLayer(PostProcessor& pp, const std::string& name = "L")
    {
        const int l = pp.GetLayerIndex(name);
        auto& p = pp.m_layers[l].m_params;
        p.m_tool = 1;
        p.m_spindleSpeed = 12000;
        p.m_zDepth = -2;
        p.m_zFeed = 100;
        p.m_xyFeed = 600;
        p.m_drillTool = 4;
        p.m_drillDepth = -5;
        p.m_drillRetract = 2;
        p.m_drillFeed = 300;
        p.m_drillDwell = 0.5;
        p.m_drillPeck = 1.5;
        pp.m_settings.m_zSafe = 5;
        return l;
    }

    TempFolder m_folder;
};

/*
 * Takes a plot from text to finished program for tests of the writer. Read parses the text and
 * then lays the fixed job and pen values over the parser, and Program runs a writer on that same
 * parser. Read has to come first; settings or pens can still be changed between the two calls.
 */
#pragma once

#include "import/HPGL_Parser.h"
#include "import/HpglWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// A plot read from text with the settings of a typical metric job and every
// pen active with tool = pen number (at least 1).
class HpglFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Create("hpgl-writer-")); }

    static HpglSettings JobSettings()
    {
        HpglSettings s;
        s.lineNumbers = true;
        s.constantVelocity = true;
        s.metric = true;
        s.corel = false;
        s.zeroOffset = HpglSettings::OffsetAsInFile;
        s.safeZ = 10;
        return s;
    }

    void Read(const std::string& text)
    {
        m_parser.ReadText(text);
        m_parser.m_settings = JobSettings();
        // The pens are known only after ReadText, so their values cannot be set earlier.
        for (HpglPen& pen : m_parser.Pens()) {
            pen.tool = pen.number < 1 ? 1 : pen.number;
            pen.spindleSpeed = 10000;
            pen.zDepth = -1;
            pen.zFeed = 500;
            pen.feed = 500;
        }
    }

    std::string Program(const std::string& source = "/t/a.plt", bool centreAbsolute = false)
    {
        HpglWriter::Options o;
        o.arcCentreAbsolute = centreAbsolute;
        HpglWriter w(m_parser, o);
        std::string text, error;
        // A failure is recorded with its message but does not stop the test; the text is returned
        // as it is.
        EXPECT_TRUE(w.Program(source, text, error)) << error;
        return text;
    }

    static std::string Slurp(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    HPGL_Parser m_parser;
    TempFolder m_folder;
};

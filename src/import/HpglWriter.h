#pragma once

#include "import/HPGL_Parser.h"
#include "import/ProgramBudget.h"
#include "postprocessor/NcTravelCheck.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Turns a read plot into a milling program: pens become tools, pen down a
// plunge to the pen's depth, pen up a retract to the safe height.
class HpglWriter {
public:
    struct Options {
        bool arcCentreAbsolute = false; // I/J absolute instead of from the arc start
        std::string applicationName = "Dodizor2";
        std::string filterVersion = "V1.0";
        // The machine's Z travel; a program that leaves it is not written.
        std::optional<ZTravel> zTravel;
    };

    HpglWriter(const HPGL_Parser& parser, Options options);

    // The whole program for the plot at sourcePath; false with the reason in
    // error when the drawing holds nothing to write, or when the program
    // would grow beyond the budget or its report stopped the writing.
    bool Program(const std::string& sourcePath, std::string& text, std::string& error, ProgramBudget* budget = nullptr);
    // Writes the program to programPath, by default beside the plot as
    // sourcePath + ".nc", piece by piece as it is made (a large program is
    // never held whole); nothing is left behind on failure.
    bool WriteNcFile(const std::string& sourcePath, std::string& error, ProgramBudget* budget = nullptr,
                     const std::string& programPath = {});

private:
    // Makes the program; with a sink, whole lines go to it in pieces as they
    // are made and only the last piece is left in m_out.
    bool Make(const std::string& sourcePath, std::string& error, ProgramBudget* budget);
    // Hands the lines made so far to the sink once they fill a piece.
    void Spill(bool last);
    std::string LineNumber();
    std::string XWord(double x, bool force);
    std::string YWord(double y, bool force);
    std::string FeedWord(double feed);
    std::string ArcLine(const HpglElement& arc, double feed);
    std::string Short(double v);
    std::string Whole(double v);
    std::string Three(double v);
    void Line(const std::string& text) { m_out += text + '\n'; }
    void ComputeOffset();

    const HPGL_Parser& m_parser;
    const HpglSettings& m_settings;
    Options m_options;
    std::string m_out;
    std::function<void(const std::string&)> m_sink;
    std::uint64_t m_spilled = 0;
    int m_lineCounter = 0;
    bool m_atSafeZ = false;
    bool m_firstMove = true;
    bool m_outOfRange = false;
    double m_lastF = 0;
    double m_lastX = 0, m_lastY = 0;
    HPGL_Parser::Point m_unit, m_offset;
};

#pragma once

#include "import/HoleGeometry.h"
#include "import/HoleParameters.h"
#include "import/Importer.h"
#include "postprocessor/PostProcessor.h"

#include <string>
#include <vector>

class HoleModelView;
class ParaFile;

// Imports a horseshoe hole job: a hole list, the shoe's milling program
// (<base>.din) and its model (<base>.stl). The milling program is copied into
// <base>.nc with a few rewrites, the model placed in the view, and the holes
// appended as one job on five layers. Made and checked on any thread (the
// reading); Import on the GUI thread puts the model into the view.
class Horseshoe_Import : public Importer {
public:
    static constexpr int MaxHoles = 100000;

    // guiSettings holds the "horse_" keys; view shows the model.
    Horseshoe_Import(const std::string& path, HoleModelView& view, ParaFile& guiSettings);

    int CheckFile() override;
    bool Import(void* parent) override;
    std::string GetOutputFileName() const override { return m_ncFileName; }

    // Why the last Import failed; empty after a success.
    const std::string& LastError() const override { return m_error; }
    const HoleParameters& Parameters() const { return m_parameters; }
    PostProcessor& Processor() { return m_processor; }

    // text becomes the part after the first `search`, leading blanks removed;
    // false (text unchanged) when search does not occur.
    static bool CutAfter(std::string& text, const std::string& search);

    struct HoleLine {
        HoleGeometry::Kind kind = HoleGeometry::HOLE_STUD;
        int type = 0;
        double x = 0, y = 0, height = 0, angle = 0;
    };
    // Reads a hole line; false when it is none or invalid. angle comes in
    // as the last line's and stays when the line has none.
    static bool ParseHoleLine(const std::string& line, HoleLine& hole, double& angle);
    // The milling program as it goes into the output; offsets grow by the
    // position found for every "M05" line.
    static std::string CopyMillingProgram(const std::vector<std::string>& lines, double& offsetX, double& offsetY);

private:
    static bool ReadLines(const std::string& path, std::vector<std::string>& lines);
    bool Fail(const std::string& error);

    PostProcessor m_processor;
    HoleModelView& m_view;
    ParaFile& m_guiSettings;
    HoleParameters m_parameters;
    std::string m_ncFileName;
    std::string m_inputPath;
    std::vector<std::string> m_inputText;
    std::vector<std::string> m_dinText;
    bool m_dinOpen = false;
    double m_offsetX = 0, m_offsetY = 0;
    double m_modelHeight = 0;
    bool m_modelLoaded = false;
    bool m_checked = false;
    std::string m_error;
};

#pragma once

#include "postprocessor/PostProcessor.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Builds the text of one NC program from a post processor's layers. Words
// whose value equals the last one written are left out (the post
// processor's writer state remembers them).
class NcProgramWriter {
public:
    using tElement = PostProcessor::tElement;
    using tLayer = PostProcessor::tLayer;
    using tSegment = PostProcessor::tSegment;

    // layers: the (scaled) layers to write; zeroOffset: added to X, Y, Z and R.
    NcProgramWriter(PostProcessor& pp, std::vector<tLayer>& layers, const XyzVector& zeroOffset, long firstLine);

    // The whole program; sourcePath is named in the header. With a spill,
    // only the part after the last spill.
    std::string Write(const std::string& sourcePath, bool append);
    // Between contours, the text written so far (whole lines) goes to spill
    // once it has grown to `size`: a large program is not held whole.
    void SpillTo(std::function<void(const std::string& text)> spill, std::size_t size)
    {
        m_spill = std::move(spill);
        m_spillSize = size;
    }
    // Told after each contour, pass and drill layer: the program's bytes so
    // far and how many of the total pieces are done; false stops the writing
    // with a user break.
    using Report = std::function<bool(std::uint64_t bytes, std::uint64_t done, std::uint64_t total)>;
    void ReportTo(Report report) { m_report = std::move(report); }
    // Indexes of layers disabled because their tool was not found.
    const std::vector<int>& FailedLayers() const { return m_failedLayers; }

    // Word formatters, each with its leading blank.
    std::string GWord(std::string_view g);
    std::string FeedWord(double f);
    std::string XWord(double x);
    std::string YWord(double y);
    std::string ZWord(double z, bool suppress);
    std::string RWord(double r);
    std::string PWord(double v) const;
    std::string QWord(double v) const;
    std::string SWord(int s) const;
    std::string IWord(double v);
    std::string KWord(double v);
    std::string RapidXYWords(double x, double y);
    std::string RapidZWords(double z, bool suppress);
    std::string DrillXYZWords(double x, double y, double z);
    std::string ArcWords(const tElement& e, double feed);
    std::string HelixWords(const tElement& e, double z, double feed);
    std::string KnifeDownWords(double feed, double depth);
    std::string KnifeUpWords(double height);
    std::string RotationWords(double x, double y, double angle);
    std::string RotationEndWords();
    void ForgetLastG();
    // Numbers the line and ends it; an empty fragment gives nothing.
    std::string FinishLine(const std::string& fragment);
    // The same line put on the end of out.
    void AppendLine(std::string& out, std::string_view fragment);

    void WriteToolChange(std::string& out, int layer, bool drill, int segment);
    void WriteElement(const tElement& e, bool& first, std::string& out, bool passMode, double level, bool noSafetyLine);
    void WriteClamexSlot(const tElement& e, std::string& out, double clamexValue);
    void WriteClamexProfile(std::string& out, double clamexValue, double mx, double my, double feed);

    // Segment values.
    double m_xyFeed = 0, m_zFeed = 0, m_top = 0, m_zDepth = 0, m_passStep = 0, m_rampLength = 0;
    int m_passCount = 0;
    double m_laserPower = 0;
    double m_highestTop = 0;

private:
    using Value = PostProcessor::tWriterState::Value;

    std::string Comment(const std::string& text) const;
    // "(format)" and a new line, each %s of format replaced by the next value.
    static void AppendComment(std::string& out, const std::string& format, std::initializer_list<std::string> values);
    // The comments every contour has, from the language catalogue.
    void LookUpTexts();
    bool ToolCheck(std::string& body, int layer);
    void WriteClamexLayers(std::string& body);
    void WriteDrillLayers(std::string& body);
    void WriteContourLayers(std::string& body);
    void WriteSegment(std::string& body, int layer, int segment);
    // Tells the report how far the writing is; piece: a contour or drill
    // layer is done (a pass only adds to the size).
    void Reached(const std::string& body, bool piece);
    void WritePreamble(std::string& out);
    void WriteProgramEnd(std::string& out);
    void ArcCentreWords(std::string& s, const tElement& e, double endX, double endY);
    // The words put on the end of a line being built; as the *Word functions.
    void PutNumber(std::string& s, char letter, double value);
    void PutG(std::string& s, std::string_view g);
    void PutFeed(std::string& s, double f);
    // Leaves out a value equal to the last one written.
    void PutAxis(std::string& s, Value v, char letter, double value, double offset);
    void PutX(std::string& s, double x);
    void PutY(std::string& s, double y);
    void PutZ(std::string& s, double z, bool suppress);
    void PutRapidXY(std::string& s, double x, double y);
    // With z, a helix down to it.
    void PutArc(std::string& s, const tElement& e, const double* z, double feed);
    double& Last(Value v) { return m_pp.m_writerState.values[v]; }

    PostProcessor& m_pp;
    std::vector<tLayer>& m_layers;
    XyzVector m_offset;
    long m_line;
    std::string m_wordBuffer, m_rapidBuffer;
    struct Texts {
        std::string depth, ramp, pass, finalDepth;
    } m_texts;
    // The texts of the last feeds written, by the bits of their value.
    std::array<std::pair<uint64_t, std::string>, 4> m_feedTexts;
    std::size_t m_nextFeedText = 0;
    std::vector<int> m_failedLayers;
    std::function<void(const std::string&)> m_spill;
    std::size_t m_spillSize = 0;
    Report m_report;
    std::uint64_t m_spilled = 0, m_done = 0, m_total = 0;
};

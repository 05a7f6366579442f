#pragma once

#include "import/HpglPath.h"
#include "import/HpglPen.h"
#include "import/HpglSettings.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Reads a pen-plotter file (a small HPGL subset) into pens and paths in
// plotter units; units, offsets and feeds are applied only when a program is
// written. Unknown commands are counted and logged once per command and read.
class HPGL_Parser {
public:
    struct Extremes {
        double minX, minY, maxX, maxY;
        // False until an element was added with the pen down.
        bool Valid() const { return minX <= maxX && minY <= maxY; }
    };
    struct Point {
        double x = 0, y = 0;
    };

    // Told how far through the text the reading is (0..100) every
    // ProgressStep bytes; false stops the reading.
    using Progress = std::function<bool(int percent)>;
    static constexpr std::size_t ProgressStep = std::size_t{1} << 20;

    HPGL_Parser();
    virtual ~HPGL_Parser() = default;

    // Replaces the drawing by the file's; a file that cannot be opened leaves
    // an empty drawing and the file size as it was. Path in UTF-8. False when
    // progress stopped the reading: the drawing is then empty.
    bool ReadFile(const std::string& path, const Progress& progress = {});
    // Reads plot text already in memory as if it were a whole file.
    bool ReadText(std::string_view text, const Progress& progress = {});

    // Two adjacent letters from pos on, in upper case; pos moves past them.
    static bool NextCommand(std::string_view line, std::string& command, std::size_t& pos);
    // The next number before the next letter; pos moves past it.
    static bool NextNumber(std::string_view line, double& value, std::size_t& pos);
    void ExecuteCommand(const std::string& command, std::size_t argCount);

    // Index of the first record of that pen, or -1.
    int FindPen(double number) const;
    void EnsureDefaultPen();
    void ResetDrawing();
    // Whole-number percentage of elements per byte of the file.
    double ContentRatio() const;

    // Millimetres per plotter unit, with the scaling the file set up unless
    // the Corel switch ignores it; metricFactor applies when metric is off.
    Point EffectiveUnit(bool corel, bool metric, double metricFactor) const;
    // What to add to a coordinate, before EffectiveUnit, to place the user
    // units the file scaled where the plotter puts them (P1 and the user minimum).
    Point EffectiveShift(bool corel) const;

    std::vector<HpglPen>& Pens() { return m_pens; }
    const std::vector<HpglPen>& Pens() const { return m_pens; }
    // The finished paths; valid until the next read.
    HpglPaths Paths() const { return {m_store, m_paths, m_current.first}; }
    const Extremes& GetExtremes() const { return m_extremes; }
    std::int64_t ElementCount() const { return m_elementCount; }
    std::int64_t FileSize() const { return m_fileSize; }
    Point Position() const { return {m_x, m_y}; }
    bool IsAbsolute() const { return m_absolute; }
    int CurrentPen() const { return m_currentPen; }
    double WidthUnitFactor() const { return m_widthUnit; }
    int ScaleType() const { return m_scaleType; }
    // Unknown commands of the last read with how often each came.
    const std::map<std::string, std::int64_t>& Unsupported() const { return m_unsupported; }
    // The unknown commands for the operator, each with how often it came,
    // and a label or comment that was never ended; empty when every command
    // was used.
    std::string UnsupportedText() const;
    // The command ("LB", "BL" or "CO") whose text ran to the end of the file, or empty.
    const std::string& UnendedText() const { return m_unendedText; }

    HpglSettings m_settings;

private:
    static constexpr char LabelEnd = '\x03';

    void Initialise();
    void ClearPaths();
    void AddGeometry(std::size_t argCount, int kind);
    void ComputeScaleFactors(std::size_t argCount);
    HpglPen& PenRecord(double number);
    void Widen(double x, double y);
    // Reads a plot from pieces that more appends to a buffer (false: none
    // left), of size bytes in all.
    bool ReadPieces(std::uint64_t size, const std::function<bool(std::string& buffer)>& more, const Progress& progress);
    // Reads the commands of a line, or of its start when the line goes on
    // in the next piece (complete false): a command whose numbers may go on
    // stays open. Returns how much of line was read; the rest comes again
    // at the start of the next piece.
    // The text of a comment begins: up to its closing quote.
    void OpenComment();
    std::size_t ReadLine(std::string_view line, bool complete);
    void Finish();

    std::int64_t m_fileSize = 0;
    std::vector<double> m_args;
    std::int64_t m_elementCount = 0;

    bool m_penUp = true;
    bool m_breakPending = false;
    bool m_absolute = true;
    int m_currentPen = 0;
    double m_x = 0, m_y = 0;
    double m_widthUnit = 1;
    Point m_p1, m_p2;
    Point m_baseUnit{0.025, 0.025};
    int m_scaleType = 0;
    // Plotter units per user unit and the user-unit shift, while m_scaled.
    bool m_scaled = false;
    Point m_scFactor{1, 1}, m_scShift;

    std::vector<HpglPen> m_pens;
    // The elements of every path, the finished paths and the open one.
    HpglElementStore m_store;
    HpglChunkedArray<HpglPathRecord> m_paths;
    struct OpenPath {
        std::size_t first = 0;
        std::size_t count = 0;
        int pen = 0;
        bool penUp = true;
    } m_current;
    // A command whose numbers go on in the next piece of the text.
    bool m_commandOpen = false;
    std::string m_openCommand;
    // Inside the text of a label or comment: everything up to its end
    // (m_textEnd) is text, never commands, also across lines and pieces. DT
    // sets a label's terminator; a comment ends at its closing quote.
    bool m_inText = false;
    // A comment whose line ended before its quote: the quote may open the next line.
    bool m_commentWaits = false;
    char m_textEnd = LabelEnd;
    std::string m_textCommand;
    char m_labelTerminator = LabelEnd;
    // The label or comment the file ended in, or empty.
    std::string m_unendedText;
    Extremes m_extremes{};
    std::map<std::string, std::int64_t> m_unsupported;
};

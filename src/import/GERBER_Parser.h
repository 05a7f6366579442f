#pragma once

#include "import/GerberRecords.h"
#include "import/MessageTally.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

// Reads the pads of a paste layer from a Gerber file (the flashes, and the
// areas swept by draws merged into pads) with its aperture table. Messages
// about statements it cannot use go to a tally shown once after the parse.
class GERBER_Parser {
public:
    // Told how far through the text the reading is (0..100); false stops it.
    using Progress = std::function<bool(int percent)>;

    explicit GERBER_Parser(MessageTally& messages) : m_messages(messages) {}

    // False with a message when the file cannot be opened or uses a
    // coordinate notation this reader refuses, and false when progress
    // stopped the reading; the pads are then not usable.
    bool Parse(const std::string& path, const Progress& progress = {});
    // size: the stream's length for the progress.
    bool Parse(std::istream& in, const Progress& progress = {}, std::uint64_t size = 0);

    const std::vector<GerberAperture>& Apertures() const { return m_apertures; }
    const std::vector<GerberPad>& Pads() const { return m_pads; }

    // Message texts, before the catalogue translates them.
    static const char* const XWithoutYOrD;
    static const char* const YWithoutX;
    static const char* const BadDCode;
    static const char* const Incremental;
    static const char* const StepRepeat;
    // The objects of clear polarity left out, with their number.
    static std::string ClearPolarityText(long long count);

private:
    struct Format {
        int integer = 0;
        int decimals = 0;
    };

    // A message of the catalogue, in the operator's language.
    void Tell(const char* text);
    // False when reading must stop.
    bool Statement(const std::string& word);
    // A G-code and the statement that may follow it in the same block.
    bool GCode(const std::string& word);
    // Region outlines (G36..G37) are collected as boxes of their points.
    void Contour(double x, double y);
    void CloseContour();
    // Widens box by the arc from the current point to (x, y) with centre offsets i, j.
    void ArcBox(double x, double y, double i, double j, GerberRect& box) const;
    bool CoordinateFormat(const std::string& word);
    void ApertureDefinition(const std::string& word);
    void DCode(const std::string& word);
    void Coordinates(const std::string& word);
    void SelectAperture(int dcode);
    void Flash();
    bool ReadCoordinate(const std::string& text, const Format& format, double& value) const;

    MessageTally& m_messages;
    std::vector<GerberAperture> m_apertures;
    std::vector<GerberPad> m_pads;
    std::vector<GerberRect> m_drawn;
    double m_unit = 25.4;
    double m_x = 0;
    double m_y = 0;
    Format m_formatX;
    Format m_formatY;
    bool m_trailingZerosOmitted = false;
    unsigned m_aperture = 0;
    bool m_region = false;
    int m_interpolation = 1;
    bool m_multiQuadrant = false;
    std::optional<GerberRect> m_contour;
    // Clear polarity removes paste from the layer: nothing to dispense.
    bool m_clear = false;
    long long m_clearLeftOut = 0;
};

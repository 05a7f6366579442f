#pragma once

#include "import/BmpSettings.h"
#include "import/GreyRaster.h"

#include <cstdint>
#include <functional>
#include <string>

// Turns a grey picture into a laser-engraving program: one scan line per
// line distance, grey values to S words, runs of equal power merged, every
// burnt stretch entered and left over a run-up distance; bidirectional scans
// turn on half-circles and shift points by the laser delay.
class BmpEngraver {
public:
    // Above this many samples a conversion is refused instead of exhausting memory.
    static constexpr std::int64_t MaxSamples = 50'000'000;

    struct Derived {
        double powerScale = 0;     // S per percent
        double noiseTolerance = 0; // S
        double delayOffset = 0;    // mm
        double runUp = 0;          // mm
        double resolution = 0.3;   // mm travelled in 7.5 ms
    };
    // The sample grid a scan reads: columns × rows of the resampled picture.
    struct Grid {
        int columns = 0;
        int rows = 0;
        double pixelLength = 0; // mm along the scan line
    };

    // maxS: the S of full power; acceleration: the smallest work acceleration
    // of X, Y and Z (mm/s²), which must be above 0.
    BmpEngraver(const BmpSettings& settings, double maxS, double acceleration);

    const Derived& Values() const { return m_derived; }
    // The grid for a picture of that many pixels.
    Grid SampleGrid(int imageWidth, int imageHeight) const;
    // False with the reason when the settings or the grid cannot be converted.
    bool Check(const Grid& grid, std::string& error) const;

    // The program for a picture already on the sample grid (another size is
    // resampled by nearest pixel). Lines end in CR LF.
    bool Program(const GreyRaster& picture, const std::string& sourcePath, std::string& text, std::string& error);
    // Writes the program to outputPath whole or not at all; refuses to
    // overwrite the picture itself.
    bool WriteFile(const GreyRaster& picture, const std::string& sourcePath, const std::string& outputPath,
                   std::string& error);

    // Called after every scan line with the percentage done.
    std::function<void(int)> m_progress;
    std::string m_applicationName = "Dodizor2";

private:
    struct Move {
        int g = -1;
        double x = -9999.99, y = -9999.99;
        double i = 0, j = 0;
        double s = 0;
        double f = -1.0;
        int dir = -1;
    };

    double PixelPower(const GreyRaster& r, int x, int y) const;
    void ScanHorizontal(const GreyRaster& r, const Grid& g, bool vertical);
    void ScanDiagonal(const GreyRaster& r);
    void EmitPixel(double pixelLength);
    void EmitMove(bool forced);
    static void StepMove(Move& m, double distance);
    void TravelToLine(double pixelLength);
    void TurnToLine(double pixelLength);
    void Line(const std::string& text) { m_out += text + "\r\n"; }
    void Progress(int percent) const
    {
        if (m_progress)
            m_progress(percent);
    }

    BmpSettings m_settings;
    Derived m_derived;
    double m_acceleration;
    double m_originX = 0, m_originY = 0;
    int m_linesSinceBurn = 0;
    Move m_current, m_pending, m_last;
    std::string m_out;
};

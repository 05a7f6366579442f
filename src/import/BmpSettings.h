#pragma once

#include <string>

class ParaFile;

// Laser-engraving settings of the picture import, kept in the GUI parameter
// file under the "BMP_" keys.
struct BmpSettings {
    enum Scan { Horizontal = 0, Vertical = 1, Diagonal = 2 };
    enum Origin { BottomLeft = 0, Centre = 1 };

    double workpieceX = 150; // mm
    double workpieceY = 100; // mm
    bool keepAspect = true;
    bool useOriginalSize = false;
    double pwrWhite = 0;       // % at grey 255
    double pwrBlack = 100;     // % at grey 0
    double pwrSkip = 2;        // % at or below: not burnt
    double noiseReduction = 1; // %
    double lineDist = 0.25;    // mm
    double workFeed = 2500;    // mm/min
    double calibOffs = 15;     // ms laser delay
    double gamma = 2;
    int origin = BottomLeft;
    int scanDir = Horizontal;
    bool bidirectional = true;

    // A missing key keeps the value it replaces.
    void Load(ParaFile& file);
    // Stores every key; false when the file cannot be written.
    [[nodiscard]] bool Save(ParaFile& file) const;

    // The delay as the distance travelled at work feed (mm).
    double DelayOffset() const { return calibOffs * workFeed / 60000; }
    // The delay field shows twice the offset; it is stored back as a time.
    double ShownDelay() const { return 2 * DelayOffset(); }
    void SetShownDelay(double mm)
    {
        if (workFeed != 0)
            calibOffs = mm / workFeed * 30000;
    }
};

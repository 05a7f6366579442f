#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class ParaFile;

// The DXF import settings: the dialog's global values and a memory of the
// machining values of the 20 most recently stored layer names. Kept under the
// "DXF_" keys of the GUI settings file.
class DXF_Settings {
public:
    static constexpr int LayerCount = 20;

    struct tLayerRecord {
        bool used = true;
        std::string Name;
        double Spindle = 0;
        int Tool = 0;
        double ZValue = 0, MATTOP = 0, G0Z = 0, ZFeed = 0, XYFeed = 0;
        double drillZ = 0, drillR = 0, drillP = 0, drillQ = 0;
        int Cycle = 0;
        double drillFeed = 0;
        int Drill = 0;
        int64_t TimeStamp = 0;
    };

    // Seconds of the local clock; layer records are stamped with it.
    using SecondsNow = std::function<int64_t()>;

    explicit DXF_Settings(SecondsNow now = {});

    void SetDefaults();
    void ResetLayer(int index);
    int FindLayer(const std::string& name) const;
    // Lowest index among the smallest stamps.
    int FindOldestLayer() const;
    // Stamps record `index` with the current time.
    void Touch(int index);
    int64_t Now() const;

    // Sets the keys in file and leaves the writing to the caller.
    void Store(ParaFile& file) const;
    // Stores and writes the file; false when it could not be written.
    [[nodiscard]] bool Save(ParaFile& file) const;
    void Load(ParaFile& file);

    int withLN = 1;
    int Individual = 0;
    int OffsetSel = 1;
    double ZTiefe = 0, ZFeed = 500, SpindelSpeed = 5000, Feedrate = 1000;
    int Tool = 0;
    double TopMat = 10, ZG0 = 20;
    int Inch = 0, CV = 1;
    int DrillCycle = 81;
    double DrillDepth = 0, DrillR = 20, DrillQ = 0, DrillP = 0, DrillFeed = 500;
    int DrillTool = 0;
    int Scale = 0;
    double ScaleValue = 1.0;
    int Laser = 0;
    double LaserPower = 50;
    int TangKnife = 0;
    std::string Leadin, Leadout;
    std::array<tLayerRecord, LayerCount> m_layers;

private:
    SecondsNow m_now;
};

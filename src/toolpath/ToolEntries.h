#pragma once

#include <string>
#include <vector>

#include "foundation/XyzVector.h"

class ToolRecord;
class ToolTable;

// The tools the view knows, in table order after entry 0 (no tool): their
// sizes, the scale of their 3-D shape and the material they are drawn with.
class ToolEntries {
public:
    // The tool shapes are modelled for this diameter and length.
    static constexpr double ShapeDiameter = 6;
    static constexpr double ShapeLength = 65;

    struct Entry {
        int toolNumber = 0;
        int type = 0; // also the tool shape drawn
        double dia1 = 0, dia2 = 0, len1 = 0, len2 = 0;
        std::string name;
        XyzVector scale{1, 1, 1};
        XyzVector scale2;
        int material = 1;
        bool visible = true;
    };

    ToolEntries();
    explicit ToolEntries(const ToolTable& table);
    explicit ToolEntries(const std::vector<ToolRecord>& records);

    // Entry index of tool, 0 for a tool that is not known.
    int IndexOf(int tool) const;
    const Entry& At(int index) const;
    int Count() const { return static_cast<int>(m_entries.size()); }

    // Entry of a tool record; nullptr gives the values of an unknown tool.
    static Entry FromRecord(int toolNumber, const ToolRecord* record);
    // Scale of a shape for a diameter and length; zero values keep the
    // model's size across and take the across scale along.
    static XyzVector ShapeScale(double diameter, double length);

private:
    void Add(const Entry& entry);

    std::vector<Entry> m_entries;
};

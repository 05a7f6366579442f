#pragma once

#include <array>
#include <cstdint>

// The fixed table of lit materials everything in the tool-path view is drawn
// with, numbered from 1. Tool colours pick from it too.
class GcgMaterial {
public:
    struct Rgba8 {
        uint8_t r = 0, g = 0, b = 0, a = 255;
        bool operator==(const Rgba8&) const = default;
    };
    struct Entry {
        int number = 0;
        std::array<float, 4> ambient{};
        std::array<float, 4> diffuse{};
        std::array<float, 4> specular{};
        float shininess = 0; // 0..1; the graphics library takes it times 128
        Rgba8 colour;
    };

    static constexpr int Count = 60;
    // Numbers with a fixed use in the view.
    static constexpr int DefaultTool = 1;
    static constexpr int ShapeMain = 3;
    static constexpr int ShapeSecond = 9;
    static constexpr int MachinePlanes = 9;
    static constexpr int Model = 16;
    static constexpr int ArrowX = 25;
    static constexpr int ArrowZ = 26;
    static constexpr int ArrowY = 27;
    static constexpr int Surface = 29;
    static constexpr int SteepSurface = 30;

    GcgMaterial();
    virtual ~GcgMaterial() = default;

    // Material n; numbers outside 1..Count give material 1.
    const Entry& Get(int n) const;
    int GetCount() const { return Count; }
    // Colour of the zero-based index i; outside the table, material 1's.
    Rgba8 GetColour(int i) const;
    // Material of a tool record's colour: colour + 31 inside the table's
    // range, otherwise the default tool material.
    static int ForToolColour(int colour);

private:
    std::array<Entry, Count> m_entries;
};

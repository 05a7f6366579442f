#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

// The begin and end points of open segments, bucketed in cells twice the
// join tolerance wide, so that a join search looks at the 27 cells around a
// point instead of at every segment.
class SegmentEndIndex {
public:
    explicit SegmentEndIndex(double tolerance = 0.01);

    void Add(int segment, bool isEnd, double x, double y, double z);
    void Remove(int segment, bool isEnd, double x, double y, double z);
    // Appends the segments with an end near (x, y, z); the caller tests them
    // exactly. Duplicates are possible.
    void Candidates(double x, double y, double z, std::vector<int>& out) const;
    void Clear();

    double Tolerance() const { return m_tolerance; }
    // Number of segments of the layer the index has seen.
    std::size_t m_known = 0;

private:
    struct Entry {
        int segment;
        bool isEnd;
    };
    struct Key {
        int64_t x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };

    Key Cell(double x, double y, double z) const;

    double m_tolerance;
    double m_cell;
    std::unordered_map<Key, std::vector<Entry>, KeyHash> m_cells;
};

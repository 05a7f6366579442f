#pragma once

#include <cstdint>
#include <vector>

// The begin and end points of open segments, bucketed in cells four times the
// join tolerance wide, so that a join search looks at the one or few cells
// around a point instead of at every segment. Held in flat arrays (12 bytes an end,
// a bucket head and a byte of filter), as a large drawing has millions of ends.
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
        uint32_t cell; // the low half of the cell's hash: a match may be a
                       // neighbour's end, which the caller's exact test drops
        int32_t code;  // segment * 2 + isEnd
        int32_t next;  // the next entry of the bucket, or of the free list
    };

    struct Key {
        uint64_t x, y, z;
    };
    Key Cell(double x, double y, double z) const;
    static uint64_t Hash(uint64_t x, uint64_t y, uint64_t z);
    void Rehash(std::size_t buckets);

    double m_tolerance;
    double m_cell;
    // In blocks, so that growing never holds two copies nor room for twice
    // the ends.
    static constexpr std::size_t BlockSize = 8192;
    Entry& At(std::size_t i) { return m_blocks[i / BlockSize][i % BlockSize]; }
    const Entry& At(std::size_t i) const { return m_blocks[i / BlockSize][i % BlockSize]; }

    std::vector<std::vector<Entry>> m_blocks;
    std::size_t m_size = 0; // entries in use or free
    std::vector<int32_t> m_heads;
    // A bit for each eighth of a bucket that holds an end: a search for a
    // point where no end lies mostly stops here instead of walking the
    // bucket, which takes a cache miss an entry in a large drawing. Bits of
    // removed ends stay until the next rehash; they only cost a walk.
    static constexpr std::size_t FilterBits = 8;
    std::vector<uint64_t> m_filter;
    void Mark(uint32_t cell);
    bool Marked(uint32_t cell) const;
    int32_t m_free = -1;
    std::size_t m_count = 0;
};

#pragma once

#include <cstdint>
#include <vector>

// The begin and end points of open segments, bucketed in cells four times the
// join tolerance wide, so that a join search looks at the one or few cells
// around a point instead of at every segment. Held in two flat arrays (12 bytes an end
// and a bucket head), as a large drawing has millions of ends; at most 2^28 of them.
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
    // A bucket's head: its first entry + 1 in the low bits (0: none) and in
    // the top FilterBits bits which quarters of the bucket (by the next bits
    // of the cell's hash) hold an end. A search for a point where no end lies
    // mostly stops at the head instead of walking the bucket, which takes a
    // cache miss an entry in a large drawing. Bits of removed ends stay until
    // the next rehash; they only cost a walk.
    static constexpr unsigned FilterBits = 4;
    static constexpr uint32_t EntryMask = (uint32_t{1} << (32 - FilterBits)) - 1;
    static int32_t First(uint32_t head) { return static_cast<int32_t>(head & EntryMask) - 1; }
    uint32_t QuarterBit(uint32_t cell) const;
    std::vector<uint32_t> m_heads;
    unsigned m_bucketBits = 0;
    int32_t m_free = -1;
    std::size_t m_count = 0;
};

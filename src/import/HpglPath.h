#pragma once

#include "import/HpglElement.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A growing array kept in chunks of a fixed size: it never needs one huge
// block, nor copies what it holds as it grows, so a large plot's memory stays
// near what the plot needs.
template <typename T> class HpglChunkedArray {
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T& operator[](std::size_t i) const { return m_chunks[i >> Bits][i & Mask]; }
    void push_back(const T& value)
    {
        if ((m_size >> Bits) == m_chunks.size())
            m_chunks.push_back(std::unique_ptr<T[]>(new T[std::size_t{1} << Bits]));
        m_chunks[m_size >> Bits][m_size & Mask] = value;
        ++m_size;
    }
    void clear()
    {
        m_chunks.clear();
        m_size = 0;
    }

private:
    static constexpr std::size_t Bits = 12;
    static constexpr std::size_t Mask = (std::size_t{1} << Bits) - 1;
    std::vector<std::unique_ptr<T[]>> m_chunks;
    std::size_t m_size = 0;
};

// The elements of a plot's paths, packed into 8-byte slots: a line whose end
// lies on whole plotter units (nearly every line of a plot) is one slot of
// two 32-bit numbers; any other line, and every arc, is a marker slot
// followed by its values as doubles.
class HpglElementStore {
public:
    void Add(const HpglElement& e);
    // The element that begins at slot; next is the slot after it.
    HpglElement At(std::size_t slot, std::size_t& next) const;
    std::size_t Slots() const { return m_slots.size(); }
    void Clear() { m_slots.clear(); }

private:
    HpglChunkedArray<std::uint64_t> m_slots;
};

// The elements of one path, read from the store as they are walked.
class HpglElements {
public:
    class Iterator {
    public:
        Iterator(const HpglElementStore* store, std::size_t slot, std::size_t end);
        const HpglElement& operator*() const { return m_value; }
        const HpglElement* operator->() const { return &m_value; }
        Iterator& operator++();
        bool operator==(const Iterator& other) const { return m_slot == other.m_slot; }

    private:
        const HpglElementStore* m_store;
        std::size_t m_slot, m_next, m_end;
        HpglElement m_value;
    };

    HpglElements() = default;
    HpglElements(const HpglElementStore* store, std::size_t first, std::size_t end)
        : m_store(store), m_first(first), m_end(end)
    {}
    Iterator begin() const { return {m_store, m_first, m_end}; }
    Iterator end() const { return {m_store, m_end, m_end}; }
    bool empty() const { return m_first == m_end; }
    // Both walk the path.
    std::size_t size() const;
    // Throws std::out_of_range past the end.
    HpglElement at(std::size_t i) const;

private:
    const HpglElementStore* m_store = nullptr;
    std::size_t m_first = 0, m_end = 0;
};

// A run of elements drawn with one pen in one pen state.
struct HpglPath {
    HpglElements elements;
    bool penUp = true;
    int pen = 0;
};

// Where a finished path begins in the store, with its pen.
struct HpglPathRecord {
    std::uint64_t first = 0;
    std::int32_t pen = 0;
    bool penUp = true;
};

// The finished paths of a plot, made as they are asked for.
class HpglPaths {
public:
    class Iterator {
    public:
        Iterator(const HpglPaths* paths, std::size_t i) : m_paths(paths), m_i(i) {}
        HpglPath operator*() const { return (*m_paths)[m_i]; }
        Iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_i == other.m_i; }

    private:
        const HpglPaths* m_paths;
        std::size_t m_i;
    };

    // The paths' elements end where the open path's begin (end).
    HpglPaths(const HpglElementStore& store, const HpglChunkedArray<HpglPathRecord>& records, std::size_t end)
        : m_store(&store), m_records(&records), m_end(end)
    {}
    std::size_t size() const { return m_records->size(); }
    bool empty() const { return m_records->empty(); }
    HpglPath operator[](std::size_t i) const;
    // Throws std::out_of_range past the end.
    HpglPath at(std::size_t i) const;
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

private:
    const HpglElementStore* m_store;
    const HpglChunkedArray<HpglPathRecord>* m_records;
    std::size_t m_end;
};

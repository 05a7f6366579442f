#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

// The pieces of one segment, packed: a piece keeps only its fields that are
// not zero, so a line takes 36 bytes instead of a whole element. Pieces are
// read and written by value; a large drawing has millions of them.
// Element is PostProcessor::tElement (its fields are listed in PieceList.cpp,
// which holds the one instance).
template <typename Element> class PieceList {
public:
    PieceList() = default;
    PieceList(const PieceList& other);
    PieceList(PieceList&& other) noexcept { Swap(other); }
    PieceList& operator=(const PieceList& other)
    {
        PieceList copy(other);
        Swap(copy);
        return *this;
    }
    PieceList& operator=(PieceList&& other) noexcept
    {
        PieceList moved(std::move(other));
        Swap(moved);
        return *this;
    }
    ~PieceList() { delete[] m_buf; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Element;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Element;

        // Holds the decoded piece for it->field.
        struct Arrow {
            Element e;
            const Element* operator->() const { return &e; }
        };

        const_iterator() = default;
        explicit const_iterator(const unsigned char* at) : m_at(at) {}
        Element operator*() const { return Decode(m_at); }
        Arrow operator->() const { return {Decode(m_at)}; }
        const_iterator& operator++()
        {
            m_at += RecordSize(m_at);
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& o) const { return m_at == o.m_at; }

    private:
        const unsigned char* m_at = nullptr;
    };
    using iterator = const_iterator;

    // Counts the pieces: a segment's header stays small.
    std::size_t size() const;
    bool empty() const { return m_head == m_tail; }
    const_iterator begin() const { return const_iterator(m_buf + m_head); }
    const_iterator end() const { return const_iterator(m_buf + m_tail); }
    Element front() const { return Decode(m_buf + m_head); }
    Element back() const { return Decode(m_buf + m_tail - LastSize()); }

    void push_back(const Element& e);
    void push_front(const Element& e);
    void pop_back() { m_tail -= static_cast<uint32_t>(LastSize()); }
    void clear() { m_head = m_tail; }
    // Replaces the first piece.
    void SetFront(const Element& e);
    // The pieces of other after / before these.
    void Append(const PieceList& other);
    void Prepend(const PieceList& other);
    // Rewrites every piece in order with f(Element&).
    template <typename F> void Transform(F f) { Rebuild(f, false); }
    // Turns the order round, rewriting every piece with f(Element&).
    template <typename F> void Reverse(F f) { Rebuild(f, true); }

    void Swap(PieceList& o) noexcept
    {
        std::swap(m_buf, o.m_buf);
        std::swap(m_head, o.m_head);
        std::swap(m_tail, o.m_tail);
    }

private:
    template <typename F> void Rebuild(F& f, bool reverse)
    {
        PieceList out;
        for (Element e : *this) {
            f(e);
            if (reverse)
                out.push_front(e);
            else
                out.push_back(e);
        }
        Swap(out);
    }

    // The buffer starts with its size.
    static constexpr uint32_t Header = 4;
    // Largest record: a mask, a kind byte, every field and a trailing count.
    static constexpr std::size_t MaxRecord = 3 + 16 * 8 + 1;

    static Element Decode(const unsigned char* at);
    static std::size_t Encode(const Element& e, unsigned char* out);
    static std::size_t RecordSize(const unsigned char* at);
    std::size_t LastSize() const { return 4 + 8 * std::size_t(m_buf[m_tail - 1]); }
    void Room(std::size_t front, std::size_t back);
    std::size_t Capacity() const
    {
        uint32_t cap = 0;
        if (m_buf)
            std::memcpy(&cap, m_buf, Header);
        return cap;
    }
    void SetCapacity(std::size_t cap)
    {
        const auto c = static_cast<uint32_t>(cap);
        std::memcpy(m_buf, &c, Header);
    }

    unsigned char* m_buf = nullptr;
    uint32_t m_head = 0, m_tail = 0;
};

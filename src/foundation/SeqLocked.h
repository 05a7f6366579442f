#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// A small value that one thread writes per move or per line while others
// read it now and then: a reader copies it without a lock and copies again
// when a write overlapped its copy (a sequence lock); writers exclude each
// other through the same sequence word, so a write costs one atomic exchange
// and no system call, however many threads read.
template <class T> class SeqLocked {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(sizeof(T) % sizeof(uint64_t) == 0, "a whole number of words");
    static constexpr size_t Words = sizeof(T) / sizeof(uint64_t);

public:
    SeqLocked() : SeqLocked(T{}) {}
    explicit SeqLocked(const T& value) { Put(value); }
    SeqLocked(const SeqLocked&) = delete;
    SeqLocked& operator=(const SeqLocked&) = delete;

    T Load() const
    {
        for (int tries = 0;; ++tries) {
            const uint64_t before = m_sequence.load(std::memory_order_acquire);
            if ((before & 1) == 0) {
                // Acquire loads: the check below cannot move before them.
                const T value = Copy<std::memory_order_acquire>();
                if (m_sequence.load(std::memory_order_relaxed) == before)
                    return value;
            }
            Pause(tries);
        }
    }

    void Store(const T& value)
    {
        Publish([&] { return value; });
    }

    // Puts value in and returns the value it replaces, in one write.
    T Exchange(const T& value)
    {
        T old{};
        Publish([&] {
            old = Copy<std::memory_order_relaxed>();
            return value;
        });
        return old;
    }

    // Exchange for a value that no other thread ever writes: the same
    // sequence for the readers, without the atomic read-modify-write that
    // keeps writers apart. The value it replaces goes straight to replaced
    // (not value itself).
    void ExchangeAsOnlyWriter(const T& value, T& replaced)
    {
        const uint64_t s = m_sequence.load(std::memory_order_relaxed);
        m_sequence.store(s + 1, std::memory_order_relaxed);
        // Put's release stores carry the odd sequence to a reader that sees
        // any word of the new value.
        CopyInto<std::memory_order_relaxed>(replaced);
        Put(value);
        m_sequence.store(s + 2, std::memory_order_release);
    }
    // Store for a value that no other thread ever writes, as above.
    void StoreAsOnlyWriter(const T& value)
    {
        const uint64_t s = m_sequence.load(std::memory_order_relaxed);
        m_sequence.store(s + 1, std::memory_order_relaxed);
        Put(value);
        m_sequence.store(s + 2, std::memory_order_release);
    }

    // Publishes what make returns, with the other writers kept out while it
    // runs: state that only writers touch may be read and changed in make.
    template <class Make> void Publish(Make&& make)
    {
        uint64_t s = m_sequence.load(std::memory_order_relaxed);
        for (int tries = 0; (s & 1) != 0 || !m_sequence.compare_exchange_weak(s, s + 1, std::memory_order_acquire,
                                                                              std::memory_order_relaxed);
             ++tries) {
            Pause(tries);
            s = m_sequence.load(std::memory_order_relaxed);
        }
        Put(make());
        m_sequence.store(s + 2, std::memory_order_release);
    }

private:
    template <std::memory_order Order> T Copy() const
    {
        T value;
        CopyInto<Order>(value);
        return value;
    }

    // Copy straight into a value of the caller's: no value of its own to
    // make and hand on.
    template <std::memory_order Order> void CopyInto(T& value) const
    {
        auto* bytes = reinterpret_cast<unsigned char*>(&value);
        size_t i = 0;
#ifdef __SSE2__
        // Pairs of words are stored as one 16-byte piece: the caller copies
        // the value on in such pieces, and a piece read back from two 8-byte
        // stores waits until both have left the store buffer.
        for (; i + 1 < Words; i += 2) {
            const uint64_t low = m_words[i].load(Order);
            const uint64_t high = m_words[i + 1].load(Order);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i * sizeof low),
                             _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low)));
        }
#endif
        for (; i < Words; ++i) {
            const uint64_t word = m_words[i].load(Order);
            std::memcpy(bytes + i * sizeof word, &word, sizeof word);
        }
    }

    // Release stores: a reader that sees one of them sees the odd sequence too.
    void Put(const T& value)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        // Unrolled: written per move and per line.
#pragma GCC unroll 16
        for (size_t i = 0; i < Words; ++i) {
            uint64_t word;
            std::memcpy(&word, bytes + i * sizeof word, sizeof word);
            m_words[i].store(word, std::memory_order_release);
        }
    }

    static void Pause(int tries)
    {
        if (tries > 64)
            std::this_thread::yield();
    }

    std::atomic<uint64_t> m_sequence{0};
    std::atomic<uint64_t> m_words[Words];
};

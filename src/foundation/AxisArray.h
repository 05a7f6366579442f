#pragma once

// Nine per-channel values, element i belonging to motion channel i (0..8).
// The elements are stored contiguously and nothing else is stored, so the
// array can be handed to interfaces that take nine consecutive values.
template <typename T, typename Derived> class AxisArray {
public:
    static constexpr int Size = 9;

    T& operator[](int i) { return v[i]; }
    const T& operator[](int i) const { return v[i]; }

    Derived& operator+=(const Derived& o)
    {
#pragma GCC unroll 9
        for (int i = 0; i < Size; ++i)
            v[i] += o.v[i];
        return static_cast<Derived&>(*this);
    }
    Derived& operator-=(const Derived& o)
    {
#pragma GCC unroll 9
        for (int i = 0; i < Size; ++i)
            v[i] -= o.v[i];
        return static_cast<Derived&>(*this);
    }
    // IEEE comparison for doubles: a NaN makes the vectors unequal, 0.0 == -0.0.
    // A friend taking Derived on both sides, so C++20's reversed candidates are the same function.
    friend bool operator==(const Derived& a, const Derived& b)
    {
#pragma GCC unroll 9
        for (int i = 0; i < Size; ++i)
            if (!(a.v[i] == b.v[i]))
                return false;
        return true;
    }

    T v[Size] = {};
};

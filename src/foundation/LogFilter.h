#pragma once

#include <atomic>

// The process-wide category and priority filter of LogMessage.
class LogFilter {
public:
    // Stores the value with the low four bits cleared.
    static void SetMask(int value) { mask.store(value & ~0xF, std::memory_order_relaxed); }
    // Stores the low four bits.
    static void SetLevel(int value) { level.store(value & 0xF, std::memory_order_relaxed); }
    static int GetMask() { return mask.load(std::memory_order_relaxed); }
    static int GetLevel() { return level.load(std::memory_order_relaxed); }

    // 0x8000 always passes; otherwise the priority must be at or below the
    // level and at least one category bit must be enabled.
    static bool Pass(int code)
    {
        return (code & 0x8000) != 0 || ((code & 0xF) <= GetLevel() && (code & GetMask()) != 0);
    }

private:
    static inline std::atomic<int> mask{0x10};
    static inline std::atomic<int> level{7};
};

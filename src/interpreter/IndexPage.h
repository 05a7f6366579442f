#pragma once

#include <atomic>
#include <cstdint>

// One page of the line index tree. A leaf's slots hold line texts (not owned);
// an inner page's slots hold child pages (owned). Slots are atomic so that a
// reader on another thread sees a page only after it is complete.
class IndexPage {
public:
    static constexpr int SlotCount = 100;

    IndexPage() = default;
    IndexPage(int level, int64_t keyDist, int64_t base);
    ~IndexPage();

    IndexPage(const IndexPage&) = delete;
    IndexPage& operator=(const IndexPage&) = delete;

    int level = 0;
    int64_t keyDist = 1;
    int64_t base = 0;
    int childCount = 0;
    std::atomic<void*> slots[SlotCount] = {};
};

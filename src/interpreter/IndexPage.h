#pragma once

#include <atomic>
#include <cstdint>

// One page of the line index tree. A leaf's slots hold line texts, an inner
// page's slots its child pages; neither is owned (the index keeps its pages
// in blocks of its own). Slots are atomic so that a reader on another thread
// sees a page only after it is complete.
class IndexPage {
public:
    static constexpr int SlotCount = 100;

    IndexPage() = default;
    IndexPage(int lvl, int64_t dist, int64_t first) : level(lvl), keyDist(dist), base(first) {}

    IndexPage(const IndexPage&) = delete;
    IndexPage& operator=(const IndexPage&) = delete;

    int level = 0;
    int64_t keyDist = 1;
    int64_t base = 0;
    int childCount = 0;
    std::atomic<void*> slots[SlotCount] = {};
};

/*
 * Builds index pages and takes down an inner page with its whole subtree.
 */
#include "interpreter/IndexPage.h"

IndexPage::IndexPage(int lvl, int64_t dist, int64_t first) : level(lvl), keyDist(dist), base(first)
{}

IndexPage::~IndexPage()
{
    // A leaf's slots hold texts, which are not deleted here.
    if (level > 0) {
        for (auto& slot : slots) {
            delete static_cast<IndexPage*>(slot.load(std::memory_order_relaxed));
            slot.store(nullptr, std::memory_order_relaxed);
        }
    }
    childCount = 0;
    keyDist = 0;
}

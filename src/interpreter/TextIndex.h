#pragma once

#include "interpreter/IndexPage.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Append-only index from a running number to a line text, as a tree of
// 100-way pages. One thread appends while others may look up: a new page or
// root is published with a release store before the entry count that makes
// it reachable, so a reader that sees the count also sees the page.
// Entries can also be staged in bulk and made visible at once (Commit), or
// dropped again (Rollback) without a reader ever having seen them.
// Clear and destruction must not run while other threads look up.
class TextIndex {
public:
    TextIndex();
    virtual ~TextIndex();

    TextIndex(const TextIndex&) = delete;
    TextIndex& operator=(const TextIndex&) = delete;

    // Appends text (may be null) under number = entry count.
    void AddEntry(char* text);
    // Appends text after the staged entries without making it visible yet.
    void StageEntry(char* text);
    // Stages count empty entries that take no pages: their numbers are kept
    // for lines the index does not hold.
    void StageGap(int64_t count) { m_staged += count; }
    // Makes every staged entry visible to Find.
    void Commit() { m_count.store(m_staged, std::memory_order_release); }
    // Forgets the staged entries; the visible ones stay as they are.
    void Rollback() { m_staged = m_count.load(std::memory_order_relaxed); }
    int64_t GetStagedCount() const { return m_staged; }
    // The text under key, or null when key is out of range or the entry is empty.
    char* Find(int64_t key) const;
    // Find for one reader going through the lines in order: the leaf of its
    // last look-up answers without walking the tree. Only that reader's thread
    // may call it.
    char* FindNear(int64_t key);
    void Clear();
    int64_t GetEntryCount() const { return m_count.load(std::memory_order_acquire); }
    int GetDepth() const;

private:
    // Pages come from blocks that grow with the index, a large one in blocks
    // of 2 MB that take huge pages: faulting in a million-line program's index
    // a page at a time from the heap cost more than splitting its lines.
    IndexPage* NewPage(int level, int64_t keyDist, int64_t base);
    static void FreeBlocks(std::vector<void*>& blocks);

    std::atomic<int64_t> m_count{0};
    std::atomic<IndexPage*> m_root;
    // Writer side only: the count including staged entries, and the leaf that
    // took the last entry, so that appending does not walk the tree per line.
    int64_t m_staged = 0;
    IndexPage* m_leaf = nullptr;
    // FindNear's reader only: the leaf it found last.
    const IndexPage* m_readLeaf = nullptr;
    // Writer side only: the page blocks, and the unused pages of the newest.
    std::vector<void*> m_blocks;
    IndexPage* m_spare = nullptr;
    int64_t m_spareCount = 0;
    int64_t m_blockPages = 0;
};

/*
 * Maps running numbers to text pointers through a tree of pages that grows upward from a single
 * leaf. Staging writes a text into its leaf slot, adding roots and pages as needed, and only
 * Commit raises the count that look-ups check first. Look-ups load that count, then the root, then
 * walk down to a leaf. The index owns its pages, carved from blocks that are freed together, but
 * not the texts it points to.
 */
#include "interpreter/TextIndex.h"

#include "interpreter/HugePages.h"

#include <cstdlib>
#include <new>
#include <type_traits>

namespace {

// Pages are never destroyed one by one: their blocks are freed whole.
static_assert(std::is_trivially_destructible_v<IndexPage>);

constexpr std::size_t HugeBlockBytes = std::size_t{2} << 20;
constexpr int64_t HugeBlockPages = static_cast<int64_t>(HugeBlockBytes / sizeof(IndexPage));
// A small text (an MDI line) takes one small block; each further block is
// eight times larger, up to the huge ones from the 293rd page (some 29,000
// lines) on.
constexpr int64_t FirstBlockPages = 4;
constexpr int64_t BlockGrowth = 8;

int64_t NextBlockPages(int64_t last)
{
    if (last == 0)
        return FirstBlockPages;
    const int64_t grown = last * BlockGrowth;
    // A block that would reach half a huge one is made huge at once, and the size then repeats: 4,
    // 32, 256, then huge each time.
    return grown * 2 >= HugeBlockPages ? HugeBlockPages : grown;
}

} // namespace

TextIndex::TextIndex()
{
    m_root.store(NewPage(0, 1, 0), std::memory_order_relaxed);
}

TextIndex::~TextIndex()
{
    m_root.store(nullptr, std::memory_order_relaxed);
    FreeBlocks(m_blocks);
    m_count.store(0, std::memory_order_relaxed);
    m_staged = 0;
    m_leaf = nullptr;
    m_readLeaf = nullptr;
}

// Makes earlier staged entries visible too, since Commit publishes the whole staged count.
void TextIndex::AddEntry(char* text)
{
    StageEntry(text);
    Commit();
}

void TextIndex::StageEntry(char* text)
{
    const int64_t key = m_staged;
    // After a Rollback the key can lie below the last leaf, after a gap beyond it, so both bounds
    // are tested.
    if (m_leaf != nullptr && key >= m_leaf->base && key - m_leaf->base < IndexPage::SlotCount) {
        m_leaf->slots[key - m_leaf->base].store(text, std::memory_order_release);
        m_staged = key + 1;
        return;
    }
    IndexPage* root = m_root.load(std::memory_order_relaxed);
    // After a gap the key may lie several levels beyond the root.
    while (key >= root->keyDist * IndexPage::SlotCount) {
        // The old root holds the lowest keys and becomes slot 0, so no entry moves. For key 12345
        // the reach grows from 100 to 10,000 to 1,000,000.
        auto* grown = NewPage(root->level + 1, root->keyDist * IndexPage::SlotCount, 0);
        grown->slots[0].store(root, std::memory_order_relaxed);
        grown->childCount = 1;
        m_root.store(grown, std::memory_order_release);
        root = grown;
    }
    IndexPage* page = root;
    while (page->level > 0) {
        // Key 12345 takes slot 1 of the root, slot 23 of the page based at 10,000, then slot 45 of
        // the leaf based at 12,300.
        const int64_t slotIndex = (key - page->base) / page->keyDist;
        auto& slot = page->slots[slotIndex];
        auto* child = static_cast<IndexPage*>(slot.load(std::memory_order_relaxed));
        if (child == nullptr) {
            // The slot's first key, which after a gap need not be this one.
            child =
                NewPage(page->level - 1, page->keyDist / IndexPage::SlotCount, page->base + slotIndex * page->keyDist);
            slot.store(child, std::memory_order_release);
            ++page->childCount;
        }
        page = child;
    }
    page->slots[key - page->base].store(text, std::memory_order_release);
    m_leaf = page;
    // Moved last: if NewPage throws, the key does not count as staged.
    m_staged = key + 1;
}

namespace {

// Null when the tree does not reach key or a gap left no page on the way: with a gap of 500
// committed into a new index, key 300 lies beyond the single leaf's 100 slots.
const IndexPage* FindLeaf(const IndexPage* page, int64_t key)
{
    if (key >= page->keyDist * IndexPage::SlotCount)
        return nullptr;
    while (page != nullptr && page->level > 0)
        page = static_cast<const IndexPage*>(
            page->slots[(key - page->base) / page->keyDist].load(std::memory_order_acquire));
    return page;
}

} // namespace

char* TextIndex::Find(int64_t key) const
{
    if (key < 0 || key >= m_count.load(std::memory_order_acquire))
        return nullptr;
    const IndexPage* leaf = FindLeaf(m_root.load(std::memory_order_acquire), key);
    return leaf != nullptr ? static_cast<char*>(leaf->slots[key - leaf->base].load(std::memory_order_acquire))
                           : nullptr;
}

char* TextIndex::FindNear(int64_t key)
{
    if (key < 0 || key >= m_count.load(std::memory_order_acquire))
        return nullptr;
    // Pages stay where they are until Clear, which forgets the leaf.
    const IndexPage* leaf = m_readLeaf;
    if (leaf == nullptr || key < leaf->base || key - leaf->base >= IndexPage::SlotCount) {
        leaf = FindLeaf(m_root.load(std::memory_order_acquire), key);
        if (leaf == nullptr)
            return nullptr;
        // Key 250 keeps the leaf based at 200, which then answers 200 to 299 without a walk.
        m_readLeaf = leaf;
    }
    return static_cast<char*>(leaf->slots[key - leaf->base].load(std::memory_order_acquire));
}

void TextIndex::Clear()
{
    m_count.store(0, std::memory_order_release);
    m_staged = 0;
    m_leaf = nullptr;
    m_readLeaf = nullptr;
    std::vector<void*> old;
    old.swap(m_blocks);
    // With no spare pages, NewPage has to open a new block instead of handing out a page from
    // those freed below.
    m_spare = nullptr;
    m_spareCount = 0;
    m_blockPages = 0;
    m_root.store(NewPage(0, 1, 0), std::memory_order_release);
    FreeBlocks(old);
}

IndexPage* TextIndex::NewPage(int level, int64_t keyDist, int64_t base)
{
    if (m_spareCount == 0) {
        const int64_t pages = NextBlockPages(m_blockPages);
        const bool huge = pages == HugeBlockPages;
        const std::size_t bytes = huge ? HugeBlockBytes : static_cast<std::size_t>(pages) * sizeof(IndexPage);
        // Room is made first so that push_back cannot throw and lose the block.
        m_blocks.reserve(m_blocks.size() + 1);
        void* block = std::aligned_alloc(huge ? HugeBlockBytes : alignof(IndexPage), bytes);
        if (block == nullptr)
            throw std::bad_alloc();
        if (huge)
            PreferHugePages(block, bytes);
        m_blocks.push_back(block);
        m_spare = static_cast<IndexPage*>(block);
        m_spareCount = pages;
        m_blockPages = pages;
    }
    --m_spareCount;
    return new (m_spare++) IndexPage(level, keyDist, base);
}

void TextIndex::FreeBlocks(std::vector<void*>& blocks)
{
    for (void* block : blocks)
        std::free(block);
    blocks.clear();
}

int TextIndex::GetDepth() const
{
    return m_root.load(std::memory_order_acquire)->level;
}

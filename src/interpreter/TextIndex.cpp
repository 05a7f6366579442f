#include "interpreter/TextIndex.h"

TextIndex::TextIndex() : m_root(new IndexPage())
{}

TextIndex::~TextIndex()
{
    delete m_root.load(std::memory_order_relaxed);
    m_root.store(nullptr, std::memory_order_relaxed);
    m_count.store(0, std::memory_order_relaxed);
    m_staged = 0;
    m_leaf = nullptr;
    m_readLeaf = nullptr;
}

void TextIndex::AddEntry(char* text)
{
    StageEntry(text);
    Commit();
}

void TextIndex::StageEntry(char* text)
{
    const int64_t key = m_staged;
    if (m_leaf != nullptr && key >= m_leaf->base && key - m_leaf->base < IndexPage::SlotCount) {
        m_leaf->slots[key - m_leaf->base].store(text, std::memory_order_release);
        m_staged = key + 1;
        return;
    }
    IndexPage* root = m_root.load(std::memory_order_relaxed);
    if (key >= root->keyDist * IndexPage::SlotCount) {
        auto* grown = new IndexPage(root->level + 1, root->keyDist * IndexPage::SlotCount, 0);
        grown->slots[0].store(root, std::memory_order_relaxed);
        grown->childCount = 1;
        m_root.store(grown, std::memory_order_release);
        root = grown;
    }
    IndexPage* page = root;
    while (page->level > 0) {
        auto& slot = page->slots[(key - page->base) / page->keyDist];
        auto* child = static_cast<IndexPage*>(slot.load(std::memory_order_relaxed));
        if (child == nullptr) {
            child = new IndexPage(page->level - 1, page->keyDist / IndexPage::SlotCount, key);
            slot.store(child, std::memory_order_release);
            ++page->childCount;
        }
        page = child;
    }
    page->slots[key - page->base].store(text, std::memory_order_release);
    m_leaf = page;
    m_staged = key + 1;
}

namespace {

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
    IndexPage* old = m_root.exchange(new IndexPage(), std::memory_order_acq_rel);
    delete old;
}

int TextIndex::GetDepth() const
{
    return m_root.load(std::memory_order_acquire)->level;
}

/*
 * Steps back through a fixed row of pictures, with m_index at the current one. The loaded picture
 * is held apart in m_loaded, so RestoreLoaded can bring it back even after Push has shifted it out
 * of slot 0.
 */
#include "import/BmpImageStack.h"

#include <utility>

BmpImageStack::BmpImageStack(const GreyRaster& loaded) : m_loaded(loaded)
{
    m_slots[0] = loaded;
}

void BmpImageStack::Push(GreyRaster image)
{
    if (m_index == Slots - 1) {
        for (int i = 0; i < Slots - 1; ++i)
            m_slots[static_cast<std::size_t>(i)] = std::move(m_slots[static_cast<std::size_t>(i + 1)]);
    } else {
        ++m_index;
    }
    m_slots[static_cast<std::size_t>(m_index)] = std::move(image);
    m_canUndo = true;
}

BmpImageStack::UndoResult BmpImageStack::Undo()
{
    if (m_index > 0) {
        --m_index;
        return UndoResult::Stepped;
    }
    if (!m_canUndo)
        return UndoResult::Nothing;
    m_canUndo = false;
    return UndoResult::AskRestore;
}

void BmpImageStack::RestoreLoaded()
{
    m_slots[0] = m_loaded;
    m_index = 0;
}

#pragma once

#include "import/GreyRaster.h"

#include <array>
#include <utility>

// The picture and up to five edits of it; the top is what is engraved. When
// full, the oldest picture falls out; the loaded one can still be restored.
// Image is the grey raster in the core and the toolkit picture in the dialog.
template <typename Image = GreyRaster> class BmpImageStack {
public:
    static constexpr int Slots = 6;
    enum class UndoResult { Stepped, AskRestore, Nothing };

    explicit BmpImageStack(const Image& loaded) : m_loaded(loaded) { m_slots[0] = loaded; }

    const Image& Current() const { return m_slots[static_cast<std::size_t>(m_index)]; }
    const Image& Loaded() const { return m_loaded; }
    int Index() const { return m_index; }
    bool CanUndo() const { return m_canUndo; }

    void Push(Image image)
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
    // One step back; at the bottom the caller asks whether to restore the
    // loaded picture (RestoreLoaded) and undo is disabled either way.
    UndoResult Undo()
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
    void RestoreLoaded()
    {
        m_slots[0] = m_loaded;
        m_index = 0;
    }

private:
    Image m_loaded;
    std::array<Image, Slots> m_slots;
    int m_index = 0;
    bool m_canUndo = false;
};

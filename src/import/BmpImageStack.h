#pragma once

#include "import/GreyRaster.h"

#include <array>

// The picture and up to five edits of it; the top is what is engraved. When
// full, the oldest picture falls out; the loaded one can still be restored.
class BmpImageStack {
public:
    static constexpr int Slots = 6;
    enum class UndoResult { Stepped, AskRestore, Nothing };

    explicit BmpImageStack(const GreyRaster& loaded);

    const GreyRaster& Current() const { return m_slots[static_cast<std::size_t>(m_index)]; }
    int Index() const { return m_index; }
    bool CanUndo() const { return m_canUndo; }

    void Push(GreyRaster image);
    // One step back; at the bottom the caller asks whether to restore the
    // loaded picture (RestoreLoaded) and undo is disabled either way.
    UndoResult Undo();
    void RestoreLoaded();

private:
    GreyRaster m_loaded;
    std::array<GreyRaster, Slots> m_slots;
    int m_index = 0;
    bool m_canUndo = false;
};

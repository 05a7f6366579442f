#pragma once

#include "hotkeys/HotkeyBinding.h"

#include <string>
#include <vector>

struct HotkeyCatalogEntry;

// One assignable action of the table with the keys bound to it.
struct HotkeyAction {
    std::string m_name;
    const HotkeyCatalogEntry* m_entry = nullptr;
    int m_param = -1;
    bool m_handwheel = false;
    bool m_moving = false;
    std::vector<HotkeyBinding> m_bindings; // in the order assigned
};

/*
 * Turns injected input into lines of text, kept in call order, so that a test can compare a whole
 * sequence at once.
 */
#pragma once

#include "support/RelayInputInjector.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The input a relay connection injects, as text, taken from any thread.
class RecordingInjector : public RelayInputInjector {
public:
    void MovePointer(int32_t x, int32_t y) override { Add("move " + std::to_string(x) + "," + std::to_string(y)); }
    void Button(uint8_t button, bool down) override
    {
        Add(std::string(down ? "down " : "up ") + std::to_string(button));
    }
    void Wheel(int32_t amount) override { Add("wheel " + std::to_string(amount)); }
    // The key and the character are joined by a slash, as in "key up 1/228".
    void Key(uint32_t key, uint32_t character, bool down) override
    {
        Add(std::string(down ? "key down " : "key up ") + std::to_string(key) + "/" + std::to_string(character));
    }
    // Empties the list as it hands it over, so each call returns only what came since the last
    // one.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::exchange(m_calls, {});
    }

private:
    void Add(std::string call)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(std::move(call));
    }
    std::mutex m_lock;
    std::vector<std::string> m_calls;
};

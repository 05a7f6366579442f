#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

// What a network hand-set module shows: the LED word and the display record
// it was last sent. Its keys are the input word and its wheel counter,
// potentiometers and switch the six status values, both set by the test.
class EmulatorHandset {
public:
    // Keeps the LED word of an outputs record (or one LED of an unbuffered
    // or synced one) and the text of a display record.
    void Record(int type, const std::vector<uint8_t>& data);
    // "outputs=HEX word=N display=HEX": the display record's bytes after the
    // display word, empty before the first one.
    std::string Describe() const;

    // A module of this name is a hand-set.
    static bool IsHandset(const std::string& ident);
    // "values V0 V1 V2 V3 V4 V5"; false when the line is another command.
    static bool ParseValues(const std::string& line, int32_t values[6]);

private:
    uint16_t m_outputs = 0;
    int m_word = -1;
    std::vector<uint8_t> m_display;
};

} // namespace emu

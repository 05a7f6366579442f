/*
 * Keeps the output word and the last display record from the records passed in, and prints both as
 * one line of text. Record changes this state and Describe only reads it, while the two static
 * helpers parse text without touching it. A record that is too short or of another type leaves
 * everything as it was.
 */
#include "EmulatorHandset.h"

#include <cstdio>

namespace emu {

namespace {

constexpr int kOutputsRecord = 9;
constexpr int kUnbufferedOutputRecord = 17;
constexpr int kSyncedOutputRecord = 24;
constexpr int kDisplayRecord = 27;

} // namespace

void EmulatorHandset::Record(int type, const std::vector<uint8_t>& data)
{
    // A synced record has two bytes ahead of the output number and its value; {3, 1} found there
    // sets bit 3, 0x0008.
    const size_t at = type == kSyncedOutputRecord ? 2 : 0;
    if (type == kOutputsRecord && data.size() >= 4) {
        m_outputs = static_cast<uint16_t>(data[2] | (data[3] << 8));
    } else if ((type == kUnbufferedOutputRecord || type == kSyncedOutputRecord) && data.size() >= at + 2 &&
               data[at] < 16) {
        const auto bit = static_cast<uint16_t>(1u << data[at]);
        m_outputs = static_cast<uint16_t>(data[at + 1] ? m_outputs | bit : m_outputs & ~bit);
    } else if (type == kDisplayRecord && data.size() >= 2) {
        m_word = data[0] | (data[1] << 8);
        m_display.assign(data.begin() + 2, data.end());
    }
}

std::string EmulatorHandset::Describe() const
{
    char head[64];
    std::snprintf(head, sizeof head, "outputs=%04x word=%d display=", m_outputs, m_word);
    std::string text = head;
    for (uint8_t b : m_display) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

bool EmulatorHandset::IsHandset(const std::string& ident)
{
    return ident.rfind("NetDravel", 0) == 0;
}

bool EmulatorHandset::ParseValues(const std::string& line, int32_t values[6])
{
    int v[6];
    char word[8] = {};
    if (std::sscanf(line.c_str(), "%7s %d %d %d %d %d %d", word, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 7 ||
        std::string(word) != "values")
        return false;
    // Copied only after the whole line has parsed, so a refused line leaves the caller's values
    // untouched.
    for (int i = 0; i < 6; ++i)
        values[i] = v[i];
    return true;
}

} // namespace emu

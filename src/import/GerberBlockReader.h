#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// Splits a Gerber stream into statements. Lines (ended by CR, LF or CR LF)
// are joined without a separator, so a statement may span lines and a line
// may hold several.
// A parameter block (%...%) gives one word per "*"-terminated part; a data
// block gives the text before its "*".
class GerberBlockReader {
public:
    explicit GerberBlockReader(std::istream& in) : m_in(in) {}

    // False when no further statement follows; a data block the stream ends
    // inside is dropped, a parameter block the stream ends inside is kept.
    bool ReadBlock(std::vector<std::string>& words);
    // Whether the last block read was a parameter block.
    bool WasParameterBlock() const { return m_parameter; }
    // Bytes taken from the stream so far.
    std::uint64_t Consumed() const { return m_consumed; }

private:
    bool AppendLine();
    std::size_t Find(char c) const { return m_buffer.find(c, m_pos); }
    std::size_t Left() const { return m_buffer.size() - m_pos; }
    void Drop(std::size_t upTo);

    static constexpr std::size_t ChunkSize = 64 * 1024;

    std::istream& m_in;
    std::string m_chunk;
    std::string m_buffer;
    std::size_t m_pos = 0; // consumed part of m_buffer
    bool m_parameter = false;
    std::uint64_t m_consumed = 0;
};

/*
 * Reads binary and ASCII STL data into a StlMesh and throws StlError, naming the place, when the
 * data does not fit the format. Read tells the two forms apart from the size and the first bytes,
 * rewinds, and hands the stream to ReadBinary or ReadAscii. Both pass their facets to
 * StlMesh::AddFacet, which groups them by solid. The ASCII side takes its lines from LineSource,
 * cuts them with Words and parses values with Numbers, so errors can give the line number.
 */
#include "toolpath/StlReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace {
// 80 bytes of free text followed by the four-byte facet count.
constexpr uint64_t HeaderSize = 84;
// Twelve floats make 48 bytes; the two bytes after them are not read.
constexpr uint64_t RecordSize = 50;

[[noreturn]] void Fail(const std::string& name, const std::string& where, const std::string& what)
{
    throw StlError(name + ": " + where + ": " + what);
}

bool Sane(float v)
{
    return std::isfinite(v) && std::fabs(v) <= StlReader::MaxCoordinate;
}

float LittleFloat(const unsigned char* p)
{
    // Put together byte by byte, so the result does not depend on the byte order of the host;
    // memcpy then reinterprets the bits without breaking the aliasing rules.
    const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t LittleCount(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Splits a line into blank-separated words without copying.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Reads lines of bounded length from a stream in blocks.
class LineSource {
public:
    LineSource(std::istream& in, const std::string& name) : m_in(in), m_name(name) {}

    // The next line without its end; false at the end of the data.
    bool Next(std::string& line)
    {
        line.clear();
        for (;;) {
            if (m_pos == m_end && !Fill()) {
                // A last line without a line end is still returned; the end is reported only when
                // nothing was gathered.
                if (line.empty())
                    return false;
                return Finish(line);
            }
            const char* begin = m_buffer.data() + m_pos;
            const char* stop = m_buffer.data() + m_end;
            // A line may run across blocks: the piece found is appended, and the next pass refills
            // the buffer and goes on.
            const char* nl = std::find(begin, stop, '\n');
            line.append(begin, nl);
            m_pos = static_cast<size_t>(nl - m_buffer.data());
            // Checked after each piece, so data without any line ends is given up early instead of
            // being gathered whole.
            if (line.size() > StlReader::MaxLineLength)
                Fail(m_name, "line " + std::to_string(m_number + 1), "line too long");
            if (nl != stop) {
                ++m_pos;
                return Finish(line);
            }
        }
    }
    // One-based number of the last line returned.
    int Number() const { return m_number; }

private:
    bool Fill()
    {
        // A read that came up short has left the stream failed, so the next call ends here.
        if (!m_in)
            return false;
        m_in.read(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        m_pos = 0;
        m_end = static_cast<size_t>(m_in.gcount());
        return m_end != 0;
    }

    bool Finish(std::string& line)
    {
        // Removes the rest of a CR LF line end.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ++m_number;
        return true;
    }

    std::istream& m_in;
    // Held by reference, so the caller's string must live as long as this object.
    const std::string& m_name;
    std::vector<char> m_buffer = std::vector<char>(65536);
    size_t m_pos = 0;
    size_t m_end = 0;
    int m_number = 0;
};

// Three numbers after the keyword words; any locale, '+' allowed.
void Numbers(const std::vector<std::string_view>& words, size_t first, float out[3], const std::string& name,
             int lineNo)
{
    const std::string where = "line " + std::to_string(lineNo);
    if (words.size() != first + 3)
        Fail(name, where, "expected three numbers");
    for (size_t i = 0; i < 3; ++i) {
        std::string_view w = words[first + i];
        // from_chars ignores the locale but does not accept a leading plus sign.
        if (!w.empty() && w.front() == '+')
            w.remove_prefix(1);
        float v = 0;
        const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        // The whole word must be used up, so 1.5x is refused.
        if (ec != std::errc() || end != w.data() + w.size())
            Fail(name, where, "bad number '" + std::string(words[first + i]) + "'");
        // from_chars also accepts nan and inf; they are turned away here.
        if (!Sane(v))
            Fail(name, where, "number out of range");
        out[i] = v;
    }
}
} // namespace

StlMesh StlReader::ReadFile(const std::string& path)
{
    // Opened at its end so that tellg gives the size, and in binary mode so that this size matches
    // the bytes read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw StlError(path + ": cannot open the file");
    const auto size = static_cast<uint64_t>(in.tellg());
    in.seekg(0);
    return Read(in, size, path);
}

StlMesh StlReader::Read(std::istream& in, uint64_t size, const std::string& name)
{
    unsigned char head[HeaderSize] = {};
    in.read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(std::min(size, HeaderSize)));
    const auto got = static_cast<uint64_t>(in.gcount());
    // A file shorter than the header leaves the stream failed, and seekg would then do nothing.
    in.clear();
    in.seekg(0);
    // The size is tested before the text because a binary header may also begin with "solid". Two
    // facets need exactly 84 + 2 * 50 = 184 bytes.
    if (got == HeaderSize && size == HeaderSize + RecordSize * LittleCount(head + 80))
        return ReadBinary(in, size, name);
    std::string_view text(reinterpret_cast<const char*>(head), got);
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos && text.substr(start, 5) == "solid")
        return ReadAscii(in, name);
    return ReadBinary(in, size, name);
}

StlMesh StlReader::ReadBinary(std::istream& in, uint64_t size, const std::string& name)
{
    unsigned char head[HeaderSize];
    if (size < HeaderSize || !in.read(reinterpret_cast<char*>(head), HeaderSize))
        Fail(name, "header", "file too short for a binary STL");
    const uint32_t count = LittleCount(head + 80);
    // Whole records only: 200 bytes leave 116 after the header, room for 2 facets. A count of 3
    // then fails below, before any memory is reserved for it. Bytes beyond the counted facets are
    // ignored.
    const uint64_t room = (size - HeaderSize) / RecordSize;
    if (count == 0)
        Fail(name, "header", "no facets");
    if (count > room)
        Fail(name, "facet " + std::to_string(room + 1),
             "file ends before facet " + std::to_string(room + 1) + " of " + std::to_string(count));
    StlMesh mesh;
    mesh.positions.reserve(size_t{count} * 9);
    mesh.normals.reserve(size_t{count} * 3);
    mesh.StartSolid();
    constexpr size_t Block = 1024;
    std::vector<unsigned char> buffer(Block * RecordSize);
    for (uint32_t done = 0; done < count;) {
        // 2500 facets are read as 1024, 1024 and 452.
        const size_t n = std::min<size_t>(Block, count - done);
        // gcount tells how many whole records arrived, so the message names the first incomplete
        // facet.
        if (!in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(n * RecordSize)))
            Fail(name, "facet " + std::to_string(done + 1 + static_cast<uint64_t>(in.gcount()) / RecordSize),
                 "short read");
        for (size_t r = 0; r < n; ++r, ++done) {
            const unsigned char* rec = buffer.data() + r * RecordSize;
            float values[12];
            for (int i = 0; i < 12; ++i)
                values[i] = LittleFloat(rec + 4 * i);
            // Starts at 3 because the normal may hold anything: AddFacet works out a new one when
            // it is zero or not finite.
            for (int i = 3; i < 12; ++i)
                if (!Sane(values[i]))
                    Fail(name, "facet " + std::to_string(done + 1), "vertex out of range");
            mesh.AddFacet(values, values + 3);
        }
    }
    return mesh;
}

StlMesh StlReader::ReadAscii(std::istream& in, const std::string& name)
{
    LineSource lines(in, name);
    StlMesh mesh;
    std::string line;
    bool inSolid = false;
    bool inFacet = false;
    int vertices = 0;
    float normal[3] = {};
    float corners[9] = {};
    int facetLine = 0;
    while (lines.Next(line)) {
        const int lineNo = lines.Number();
        const auto words = Words(line);
        if (words.empty())
            continue;
        const std::string where = "line " + std::to_string(lineNo);
        const std::string_view key = words[0];
        if (key == "solid") {
            if (inSolid)
                Fail(name, where, "solid inside a solid");
            inSolid = true;
            mesh.StartSolid();
        } else if (key == "endsolid") {
            if (!inSolid || inFacet)
                Fail(name, where, "unexpected endsolid");
            inSolid = false;
        } else if (key == "facet") {
            if (!inSolid || inFacet || words.size() < 2 || words[1] != "normal")
                Fail(name, where, "unexpected facet");
            Numbers(words, 2, normal, name, lineNo);
            inFacet = true;
            vertices = 0;
            facetLine = lineNo;
        } else if (key == "outer" || key == "endloop") {
            // Loop lines are only checked for their place; the number of vertices decides whether
            // a facet is complete.
            if (!inFacet)
                Fail(name, where, "loop outside a facet");
        } else if (key == "vertex") {
            // A fourth vertex has to be refused before it is stored, since corners holds just
            // three, at offsets 0, 3 and 6.
            if (!inFacet || vertices == 3)
                Fail(name, where, "unexpected vertex");
            Numbers(words, 1, corners + 3 * vertices, name, lineNo);
            ++vertices;
        } else if (key == "endfacet") {
            // Reports the line where the facet began, as the mistake may lie anywhere between
            // there and here.
            if (!inFacet || vertices != 3)
                Fail(name, "facet at line " + std::to_string(facetLine), "a facet needs three vertices");
            mesh.AddFacet(normal, corners);
            inFacet = false;
        } else {
            Fail(name, where, "unknown keyword '" + std::string(key.substr(0, 32)) + "'");
        }
    }
    // An open facet implies an open solid, so the message names the facet first.
    if (inFacet || inSolid)
        Fail(name, "line " + std::to_string(lines.Number()),
             "file ends inside a " + std::string(inFacet ? "facet" : "solid"));
    // Empty solids are accepted as long as the file holds at least one facet.
    if (mesh.FacetCount() == 0)
        Fail(name, "line " + std::to_string(lines.Number()), "no facets");
    return mesh;
}

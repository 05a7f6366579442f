#include "import/GERBER_Parser.h"

#include "foundation/LogMessage.h"
#include "import/GerberBlockReader.h"
#include "import/GerberPadMerger.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

const char* const GERBER_Parser::XWithoutYOrD = "X-Koordinate ohne Y oder D - nicht unterstützt.";
const char* const GERBER_Parser::YWithoutX = "Y ohne X-Koordinaten - noch nicht unterstützt";
const char* const GERBER_Parser::BadDCode = "Error in D-Kommando";
const char* const GERBER_Parser::Incremental = "Incremental coordinates are not supported.";

namespace {

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// The decimal number at the start of text ("." as separator); false when
// there is none.
bool ReadNumber(const std::string& text, std::size_t from, double& value)
{
    if (from >= text.size())
        return false;
    const char* begin = text.data() + from;
    const char* end = text.data() + text.size();
    if (*begin == '+')
        ++begin;
    double v = 0;
    const auto r = std::from_chars(begin, end, v, std::chars_format::fixed);
    if (r.ec != std::errc())
        return false;
    value = v;
    return true;
}

// The whole number right after position from; false when there is none.
bool ReadInt(const std::string& text, std::size_t from, int& value)
{
    if (from >= text.size())
        return false;
    int v = 0;
    const auto r = std::from_chars(text.data() + from, text.data() + text.size(), v);
    if (r.ec != std::errc())
        return false;
    value = v;
    return true;
}

// A single decimal digit at pos.
bool Digit(const std::string& text, std::size_t pos, int& value)
{
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
        return false;
    value = text[pos] - '0';
    return true;
}

} // namespace

bool GERBER_Parser::Parse(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        m_messages.Report("The Gerber file " + path + " cannot be opened.");
        return false;
    }
    return Parse(in);
}

bool GERBER_Parser::Parse(std::istream& in)
{
    m_apertures.clear();
    m_pads.clear();
    m_drawn.clear();
    m_unit = 25.4;
    m_x = m_y = 0;
    m_formatX = m_formatY = Format();
    m_trailingZerosOmitted = false;
    m_aperture = 0;

    GerberBlockReader reader(in);
    std::vector<std::string> words;
    bool ok = true;
    while (ok && reader.ReadBlock(words))
        ok = Statement(words.front());
    if (ok)
        GerberPadMerger::Merge(m_drawn, m_apertures, m_pads);
    m_drawn.clear();
    LogMessage(LogImportFilter | LogDebug, "Gerber: Import finished");
    return ok;
}

bool GERBER_Parser::Statement(const std::string& word)
{
    if (StartsWith(word, "FS"))
        return CoordinateFormat(word);
    if (StartsWith(word, "MO")) {
        m_unit = word.compare(2, 2, "MM") == 0 ? 1.0 : 25.4;
    } else if (StartsWith(word, "AD")) {
        ApertureDefinition(word);
    } else if (StartsWith(word, "D")) {
        DCode(word);
    } else if (StartsWith(word, "X")) {
        Coordinates(word);
    } else if (StartsWith(word, "Y")) {
        m_messages.Report(YWithoutX);
    }
    // Everything else (G-codes, comments, attributes, macros, M02) carries
    // nothing a dispenser needs.
    return true;
}

bool GERBER_Parser::CoordinateFormat(const std::string& word)
{
    // FS<zeros><notation>X<int><dec>Y<int><dec>
    if (word.size() > 3 && word[3] == 'I') {
        m_messages.Report(Incremental);
        return false;
    }
    if (word.size() > 2)
        m_trailingZerosOmitted = word[2] == 'T';
    const auto axis = [&](char letter, Format& format) {
        const std::size_t at = word.find(letter, 2);
        Format f;
        if (at != std::string::npos && Digit(word, at + 1, f.integer) && Digit(word, at + 2, f.decimals))
            format = f;
    };
    axis('X', m_formatX);
    axis('Y', m_formatY);
    return true;
}

void GERBER_Parser::ApertureDefinition(const std::string& word)
{
    // ADD<code><shape>,<size>[X<size>...]
    if (word.size() < 4 || word[2] != 'D')
        return;
    std::size_t pos = 3;
    while (pos < word.size() && word[pos] >= '0' && word[pos] <= '9')
        ++pos;
    int dcode = 0;
    if (pos == 3 || !ReadInt(word, 3, dcode))
        return;
    // Only the standard circle and rectangle; "R" and "C" followed by
    // anything but "," name a macro.
    if (pos + 1 >= word.size() || word[pos + 1] != ',')
        return;
    GerberAperture a;
    a.dcode = dcode;
    double first = 0;
    if (!ReadNumber(word, pos + 2, first))
        return;
    if (word[pos] == 'C') {
        a.shape = 0;
        a.width = a.height = first * m_unit;
    } else if (word[pos] == 'R') {
        const std::size_t x = word.find('X', pos + 2);
        double second = 0;
        if (x == std::string::npos || !ReadNumber(word, x + 1, second))
            return;
        a.shape = 1;
        a.width = first * m_unit;
        a.height = second * m_unit;
    } else {
        return;
    }
    m_apertures.push_back(a);
}

void GERBER_Parser::SelectAperture(int dcode)
{
    for (std::size_t i = m_apertures.size(); i-- > 0;)
        if (m_apertures[i].dcode == dcode) {
            m_aperture = static_cast<unsigned>(i);
            return;
        }
    m_messages.Report("D-code D" + std::to_string(dcode) +
                      " is not defined as a circle or rectangle; the previous aperture stays selected.");
}

void GERBER_Parser::Flash()
{
    m_pads.push_back({m_x, m_y, m_aperture});
}

void GERBER_Parser::DCode(const std::string& word)
{
    int n = 0;
    if (!ReadInt(word, 1, n))
        return;
    if (n == 1 || n == 3)
        Flash();
    else if (n != 2)
        SelectAperture(n);
}

bool GERBER_Parser::ReadCoordinate(const std::string& text, const Format& format, double& value) const
{
    std::string digits = text;
    std::string sign;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        sign = digits.substr(0, 1);
        digits.erase(0, 1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::size_t width = static_cast<std::size_t>(format.integer + format.decimals);
    if (digits.size() < width)
        digits.insert(m_trailingZerosOmitted ? digits.size() : 0, width - digits.size(), '0');
    const std::size_t decimals = static_cast<std::size_t>(format.decimals);
    if (decimals > 0)
        digits.insert(digits.size() - decimals, 1, '.');
    double v = 0;
    if (!ReadNumber(sign + digits, 0, v) || !std::isfinite(v * m_unit))
        return false;
    value = v * m_unit;
    return true;
}

void GERBER_Parser::Coordinates(const std::string& word)
{
    const std::size_t y = word.find('Y');
    const std::size_t d = word.find('D');
    if (y == std::string::npos || d == std::string::npos || d < y) {
        m_messages.Report(XWithoutYOrD);
        return;
    }
    double x = m_x, yv = m_y;
    ReadCoordinate(word.substr(1, y - 1), m_formatX, x);
    ReadCoordinate(word.substr(y + 1, d - y - 1), m_formatY, yv);
    int code = 0;
    if (!ReadInt(word, d + 1, code) || code < 1 || code > 3) {
        m_messages.Report(BadDCode);
        return;
    }
    if (code == 1) {
        const GerberAperture* a = m_aperture < m_apertures.size() ? &m_apertures[m_aperture] : nullptr;
        const double hw = a != nullptr ? a->width / 2 : 0, hh = a != nullptr ? a->height / 2 : 0;
        m_drawn.push_back(
            {std::min(m_x, x) - hw, std::max(m_x, x) + hw, std::min(m_y, yv) - hh, std::max(m_y, yv) + hh});
    }
    m_x = x;
    m_y = yv;
    if (code == 3)
        Flash();
}

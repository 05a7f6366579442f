/*
 * Recognises an exported program by its first three lines and rewrites its F and S words into a
 * copy. Detect sets m_isConstruCam and proposes the copy's path, Ask settles the options,
 * m_processF and the final path, and WriteConverted then does the work, so they must run in that
 * order. The text is converted in memory, line by line through ConvertLine, before the copy is
 * opened. m_outPath names the file to load throughout and returns to the source program whenever
 * no copy is wanted or the conversion fails.
 */
#include "import/ImportDinIso.h"

#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "postprocessor/ProgramName.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

constexpr int FilterLog = 0x13;

// Without the dot and in its original case; empty when the name has no dot.
std::string Extension(const std::string& path)
{
    const std::string name = ConvertedFile::FileName(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Reads one line; a CR before the LF is dropped. `atEnd` is set once a read ran
// into the end of the file, so a last line with its line end leaves one more
// (empty) line to read.
bool ReadLine(std::istream& in, std::string& line, bool& atEnd)
{
    line.clear();
    if (atEnd)
        return false;
    if (!std::getline(in, line) || in.eof())
        atEnd = true;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Compares from the second character on and ignores the first, whatever it is.
bool StartsAt1(const std::string& line, const char* mark)
{
    return line.size() > 1 && line.compare(1, std::strlen(mark), mark) == 0;
}

// The third line names the post processor the program was exported with. The
// two written for this controller end in ".Snnnn=Z" or name two
// controller generations separated by " / "; others keep their F and S words.
bool ExportedForThisController(const std::string& line)
{
    static const char mark[] = "Export \"";
    if (!StartsAt1(line, mark))
        return false;
    const size_t begin = 1 + std::strlen(mark);
    const size_t end = line.find('"', begin);
    if (end == std::string::npos)
        return false;
    const std::string target = line.substr(begin, end - begin);
    static const std::string spindleSuffix = ".Snnnn=Z";
    // The size test demands a name before the suffix; the bare suffix does not count.
    const bool spindleVariant = target.size() > spindleSuffix.size() && target.ends_with(spindleSuffix);
    const size_t slash = target.find(" / ");
    // Both sides of the separator must hold text: "abc / def" has slash 3 and 6 < 9, so it passes,
    // while "abc / " gives 6 < 6 and fails.
    const bool pairVariant = slash != std::string::npos && slash > 0 && slash + 3 < target.size();
    return spindleVariant || pairVariant;
}

} // namespace

ImportDinIso::ImportDinIso(const std::string& path, AskOptions ask, ConstruCamOptions defaults, std::string tempBase)
    : ImportFilter(path), m_ask(std::move(ask)), m_options(defaults), m_output(std::move(tempBase)), m_outPath(path)
{}

ImportDinIso::~ImportDinIso() = default;

// The extension alone, compared in capitals, gives 20; the marks in lines one and three give 100
// whatever the extension. Only the 100 case sets up a copy, so a program scoring 20 is later read
// as it stands.
int ImportDinIso::Detect()
{
    const std::string ext = Extension(m_path);
    if (ext == "converted")
        return 0;
    int score = (ext == "DIN" || ext == "NC" || ext == "TAP" || ext == "ISO") ? 20 : 0;
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        return 0;
    std::string lines[3];
    bool atEnd = false;
    for (auto& line : lines)
        if (!ReadLine(in, line, atEnd))
            return 0;
    m_isConstruCam = false;
    if (StartsAt1(lines[0], "ConstruCAM-3D") && ExportedForThisController(lines[2])) {
        score = 100;
        m_isConstruCam = true;
    }
    if (m_isConstruCam) {
        m_outPath = m_copyAway ? m_output.PrivatePathFor(CopyName()) : m_output.PathFor(m_path, CopyName());
        LogMessage(FilterLog, "ConstruCam PP detected, output=%s", m_outPath.c_str());
    }
    return score;
}

// For "G1 X10 F20" and 'F' the line becomes "G1 X10 F", value is 20 and the result is 8, the place
// where ReplaceWordValue inserts the new number. When -1 comes back the line is unchanged, also
// when a comment is never closed.
int ImportDinIso::FindWordValue(std::string& line, char letter, double& value)
{
    value = 0;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        if (line[i] == '(') {
            while (i < n && line[i] != ')')
                ++i;
            if (i >= n)
                return -1;
        }
        if (line[i] == letter)
            break;
        ++i;
    }
    if (i >= n)
        return -1;
    const std::size_t start = i + 1;
    std::size_t end = start;
    // strchr also finds the terminating NUL of its set, so a NUL in the line has to be excluded
    // separately.
    while (end < n && std::strchr("+-0123456789.", line[end]) != nullptr && line[end] != '\0')
        ++end;
    value = Utils::TextToDouble(line.substr(start, end - start));
    line.erase(start, end - start);
    return static_cast<int>(start);
}

void ImportDinIso::ReplaceWordValue(std::string& line, int position, double value)
{
    line.insert(static_cast<std::size_t>(position), Utils::FormatNumber(value, 9, true));
}

// Needs m_processF from Ask. For each letter only the first word outside comments is changed; an F
// found only inside a comment leaves the line alone. Without a constant feed the value is
// multiplied by 60, so F20 becomes 1200.
bool ImportDinIso::ConvertLine(std::string& line) const
{
    if (line.size() > MaxLineLength)
        return false;
    double v = 0;
    if (m_processF && line.find('F') != std::string::npos) {
        const int pos = FindWordValue(line, 'F', v);
        if (pos >= 0)
            ReplaceWordValue(line, pos,
                             m_options.feedMode == ConstruCamOptions::Feed::Constant ? m_options.feed : v * 60);
    }
    if (m_options.constSpeed && line.find('S') != std::string::npos) {
        const int pos = FindWordValue(line, 'S', v);
        if (pos >= 0)
            ReplaceWordValue(line, pos, m_options.speed);
    }
    // Checked again because a new number can be longer than the one it replaces.
    return line.size() <= MaxLineLength;
}

// The path test keeps the source program from being deleted, and the removal must come before
// m_outPath is set back.
void ImportDinIso::FallBack(const std::string& reason)
{
    // Only a copy this conversion began goes: a file there before stays.
    if (m_outPath != m_path && m_opened)
        ::unlink(m_outPath.c_str());
    m_opened = false;
    m_outPath = m_path;
    m_warning = reason;
    LogMessage(LogImportFilter | LogWarning, "DIN/ISO conversion failed: %s", reason.c_str());
}

bool ImportDinIso::Convert(void* parent)
{
    // True also when there is nothing to convert, since the program can then be loaded as it
    // stands.
    return !Ask(parent) || WriteConverted();
}

bool ImportDinIso::Ask(void* parent)
{
    m_warning.clear();
    if (m_isConstruCam) {
        // The dialog works on a copy, so cancelling leaves m_options untouched. Cancelling, or
        // having no m_ask, also clears m_isConstruCam, and the program is read unconverted.
        ConstruCamOptions chosen = m_options;
        if (m_ask && m_ask(parent, chosen))
            m_options = chosen;
        else
            m_isConstruCam = false;
    }
    m_processF = m_options.feedMode != ConstruCamOptions::Feed::Leave;
    if (!m_isConstruCam || (!m_processF && !m_options.constSpeed)) {
        m_outPath = m_path;
        return false;
    }
    // The operator's own file of the copy's name stays: the copy goes elsewhere.
    if (!m_output.InPrivateFolder() && !FileReplace::MayWrite(m_outPath, m_replaceQuestion))
        m_outPath = m_output.PrivatePathFor(CopyName());
    return true;
}

std::string ImportDinIso::CopyName() const
{
    return ProgramName::For(ConvertedFile::FileName(m_path));
}

bool ImportDinIso::WriteConverted(const Progress& progress)
{
    m_warning.clear();
    // A constant feed of 0 would stop every move of the program.
    if (m_processF && m_options.feedMode == ConstruCamOptions::Feed::Constant && !(m_options.feed > 0)) {
        FallBack("the constant feed must be above 0 mm/min");
        return false;
    }
    std::string text;
    {
        std::ifstream in(m_path, std::ios::binary);
        if (!in) {
            FallBack("cannot read " + m_path);
            return false;
        }
        std::ostringstream whole;
        whole << in.rdbuf();
        text = std::move(whole).str();
    }
    // Counted as getline reads them: a last line without its line end counts too.
    const long total =
        static_cast<long>(std::count(text.begin(), text.end(), '\n')) + ((text.empty() || text.back() == '\n') ? 0 : 1);
    constexpr long ReportEvery = 256;
    if (progress)
        progress(0, total);
    // This new first line also keeps Detect from taking the copy for an unconverted program, which
    // would multiply its feeds by 60 again.
    std::string out = "(Dodizor2 DinIso preprocessor for ConstruCAM)\n";
    // Leaves an eighth spare for numbers that grow. It must precede the move below, which gives
    // text away.
    out.reserve(text.size() + out.size() + text.size() / 8);
    std::istringstream in(std::move(text));
    std::string line;
    long number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!ConvertLine(line)) {
            // The number is that of the source line; the line added on top of the copy is not
            // counted.
            FallBack("line " + std::to_string(number) + " is longer than " + std::to_string(MaxLineLength) +
                     " characters");
            return false;
        }
        out += line;
        out += '\n';
        if (progress && number % ReportEvery == 0)
            progress(number, total);
    }
    if (progress)
        progress(number, total);
    // Opened only now, so an overlong line or an exception from progress leaves no half-written
    // copy.
    const int fd = m_output.Open(m_outPath);
    m_opened = fd >= 0;
    if (fd < 0) {
        const std::string reason = std::strerror(errno);
        m_outPath = m_path; // FallBack must not remove a file we did not write
        m_warning = "cannot write the converted program: " + reason;
        LogMessage(LogImportFilter | LogWarning, "DIN/ISO conversion failed: %s", m_warning.c_str());
        return false;
    }
    const bool ok = ConvertedFile::WriteAll(fd, out);
    // Closed even after a failed write, and its result counts because a write error may show up
    // only here.
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) {
        FallBack(std::string("writing the converted program failed: ") + std::strerror(errno));
        return false;
    }
    return true;
}

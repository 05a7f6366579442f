/*
 * Recognises a program by its identification text and checks it line by line, writing a file of
 * marks rather than a converted program. A Detect call has to succeed first: it sets the output
 * path and the flag without which Convert just hands back the input path. Convert then loads the
 * program, opens the output and runs CheckLine on line after line, which takes words from ReadWord
 * and throws at the first broken rule. The letter and group bits last for one line, the start line
 * and error count for the whole run.
 */
#include "import/NCP_Filter.h"

#include "foundation/LogMessage.h"
#include "interpreter/TextCatalog.h"
#include "interpreter/TextControl.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int FilterLog = 0x13;
constexpr char StartMark = '%';

// Keyword rest after its first letter and the word it stands for, in the
// order that settles overlaps (longer keywords first).
struct Keyword {
    char letter;
    const char* rest;
    char word;
    double value;
};
constexpr Keyword Keywords[] = {
    {'C', "OOLANT", 'M', 0}, {'C', "CWHLXABS", 'G', 33}, {'C', "WHLXABS", 'G', 22}, {'C', "CWABS", 'G', 3},
    {'C', "WABS", 'G', 2},   {'F', "ASTVEL", 'V', 0},    {'F', "ASTABS", 'G', 0},   {'G', "ETTOOL", 'M', 6},
    {'I', "MF_PBL", '%', 0}, {'M', "OVEABS", 'G', 1},    {'P', "LANE", 'G', 17},    {'S', "PINDLE", 'M', 3},
    {'V', "EL", 'F', 0},
};

std::string CheckName(const std::string& path)
{
    return ConvertedFile::WithoutExtension(ConvertedFile::FileName(path)) + ".converted";
}

// An earlier check file holds nothing but the marks "%" and "Error" on its
// lines; any other file of its name is the operator's and stays.
bool IsEarlierCheck(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char chunk[4096];
    while (in) {
        in.read(chunk, sizeof chunk);
        // strchr also finds the zero that ends its search string, so a zero byte in the file needs
        // a test of its own.
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            if (std::strchr("Eor%\r\n", chunk[i]) == nullptr || chunk[i] == '\0')
                return false;
    }
    // A file that cannot be opened skips the loop without reaching its end and gives false; an
    // empty one does reach it and gives true.
    return in.eof();
}

// These codes share one place on a line: CheckLine marks the letter G for them, so G0 and G1
// together are an error, while G17 or G90 may stand beside either.
bool IsMotionG(int g)
{
    return (g >= 0 && g <= 4) || g == 28 || g == 52 || g == 63 || g == 65 || g == 66 || g == 73 || g == 74 ||
           (g >= 79 && g <= 89) || g == 92;
}

} // namespace

NCP_Filter::NCP_Filter(const std::string& path, std::string tempBase)
    : ImportFilter(path), m_output(std::move(tempBase)), m_outPath(path)
{}

int NCP_Filter::Detect()
{
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        return 0;
    std::string line;
    while (std::getline(in, line))
        if (line.find(Identification) != std::string::npos)
            return Detected();
    return 0;
}

int NCP_Filter::Detect(std::string_view loadedText)
{
    return loadedText.find(Identification) != std::string_view::npos ? Detected() : 0;
}

int NCP_Filter::Detect(const TextControl& loadedText)
{
    return loadedText.Contains(Identification) ? Detected() : 0;
}

int NCP_Filter::Detected()
{
    m_detected = true;
    m_outPath = m_output.PathFor(m_path, CheckName(m_path));
    LogMessage(FilterLog, "Isel NCP file detected, output=%s", m_outPath.c_str());
    return 100;
}

bool NCP_Filter::Convert(void* /*parent*/)
{
    m_errorLines = 0;
    m_notice.clear();
    // Without a detection nothing is checked or written, and the output is the input file itself.
    if (!m_detected) {
        m_outPath = m_path;
        return true;
    }
    NewMainFile(m_path);
    if (GetText()->GetStatus() != TextControl::StatusOk) {
        m_warning = TextCatalog::Fill(TextCatalog::Translate("The program %s could not be read."), {m_path});
        return false;
    }
    // The check runs beside the load, where no one can be asked.
    if (!m_output.InPrivateFolder() && !FileReplace::MayWrite(m_outPath, IsEarlierCheck))
        m_outPath = m_output.PrivatePathFor(CheckName(m_path));
    const int fd = m_output.Open(m_outPath);
    if (fd < 0) {
        m_warning = TextCatalog::Fill(TextCatalog::Translate("The check file %s could not be written: %s"),
                                      {m_outPath, std::strerror(errno)});
        LogMessage(LogImportFilter | LogWarning, "%s", m_warning.c_str());
        return false;
    }
    // -1 means that no start mark was seen yet. Without this reset a second Convert would take its
    // first mark for a repeated one.
    m_startLine = -1;
    m_writeStart = false;
    ClearError();
    std::string out;
    for (bool more = GetLineNumber() != 0; more; more = NextLine()) {
        // A throw ends the check of this line only, so a line counts once however many rules it
        // breaks.
        try {
            CheckLine();
        } catch (const Error_t&) {
            out += "Error";
            ++m_errorLines;
        }
        // The start line is stored only after CheckLine has returned, so the first mark passes and
        // a later one finds m_startLine set and throws.
        if (m_writeStart) {
            m_startLine = GetLineNumber();
            m_writeStart = false;
            out += "%\n";
        }
    }
    const bool written = ConvertedFile::WriteAll(fd, out);
    // Kept before close, which may overwrite errno. The message below uses this value when the
    // write failed and the one from close otherwise.
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        m_warning = TextCatalog::Fill(TextCatalog::Translate("The check file %s could not be written: %s"),
                                      {m_outPath, std::strerror(written ? errno : writeErrno)});
        LogMessage(LogImportFilter | LogWarning, "%s", m_warning.c_str());
        return false;
    }
    m_notice =
        TextCatalog::Fill(TextCatalog::Translate("The program was recognised as an NCP program and loaded as G-code. "
                                                 "%s lines are marked \"Error\" in the check file %s."),
                          {std::to_string(m_errorLines), m_outPath});
    return true;
}

bool NCP_Filter::ReadWord(char& letter, double& value)
{
    SkipBlanksAndComments();
    if (AtEndOfLine())
        return false;
    letter = ReadWordLetter();
    // MOVEABS is read as the letter M, matches the rest OVEABS and comes back as G with the value
    // 1. The value is the table's; no number is read from the line for a keyword.
    for (const Keyword& k : Keywords) {
        if (k.letter == letter && MatchText(k.rest)) {
            letter = k.word;
            value = k.value;
            return true;
        }
    }
    value = ReadNumber();
    return true;
}

// One bit per letter, from bit 0 for A to bit 25 for Z, so only upper-case letters may be passed.
void NCP_Filter::MarkLetter(char letter)
{
    m_letters |= 1u << (letter - 'A');
}

bool NCP_Filter::LetterSeen(char letter) const
{
    return (m_letters & (1u << (letter - 'A'))) != 0;
}

// G17 and G18 both use group 3, so the second one on a line throws; G17 and G90 use groups 3 and
// 12 and pass together.
void NCP_Filter::MarkGroup(int group)
{
    if ((m_groups & (1u << group)) != 0)
        ThrowError(ErrorCode::MultipleGCommands);
    m_groups |= 1u << group;
}

void NCP_Filter::CheckLine()
{
    m_letters = 0;
    m_groups = 0;
    char letter = 0;
    double value = 0;
    while (ReadWord(letter, value)) {
        switch (letter) {
        case StartMark:
            if (m_startLine != -1)
                ThrowError(ErrorCode::UnexpectedCharacter);
            m_writeStart = true;
            // The rest of the line stays unread, so nothing after the start mark is checked.
            return;
        case 'N':
            // A second N on the line fails here too, because the first one marked itself.
            if (m_letters != 0)
                ThrowError(ErrorCode::LineNumberNotAllowed);
            MarkLetter('N');
            break;
        case 'G': {
            // Only the low byte counts, as a signed number: G256 checks as G0.
            const double whole = std::trunc(value);
            // The limits are tested first because converting a double that the integer cannot hold
            // is undefined. Such values count as 0.
            const int64_t wide = std::isfinite(whole) && std::fabs(whole) < 9.2e18 ? static_cast<int64_t>(whole) : 0;
            // G200 becomes -56 here, which none of the ranges below accepts.
            const int g = static_cast<int8_t>(static_cast<uint8_t>(wide & 0xFF));
            if (IsMotionG(g)) {
                if (LetterSeen('G'))
                    ThrowError(ErrorCode::MultipleGCommands);
                MarkLetter('G');
            } else if (g >= 17 && g <= 19) {
                MarkGroup(3);
            } else if (g == 90 || g == 91) {
                MarkGroup(12);
            } else {
                ThrowError(ErrorCode::UnknownGCode);
            }
            break;
        }
        case 'M':
            if (LetterSeen('M'))
                ThrowError(ErrorCode::MultipleMCommands);
            // A value that int cannot hold becomes -1, which the range test below turns into an
            // unknown M code. Fractions are dropped, so M3.7 checks as M3.
            m_mCode = std::isfinite(value) && std::fabs(value) < 2e9 ? static_cast<int>(value) : -1;
            MarkLetter('M');
            if (m_mCode < 3 || m_mCode > 9)
                ThrowError(ErrorCode::UnknownMCode);
            break;
        case 'S':
        case 'T':
            if (LetterSeen(letter))
                ThrowError(letter == 'S' ? ErrorCode::MultipleSCommands : ErrorCode::MultipleTCommands);
            MarkLetter(letter);
            break;
        // These may repeat, since their marks are not tested here, but a mark makes an N later on
        // the line fail.
        case 'D':
        case 'P':
        case 'Q':
        case 'R':
            MarkLetter(letter);
            break;
        case 'F':
        case 'A':
        case 'B':
        case 'C':
        case 'H':
        case 'I':
        case 'J':
        case 'K':
        case 'U':
        case 'W':
        case 'X':
        case 'Y':
        case 'Z':
            break;
        default:
            ThrowError(ErrorCode::UnsupportedVariable);
        }
    }
}

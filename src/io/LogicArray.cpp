/*
 * Holds the user's logic as parsed lines plus a table of net states, and moves the lines between
 * text and memory. Both readers clear the lines and pass each text line to AddTextLine, where the
 * terms are parsed with the array at hand; running hands the same array to the lines, which set
 * nets through it. Net access is bounded by the count that ReserveNet has grown, so a net has to
 * be reserved before SetNet has an effect.
 */
#include "io/LogicArray.h"

#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "parameters/ParaFile.h"

#include <algorithm>

namespace {

constexpr int kLogLogic = 134;

} // namespace

// Cuts off the comment first, so that a comma or word in it is not taken for a field. An unknown
// operation still adds an entry.
void LogicArray::AddTextLine(const std::string& textLine)
{
    LogicLine line;
    std::string text = textLine;
    const size_t semicolon = text.find(';');
    if (semicolon != std::string::npos) {
        line.m_comment = text.substr(semicolon + 1);
        text.erase(semicolon);
    }
    const std::string op = Utils::NextListField(text);
    if (op == "AND" || op == "OR") {
        line.Parse(text, op == "AND" ? LogicLine::And : LogicLine::Or, *this);
    } else if (op == "DFF") {
        line.m_operation = LogicLine::Dff;
        line.m_output.Parse(text, LogicTerm::OutputMode, *this);
        line.m_inputs[0].Parse(text, LogicTerm::InputMode, *this);
        if (!text.empty()) {
            line.m_inputs[1].Parse(text, LogicTerm::InputMode, *this);
        } else {
            line.m_inputs[1] = LogicTerm(); // constant true: a negated plain 0
            line.m_inputs[1].m_negated = true;
        }
        line.m_inputCount = 2;
    } else if (op == "DEL") {
        line.m_operation = LogicLine::Del;
        line.m_output.Parse(text, LogicTerm::OutputMode, *this);
        line.m_inputs[0].Parse(text, LogicTerm::InputMode, *this);
        line.m_inputs[1].Parse(text, LogicTerm::PlainMode, *this);
        line.m_inputCount = 2;
    }
    m_lines.push_back(std::move(line));
}

void LogicArray::ReadFromText(const std::string& text)
{
    // Lines end as in the parameter files: CR LF, LF or a lone CR.
    m_lines.clear();
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        if (end == start)
            return;
        AddTextLine(text.substr(start, end - start));
        // CR LF counts as one ending: for "AB" CR LF "C", end is 2 and the next start 4, whereas a
        // step of 1 would see the LF as an empty line and stop.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

void LogicArray::ReadFromFile(ParaFile& file)
{
    m_lines.clear();
    if (file.GetMode() != ParaFile::WholeFile) { // a section of an export
        for (std::string line = file.GetNextLine(); !line.empty(); line = file.GetNextLine())
            AddTextLine(line);
        return;
    }
    for (size_t i = 0; i < file.GetLineCount() && !file.GetLine(i).empty(); ++i)
        AddTextLine(file.GetLine(i));
}

void LogicArray::WriteToFile(ParaFile& file) const
{
    if (file.GetMode() == ParaFile::WholeFile)
        file.Clear();
    for (const LogicLine& line : m_lines)
        file.AddLine(line.GetText());
}

void LogicArray::Execute(BackEndSignals& io)
{
    LogMessage(kLogLogic, "LogicArray Execute start");
    for (LogicLine& line : m_lines)
        line.Execute(*this, io);
    LogMessage(kLogLogic, "LogicArray Execute end");
}

bool LogicArray::GetNet(int n) const
{
    return n >= 0 && n < NetCount() && m_nets[static_cast<size_t>(n)].load(std::memory_order_acquire) != 0;
}

void LogicArray::SetNet(int n, bool on)
{
    if (n >= 0 && n < NetCount())
        m_nets[static_cast<size_t>(n)].store(on ? 1 : 0, std::memory_order_release);
}

bool LogicArray::ReserveNet(int n)
{
    if (n < 0 || n > kMaxNet)
        return false;
    // The count only grows: reserving net 5 and then net 2 leaves it at 6.
    m_netCount = std::max(m_netCount, n + 1);
    return true;
}

int LogicArray::NextNetNumber(int n) const
{
    // Net 0 is passed over: with a count of 3, -1 gives 1, 1 gives 2 and 2 gives -1.
    const int next = n < 0 ? 1 : n + 1;
    return next < NetCount() ? next : -1;
}

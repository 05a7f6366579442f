/*
 * Turns the --answer texts into replies, one per prompt and in the order given. IsValid and Next
 * share ParseNumbers, so both agree on what a number list is. The texts must have passed IsValid
 * before Next sees them, which NcsimOptions::Parse takes care of.
 */
#include "NcsimAnswers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

bool NcsimAnswers::ParseNumbers(const std::string& text, std::vector<double>& values)
{
    values.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // An empty item refuses "1,,2" and a trailing comma as in "1,".
        if (item.empty())
            return false;
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(item.c_str(), &end);
        // strtod also reads "inf" and "nan", which isfinite refuses. On failure values keeps the
        // numbers read before the bad item.
        if (end == item.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
            return false;
        values.push_back(v);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

bool NcsimAnswers::IsValid(const std::string& text, std::string& error)
{
    std::vector<double> values;
    if (text == "ok" || text == "yes" || text == "no" || text == "cancel" || ParseNumbers(text, values))
        return true;
    error = "not an answer: " + text + " (ok, yes, no, cancel or numbers separated by commas)";
    return false;
}

bool NcsimAnswers::Next(const OperatorPrompt& prompt, OperatorPrompt::Reply& reply, std::string& error)
{
    if (m_next >= m_answers.size()) {
        error = "no --answer left for the prompt \"" + prompt.GetText() + "\"";
        return false;
    }
    // The answer counts as used from here on, even when it turns out not to fit.
    const std::string& text = m_answers[m_next++];
    reply = OperatorPrompt::Reply{};
    // "cancel" returns the freshly reset reply unchanged.
    if (text == "cancel")
        return true;
    if (text == "no") {
        reply.choice = OperatorPrompt::Choice::No;
        return true;
    }
    reply.choice = OperatorPrompt::Choice::Ok;
    if (text == "ok" || text == "yes") {
        // Keeping the offered values means copying them field by field, so the reply has one value
        // per field.
        for (const OperatorPrompt::Field& f : prompt.GetFields())
            reply.values.push_back(f.value);
        return true;
    }
    std::vector<double> values;
    // The result needs no test because the text was checked when the command line was read.
    ParseNumbers(text, values);
    if (prompt.GetKind() == OperatorPrompt::Kind::Message) {
        if (values.size() != 1) {
            error = "one number answers a confirmation: " + text;
            return false;
        }
        reply.choice = values[0] != 0.0 ? OperatorPrompt::Choice::Ok : OperatorPrompt::Choice::No;
        return true;
    }
    if (static_cast<int>(values.size()) != prompt.FieldCount()) {
        error = "the prompt \"" + prompt.GetText() + "\" has " + std::to_string(prompt.FieldCount()) +
                " fields, the answer " + text + " gives " + std::to_string(values.size());
        return false;
    }
    for (int i = 0; i < prompt.FieldCount(); ++i) {
        // The count is compared first, so values[i] exists for each field. For two fields "1.5,2"
        // is accepted only if field 1 takes 1.5 and field 2 takes 2.
        if (!prompt.Accepts(i, values[i])) {
            error = "the answer " + text + " does not fit field " + std::to_string(i + 1) + " of the prompt \"" +
                    prompt.GetText() + "\"";
            return false;
        }
    }
    reply.values = values;
    return true;
}

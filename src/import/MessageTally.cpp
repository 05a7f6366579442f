/*
 * Counts repeated messages and joins them into one text: reporting A, B, A gives a line for A with
 * its count of 2, then one for B.
 */
#include "import/MessageTally.h"

#include "interpreter/TextCatalog.h"

void MessageTally::Report(const std::string& text)
{
    for (auto& [known, count] : m_messages)
        if (known == text) {
            ++count;
            return;
        }
    m_messages.emplace_back(text, 1);
}

std::string MessageTally::Summary() const
{
    std::string out;
    for (const auto& [text, count] : m_messages) {
        if (!out.empty())
            out += '\n';
        out += text;
        if (count > 1)
            out += TextCatalog::Fill(TextCatalog::Translate(" (%s times)"), {std::to_string(count)});
    }
    return out;
}

/*
 * Builds the request as one text: a heading, a labelled line for each sender value, the internal
 * info and last the user's description. Only the labels are translated; the values and the
 * description go in unchanged.
 */
#include "mainwindow/SupportRequestText.h"

#include "foundation/TextMark.h"

std::string SupportRequestText::Compose(const Sender& sender, const std::string& description,
                                        const Translate& translate)
{
    // Without a translate function the English label itself is used.
    const auto t = [&translate](const char* english) { return translate ? translate(english) : std::string(english); };
    // The line breaks are part of the labels, so a translation has to keep them for the layout to
    // hold.
    std::string text = t(TextMark("\n\nUser needs support: \n"));
    text += t(TextMark("\nUsername......: ")) + sender.userName;
    text += t(TextMark("\nAddress.......: ")) + sender.address;
    text += t(TextMark("\nEmail.........: ")) + sender.email;
    text += t(TextMark("\nInfo..........: ")) + sender.info;
    text += t(TextMark("\nModule address: ")) + sender.moduleAddress;
    text += t(TextMark("\nModule........: ")) + sender.moduleName;
    text += "\n\n";
    text += t(TextMark("Internal info:"));
    text += t(TextMark("\nBrandnames.....:")) + sender.brandNames;
    text += "\n\n";
    text += t(TextMark("The user describes the problem as following:\n\n")) + description;
    return text;
}

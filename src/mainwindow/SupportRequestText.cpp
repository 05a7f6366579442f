#include "mainwindow/SupportRequestText.h"

std::string SupportRequestText::Compose(const Sender& sender, const std::string& description,
                                        const Translate& translate)
{
    const auto t = [&translate](const char* english) { return translate ? translate(english) : std::string(english); };
    std::string text = t("\n\nUser needs support: \n");
    text += t("\nUsername......: ") + sender.userName;
    text += t("\nAddress.......: ") + sender.address;
    text += t("\nEmail.........: ") + sender.email;
    text += t("\nInfo..........: ") + sender.info;
    text += t("\nModule address: ") + sender.moduleAddress;
    text += t("\nModule........: ") + sender.moduleName;
    text += "\n\n";
    text += t("Internal info:");
    text += t("\nBrandnames.....:") + sender.brandNames;
    text += "\n\n";
    text += t("The user describes the problem as following:\n\n") + description;
    return text;
}

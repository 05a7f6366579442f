/*
 * Checks the text that Compose builds from a sender and a typed description, once with no
 * translator and once with one that knows a single label.
 */
#include "mainwindow/SupportRequestText.h"

#include <gtest/gtest.h>

TEST(SupportRequestText, LabelsInOrderAndTheDescriptionLastAndUnchanged)
{
    SupportRequestText::Sender sender;
    sender.userName = "Operator";
    sender.moduleAddress = "192.168.0.10";
    sender.moduleName = "CPU5A";
    // A real line break, printf specifiers and a literal backslash-n would each come out altered
    // if the description were used as a format string or unescaped.
    const std::string typed = "Spindle stops\nafter 5 min: %s %d \\n";
    const std::string text = SupportRequestText::Compose(sender, typed, nullptr);
    // Fields left unset in the sender still get their label, followed by nothing.
    const std::string expected = "\n\nUser needs support: \n"
                                 "\nUsername......: Operator"
                                 "\nAddress.......: "
                                 "\nEmail.........: "
                                 "\nInfo..........: "
                                 "\nModule address: 192.168.0.10"
                                 "\nModule........: CPU5A"
                                 "\n\n"
                                 "Internal info:"
                                 "\nBrandnames.....:"
                                 "\n\n"
                                 "The user describes the problem as following:\n\n" +
                                 typed;
    EXPECT_EQ(text, expected);
}

TEST(SupportRequestText, LabelsGoThroughTheCatalogButValuesDoNot)
{
    SupportRequestText::Sender sender;
    sender.userName = "Username......: ";
    // Matches the label with its leading line break; other strings come back as given.
    const std::string text = SupportRequestText::Compose(sender, "x", [](const char* english) {
        return std::string(english) == "\nUsername......: " ? std::string("\nBenutzer......: ") : english;
    });
    EXPECT_NE(text.find("\nBenutzer......: Username......: "), std::string::npos);
}

#pragma once

#include "import/ConvertedFile.h"
#include "import/ImportFilter.h"
#include "interpreter/FileParser.h"

#include <cstdint>
#include <string>
#include <string_view>

class TextControl;

// Recognises NCP programs (keyword lines such as MOVEABS, FASTABS, VEL with
// the identification line) and checks them line by line against the G-code
// rules. The program that runs is the one already loaded; the check file holds
// "%" for the start mark and "Error" for every line that broke a rule.
class NCP_Filter : public ImportFilter, public FileParser {
public:
    static constexpr const char* Identification = "IMF_PBL_V1.0";

    explicit NCP_Filter(const std::string& path, std::string tempBase = std::string());

    // Reads the file to find the identification: 100 for an NCP program, else 0.
    int Detect() override;
    // The same on the program as the loader already holds it: no second read.
    int Detect(std::string_view loadedText);
    int Detect(const TextControl& loadedText);
    bool Convert(void* parent) override;
    std::string GetOutputFileName() const override { return m_outPath; }

    double ReadVariable() override { return 0.0; }

    // The next word of the line; false at its end. The start mark comes as '%'.
    bool ReadWord(char& letter, double& value);
    // Throws Error_t at the first rule the current line breaks.
    void CheckLine();

    // Lines marked "Error" by the last check.
    int ErrorLines() const { return m_errorLines; }
    // What the operator is told after a check; empty when there was none.
    const std::string& Notice() const { return m_notice; }

private:
    int Detected();
    void MarkLetter(char letter);
    bool LetterSeen(char letter) const;
    void MarkGroup(int group);

    ConvertedFile m_output;
    std::string m_outPath;
    bool m_detected = false;
    int m_startLine = -1;
    uint32_t m_letters = 0;
    uint32_t m_groups = 0;
    bool m_writeStart = false;
    int m_mCode = 0;
    int m_errorLines = 0;
    std::string m_notice;
};

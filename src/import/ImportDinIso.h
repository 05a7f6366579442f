#pragma once

#include "import/ConstruCamOptions.h"
#include "import/ConvertedFile.h"
#include "import/ImportFilter.h"

#include <functional>
#include <string>

// Converts programs of ConstruCAM-3D's post processors for this controller: F in
// mm/s becomes mm/min or a constant, S may become a constant. The copy is
// written next to the program under its whole name with ".nc" added, or into
// a private folder when the program's folder is not writable or the operator
// keeps a file of that name.
class ImportDinIso : public ImportFilter {
public:
    // Asks the operator; false when cancelled. options come filled with the defaults.
    using AskOptions = std::function<bool(void* parent, ConstruCamOptions& options)>;

    ImportDinIso(const std::string& path, AskOptions ask, ConstruCamOptions defaults = {},
                 std::string tempBase = std::string());
    ~ImportDinIso() override;

    // Lines done and the program's line count; may throw to stop the conversion.
    using Progress = std::function<void(long done, long total)>;

    // The copy goes into the private folder even where the program's folder
    // would take it (a watched folder would take the copy for a new program).
    // Before Detect.
    void KeepCopyOutOfTheProgramsFolder() { m_copyAway = true; }

    int Detect() override;
    // Ask, then WriteConverted when a copy is to be written.
    bool Convert(void* parent) override;
    // The operator's choice (the GUI thread): true when a converted copy is to
    // be written, false when the program is read as it stands.
    bool Ask(void* parent);
    // Writes the converted copy; any thread. false (with Warning()) when it
    // could not be written, and GetOutputFileName() is the program again.
    bool WriteConverted(const Progress& progress = {});
    std::string GetOutputFileName() const override { return m_outPath; }
    bool IsConstruCam() const { return m_isConstruCam; }
    // The options as the operator confirmed them (the defaults before).
    const ConstruCamOptions& Options() const { return m_options; }

    // Removes the number after the first `letter` outside comments; returns
    // the position just after the letter, or -1. value gets the number (0 if none).
    static int FindWordValue(std::string& line, char letter, double& value);
    static void ReplaceWordValue(std::string& line, int position, double value);
    // The rewritten line; false when it cannot be rewritten.
    bool ConvertLine(std::string& line) const;

    static constexpr std::size_t MaxLineLength = 65535;

private:
    void FallBack(const std::string& reason);
    std::string CopyName() const;

    AskOptions m_ask;
    ConstruCamOptions m_options;
    ConvertedFile m_output;
    std::string m_outPath;
    bool m_isConstruCam = false;
    bool m_processF = false;
    bool m_opened = false; // this conversion opened the copy
    bool m_copyAway = false;
};

#pragma once

#include "import/HPGL_Parser.h"
#include "import/Importer.h"
#include "postprocessor/NcTravelCheck.h"

#include <optional>

#include <string>

class HpglImportUi;

// The plot importer as the drawing import sees it: claims a file when it
// reads as HPGL, then writes the program beside it (or where the operator
// chooses, when its folder takes no new file) once the operator's settings
// are in. The settings dialog plugs in between CheckFile and Convert.
class HpglImportEntry : public Importer {
public:
    // ui may be null where only CheckFile and Convert are used.
    explicit HpglImportEntry(std::string path, HpglImportUi* ui = nullptr, bool arcCentreAbsolute = false)
        : m_fileName(std::move(path)), m_ui(ui), m_arcCentreAbsolute(arcCentreAbsolute)
    {}

    // 100 when more than 2 elements come per 100 bytes, else 0 (also when
    // the progress stopped the reading).
    int CheckFile() override;
    // Told how far the reading in CheckFile is; false stops it.
    void SetProgress(HPGL_Parser::Progress progress) { m_progress = std::move(progress); }
    // Shows the settings dialog, then writes the program; false when
    // cancelled, not claimed or not written.
    bool Import(void* parent) override;
    const std::string& LastError() const override { return m_error; }
    // Writes the program with these settings (pens as the dialog left them);
    // false without a successful CheckFile or when writing fails. report is
    // told how far the writing is and can stop it.
    bool Convert(const HpglSettings& settings, bool arcCentreAbsolute, std::string& error, const Report& report = {});
    // Abandons the import, as a cancelled dialog does.
    void Cancel() { m_matched = false; }
    // The written program after Convert, the plot before.
    std::string GetOutputFileName() const override { return m_fileName; }
    HPGL_Parser& Parser() { return m_parser; }
    // The machine's Z travel the program must stay in (none: not checked).
    void SetZTravel(std::optional<ZTravel> travel) { m_zTravel = travel; }

private:
    HPGL_Parser m_parser;
    std::string m_fileName;
    HpglImportUi* m_ui;
    // Where the program goes; empty: beside the plot.
    std::string m_programPath;
    bool m_arcCentreAbsolute;
    bool m_matched = false;
    std::string m_error;
    std::optional<ZTravel> m_zTravel;
    HPGL_Parser::Progress m_progress;
};

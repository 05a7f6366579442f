#pragma once

#include "import/DispenserSettings.h"
#include "import/GERBER_Parser.h"
#include "import/Importer.h"
#include "import/MessageTally.h"

#include <string>

class GerberImportUi;

// The paste-layer importer as the drawing import sees it: claims a Gerber
// file, reads its pads, asks for the dispenser settings and writes the
// program beside the file with ".nc" appended, or where the operator chooses
// when that folder takes no new file.
class GerberImportEntry : public Importer {
public:
    // ui may be null where only CheckFile and Convert are used.
    explicit GerberImportEntry(std::string path, GerberImportUi* ui = nullptr) : m_fileName(std::move(path)), m_ui(ui)
    {}

    // 100 when a parameter block near the file's start sets the coordinate
    // format (FS) or the unit (MO), else 0.
    int CheckFile() override;
    // Reads the file, shows its messages once, runs the settings dialog and
    // writes the program; false when cancelled or nothing was written.
    bool Import(void* parent) override;
    // Reads the file (once) and writes the program with these settings;
    // false with the reason in LastError() and the messages in Messages().
    // report is told how far the writing is and can stop it.
    bool Convert(const DispenserSettings& settings, const Report& report = {});
    // Told how far the reading of the pads is; false stops it.
    void SetProgress(GERBER_Parser::Progress progress) { m_progress = std::move(progress); }
    // Reads the pads of a claimed file.
    void ReadAhead() override
    {
        if (m_matched)
            Read();
    }
    std::string GetOutputFileName() const override { return m_fileName; }
    const std::string& LastError() const override { return m_error; }
    const MessageTally& Messages() const { return m_messages; }
    const GERBER_Parser& Parser() const { return m_parser; }

private:
    bool Read();
    // Why a read layer makes no program: no pad to dispense (with what was
    // left out of it); empty when there are pads.
    std::string NothingToDispense() const;

    std::string m_fileName;
    GerberImportUi* m_ui;
    // Where the program goes; empty: beside the file.
    std::string m_programPath;
    MessageTally m_messages;
    GERBER_Parser m_parser{m_messages};
    bool m_matched = false;
    int m_read = -1; // -1 not yet, 0 failed, 1 read
    GERBER_Parser::Progress m_progress;
    std::string m_error;
};

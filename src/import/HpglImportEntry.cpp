#include "import/HpglImportEntry.h"

#include "import/HpglConfig.h"
#include "import/HpglImportUi.h"
#include "import/HpglWriter.h"

int HpglImportEntry::CheckFile()
{
    m_matched = m_parser.ReadFile(m_fileName, m_progress) && m_parser.ContentRatio() > 2;
    return m_matched ? 100 : 0;
}

bool HpglImportEntry::Convert(const HpglSettings& settings, bool arcCentreAbsolute, std::string& error)
{
    if (!m_matched) {
        error = "not a plot file";
        return false;
    }
    m_parser.m_settings = settings;
    HpglWriter::Options options;
    options.arcCentreAbsolute = arcCentreAbsolute;
    options.zTravel = m_zTravel;
    if (!HpglWriter(m_parser, options).WriteNcFile(m_fileName, error))
        return false;
    m_fileName = HpglWriter::OutputPath(m_fileName);
    return true;
}

bool HpglImportEntry::Import(void* parent)
{
    if (!m_matched || m_ui == nullptr)
        return false;
    HpglSettings settings = HpglConfig::Defaults();
    if (!m_ui->RunSettings(parent, m_parser, settings)) {
        m_matched = false;
        return false;
    }
    return Convert(settings, m_arcCentreAbsolute, m_error);
}

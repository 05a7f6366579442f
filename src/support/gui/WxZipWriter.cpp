/*
 * Wraps a file descriptor in a C stream, a wx file stream and a zip stream on top. Entries are
 * added one at a time, and Finish writes the zip's directory and closes the file.
 */
#include "support/gui/WxZipWriter.h"

#include <cstdio>
#include <unistd.h>

#include <wx/datetime.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace {

FILE* StreamOf(int fd)
{
    // The descriptor is owned from here on, so it is closed even when fdopen fails.
    FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (file == nullptr && fd >= 0)
        ::close(fd);
    return file;
}

} // namespace

WxZipWriter::WxZipWriter(int fd)
{
    if (FILE* file = StreamOf(fd))
        m_file = std::make_unique<wxFFileOutputStream>(file);
    if (m_file && m_file->IsOk())
        m_zip = std::make_unique<wxZipOutputStream>(*m_file, -1, wxConvUTF8);
}

WxZipWriter::~WxZipWriter()
{
    if (m_zip)
        m_zip->Close();
}

bool WxZipWriter::IsOk() const
{
    return m_zip && m_zip->IsOk();
}

bool WxZipWriter::AddEntry(const std::string& name, const std::string& bytes)
{
    if (!IsOk())
        return false;
    if (!m_zip->PutNextEntry(wxString::FromUTF8(name), wxDateTime::Now()))
        return false;
    m_zip->Write(bytes.data(), bytes.size());
    const bool ok = m_zip->LastWrite() == bytes.size();
    // CloseEntry comes first in the expression so that it runs after a short write too.
    return m_zip->CloseEntry() && ok;
}

bool WxZipWriter::Finish()
{
    if (!IsOk())
        return false;
    const bool ok = m_zip->Close();
    // With the zip stream gone, IsOk is false: later AddEntry and Finish calls fail, and the
    // destructor does not close it again.
    m_zip.reset();
    return m_file->Close() && ok;
}

#pragma once

#include "support/ZipWriter.h"

#include <memory>
#include <string>

class wxFFileOutputStream;
class wxZipOutputStream;

// The zip writer on the toolkit's zip stream: default compression, UTF-8 names, the time of adding as date.
class WxZipWriter : public ZipWriter {
public:
    // Takes the descriptor of a file open for writing; closed with the writer.
    explicit WxZipWriter(int fd);
    ~WxZipWriter() override;
    bool IsOk() const;

    bool AddEntry(const std::string& name, const std::string& bytes) override;
    bool Finish() override;

private:
    std::unique_ptr<wxFFileOutputStream> m_file;
    std::unique_ptr<wxZipOutputStream> m_zip;
};

#pragma once

#include <string>

// Writes one zip archive entry by entry; the GUI layer implements it on the toolkit's zip stream.
class ZipWriter {
public:
    virtual ~ZipWriter() = default;
    virtual bool AddEntry(const std::string& name, const std::string& bytes) = 0;
    // Completes the archive; false when anything could not be written.
    virtual bool Finish() = 0;
};

#pragma once

class ParaFile;

// The owner of one configuration group of a parameter archive: it writes the
// group's lines into an archive and takes an imported section body into the
// live objects and their table file.
class ArchiveSection {
public:
    virtual ~ArchiveSection() = default;
    // Appends the group's lines; the section header is already written.
    // `withModules`: module addresses are included.
    virtual void Export(ParaFile& archive, bool withModules) = 0;
    // `body` holds only the section's lines. False when the table file could
    // not be written.
    [[nodiscard]] virtual bool Import(ParaFile& body, bool withModules) = 0;
};

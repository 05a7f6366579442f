#pragma once

#include <string>
#include <vector>

class ParaFile;

// A macro or icon file carried in a "Macros" or "Icons" archive section.
//
// Archives come from outside, so reading one never writes outside its target
// folder: the file name must be a bare name of the section's kind, a target
// that is a symbolic link is refused, and the content goes to a hidden
// temporary file in the folder that is renamed only once complete.
class CarriedFile {
public:
    enum class Kind { Macro, Icon };

    // One section per "*.txt" file of `folder`, in name order. False when a
    // file has a line beginning with '[' (it would end the section when read
    // back); `error` then names the file.
    static bool ExportMacros(const std::string& folder, ParaFile& archive, std::string& error);
    // One section per "*.png" file, then per "*.jpg" file, 32 bytes a line in
    // upper-case hexadecimal.
    static void ExportIcons(const std::string& folder, ParaFile& archive);

    // The number of body lines of each section, in the order NextSection
    // meets them.
    static std::vector<std::size_t> SectionBodies(const ParaFile& archive);
    // Reads the body of the current section (the archive positioned right
    // after its header, the body bodyLines long).
    static CarriedFile Read(Kind kind, ParaFile& archive, std::size_t bodyLines);

    static bool IsSafeName(Kind kind, const std::string& name);
    // Deletes the regular, visible files of the kind's extensions in
    // `folder`; subfolders and links stay.
    static void ClearFolder(Kind kind, const std::string& folder);

    CarriedFile(CarriedFile&& other) noexcept;
    CarriedFile& operator=(CarriedFile&& other) noexcept;
    CarriedFile(const CarriedFile&) = delete;
    CarriedFile& operator=(const CarriedFile&) = delete;
    ~CarriedFile(); // removes a staged file that was not committed

    Kind GetKind() const { return m_kind; }
    bool ClearsFolder() const { return m_clear; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetContent() const { return m_content; }
    // A name and a size or line count were read: the target is replaced
    // (or only deleted when the size is 0 or less).
    bool HasTarget() const { return m_action != Action::None; }

    // Checks the name and the target and writes the content to a temporary
    // file in `folder`. False (and nothing written) when the section has to be
    // skipped or the file could not be written; `why` says which, and
    // Unwritten() names the target in the second case.
    [[nodiscard]] bool Stage(const std::string& folder, std::string& why);
    // Clears the folder when asked, then puts the staged file in place (or
    // deletes the target). False when the target was left as it was: it has
    // become a link, or (named by Unwritten()) it could not be replaced or
    // deleted.
    [[nodiscard]] bool Commit();
    // The target a failed Stage or Commit could not write; "" when none.
    const std::string& Unwritten() const { return m_unwritten; }

private:
    enum class Action { None, Delete, Write };
    explicit CarriedFile(Kind kind) : m_kind(kind) {}
    void Discard();

    Kind m_kind;
    bool m_clear = false;
    Action m_action = Action::None;
    std::string m_name;
    std::string m_content;
    std::string m_refused; // why the section is refused, empty when it is not
    std::string m_folder;
    std::string m_staged; // temporary file, empty when none
    std::string m_unwritten;
};

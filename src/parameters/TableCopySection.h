#pragma once

#include "parameters/ArchiveSection.h"

#include <functional>
#include <optional>
#include <string_view>

// A group whose owner keeps its whole table file as lines: exported and
// imported line for line. Stands in for owners that read their files
// themselves; the owner's reload, when set, makes an import take effect at
// once instead of at the next start.
class TableCopySection : public ArchiveSection {
public:
    // `isModuleKey`, when given, names the keys that travel only with the
    // module addresses; without them an import keeps the table's own.
    explicit TableCopySection(ParaFile& table, std::function<bool(std::string_view key)> isModuleKey = {})
        : m_table(table), m_isModuleKey(std::move(isModuleKey))
    {}
    void Export(ParaFile& archive, bool withModules) override;
    bool Import(ParaFile& body, bool withModules) override;
    // Runs after every import, with the table's new lines in memory.
    void SetReload(std::function<void()> reload) { m_reload = std::move(reload); }
    // An owner that reads the section itself and writes its own table: its
    // answer is the import's result; none leaves the section to the copy.
    using Take = std::function<std::optional<bool>(ParaFile& body)>;
    void SetTake(Take take) { m_take = std::move(take); }

private:
    bool Kept(std::string_view line, bool withModules) const;

    ParaFile& m_table;
    std::function<bool(std::string_view key)> m_isModuleKey;
    std::function<void()> m_reload;
    Take m_take;
};

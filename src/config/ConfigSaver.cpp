/*
 * Turns the edited configuration into stored files and published records, or leaves both as they
 * were. Save works on copies of the general and axis records, validates them and gives up if the
 * validation altered a checked value on a used axis. Both tables are then rebuilt in memory,
 * staged and committed under the locks of both files, with their earlier lines kept for a
 * rollback. Publication, the typed variables and the update of the model follow only after the
 * commit succeeded.
 */
#include "config/ConfigSaver.h"

#include "config/ConfigModel.h"
#include "foundation/TextMark.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"
#include "parameters/StagedFiles.h"

#include <mutex>

namespace {

// A file's lines, to put back when the save fails.
class LinesBackup {
public:
    explicit LinesBackup(const ParaFile& file)
    {
        for (std::size_t i = 0; i < file.GetLineCount(); ++i)
            m_lines.emplace_back(file.GetLine(i), file.GetLineEnd(i));
    }
    void Restore(ParaFile& file) const
    {
        file.Clear();
        for (const auto& [line, end] : m_lines)
            file.AddLine(line, end);
    }

private:
    std::vector<std::pair<std::string, ParaFile::LineEnd>> m_lines;
};

struct AxisValue {
    const char* key;
    double AxisParams::*field;
};

// The values the validation may change, each after those it derives from.
const AxisValue kCheckedValues[] = {
    {"Resolution", &AxisParams::Resolution},     {"MaxVelocity", &AxisParams::MaxVelocity},
    {"RefVelocity", &AxisParams::RefVelocity},   {"WorkAcceler", &AxisParams::WorkAcceler},
    {"StopAcceler", &AxisParams::StopAcceler},   {"MaxPosition", &AxisParams::MaxPosition},
    {"HomePosition", &AxisParams::HomePosition},
};

// The comparison is exact, so even a tiny correction counts as a conflict. A work acceleration
// typed as 50 and validated to 100 gives the channel, "WorkAcceler", 50 and 100. Unused channels
// are skipped and cannot block a save.
std::vector<AxisConflict> Conflicts(const AxisParameters& typed, const AxisParameters& saved,
                                    const AxisMapping& mapping)
{
    std::vector<AxisConflict> conflicts;
    for (int c = 0; c < AxisParameters::NumChannels; ++c) {
        if (!mapping.IsChannelUsed(c))
            continue;
        for (const AxisValue& v : kCheckedValues) {
            const double before = typed.Axis[c].*v.field;
            const double after = saved.Axis[c].*v.field;
            if (before != after)
                conflicts.push_back({c, v.key, before, after});
        }
    }
    return conflicts;
}

} // namespace

ConfigSaver::ConfigSaver(SettingsStore& store, ParaFile& parameterFile, ParaFile& mappingFile,
                         MappingWriter writeMapping, VariableWriter writeVariables)
    : m_store(store), m_parameterFile(parameterFile), m_mappingFile(mappingFile),
      m_writeMapping(std::move(writeMapping)), m_writeVariables(std::move(writeVariables))
{}

ConfigSaver::Result ConfigSaver::Save(ConfigModel& model)
{
    Result result;
    GeneralSettings general = model.General();
    if (!model.Keepout().Store(general)) {
        result.reason = TextMark("Keepout area minimum must be less than maximum values.");
        return result;
    }
    general.Validate();
    AxisParameters axes;
    axes.CopyValuesFrom(model.Axes());
    axes.Validate(general.MachineType);
    const AxisMapping& mapping = model.Mapping();
    result.conflicts = Conflicts(model.Axes(), axes, mapping);
    if (!result.conflicts.empty()) {
        result.reason = TextMark("An axis value lies outside what may be stored.");
        return result;
    }

    {
        // scoped_lock takes both locks with deadlock avoidance. They stay held until the files are
        // written or rolled back, so nobody who honours them sees a half-built table.
        std::scoped_lock guard(m_mappingFile.Guard(), m_parameterFile.Guard());
        const LinesBackup mappingLines(m_mappingFile);
        const LinesBackup parameterLines(m_parameterFile);
        // Taken before Clear, these texts are what `changed` is measured against.
        const std::string mappingBefore = m_mappingFile.Serialize();
        const std::string parameterBefore = m_parameterFile.Serialize();
        m_mappingFile.Clear();
        if (m_writeMapping) {
            result.mappingFromFile = !m_writeMapping(m_mappingFile, general);
        } else {
            mappingLines.Restore(m_mappingFile);
            result.mappingFromFile = true;
        }
        mapping.WriteToFile(m_parameterFile);
        axes.Save(m_parameterFile);
        axes.Validate(general.MachineType); // Save validates against the kind still published
        general.Save(m_parameterFile, true);

        StagedFiles files;
        const std::string mappingText = m_mappingFile.Serialize();
        const std::string parameterText = m_parameterFile.Serialize();
        result.changed = mappingText != mappingBefore || parameterText != parameterBefore;
        // Both texts are staged before Commit; a failed first stage short-circuits and never
        // reaches the second or the commit.
        if (!files.Stage(m_mappingFile.GetName(), mappingText) ||
            !files.Stage(m_parameterFile.GetName(), parameterText) || !files.Commit()) {
            mappingLines.Restore(m_mappingFile);
            parameterLines.Restore(m_parameterFile);
            result.file = files.FailedFile();
            result.reason = files.Error();
            return result;
        }
        m_mappingFile.MarkWritten();
        m_parameterFile.MarkWritten();
    }
    // The file locks are released by now. The records published are the validated copies, not the
    // model's.
    m_store.PublishSettings(general, axes, mapping);
    if (!model.Variables().Changes().empty())
        result.changed = true;
    if (m_writeVariables)
        m_writeVariables(model.Variables().Changes());
    // The model takes over the validated values and counts as unmodified, so a further save starts
    // from what was stored.
    model.General() = general;
    model.Axes().CopyValuesFrom(axes);
    model.SetModified(false);
    result.saved = true;
    return result;
}

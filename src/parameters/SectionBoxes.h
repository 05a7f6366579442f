#pragma once

#include <array>
#include <string>

// The section check boxes of the parameter file dialog, without controls:
// which are enabled and ticked, the three states of "select all", and what
// an archive offers for import.
class ParaFile;

class SectionBoxes {
public:
    static constexpr int NumBoxes = 13;
    enum class AllState { Unchecked, Checked, Undetermined };

    SectionBoxes(); // every box enabled and ticked but "Pitch compensation"

    // The flags a box stands for; the "Macros" box carries macros and icons.
    static int BoxFlags(int box);
    static const char* BoxLabel(int box);
    // The label of the box that holds the section (a ParameterSections flag);
    // null when no box does.
    static const char* LabelOfSection(int sectionFlag);

    // Every box enabled and ticked exactly when one of its flags is in mask.
    void SetSectionBoxes(int mask);
    void SetTicked(int box, bool ticked) { m_ticked[static_cast<std::size_t>(box)] = ticked; }
    bool IsTicked(int box) const { return m_ticked[static_cast<std::size_t>(box)]; }
    bool IsEnabled(int box) const { return m_enabled[static_cast<std::size_t>(box)]; }

    int GetSelectedSections() const;
    int CountChecked() const;
    AllState GetAllState() const;
    // "select all": with none ticked every enabled box is ticked, else every
    // enabled box is unticked; disabled boxes keep their state.
    void ToggleAll();

    // The OR of the flags of the sections an archive holds; 0 when it cannot
    // be read.
    // A module list in "ioMapping" adds the module-address flag. An archive
    // larger than a settings file may be is not read; tooLarge, when given,
    // then says its size.
    static int SectionsInFile(const std::string& path, std::string* tooLarge = nullptr);
    // A desktop-icon name: blanks become underscores.
    static std::string IconName(std::string name);

private:
    // Whether the section being read lists at least one module.
    static bool HasModuleEntries(ParaFile& section);

    std::array<bool, NumBoxes> m_ticked{};
    std::array<bool, NumBoxes> m_enabled{};
};

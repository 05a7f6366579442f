#pragma once

#include "parameters/ArchiveSection.h"

class Parameters;

// "UserVariables": the stored variables #100 to #999 of a variable view.
class UserVariablesSection : public ArchiveSection {
public:
    explicit UserVariablesSection(Parameters& variables) : m_variables(variables) {}
    void Export(ParaFile& archive, bool withModules) override;
    bool Import(ParaFile& body, bool withModules) override;

private:
    Parameters& m_variables;
};

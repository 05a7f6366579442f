/*
 * Passes the variables through to an archive; an import also writes them to VariableTableFile and
 * succeeds only if that is left unmodified.
 */
#include "parameters/UserVariablesSection.h"

#include "parameters/Parameters.h"

void UserVariablesSection::Export(ParaFile& archive, bool /*withModules*/)
{
    m_variables.PutLoadedVariables(archive);
}

bool UserVariablesSection::Import(ParaFile& body, bool /*withModules*/)
{
    m_variables.LoadVariables(body);
    m_variables.PutLoadedVariables(VariableTableFile);
    return !VariableTableFile.IsModified();
}

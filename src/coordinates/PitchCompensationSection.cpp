/*
 * Moves the pitch tables of all slots between an archive and their own file, with the in-memory
 * tables of SpindleMapping as the go-between.
 */
#include "coordinates/PitchCompensationSection.h"

#include "coordinates/SpindleMapping.h"
#include "parameters/ParaFile.h"

#include <mutex>

void PitchCompensationSection::Export(ParaFile& archive, bool /*withModules*/)
{
    SpindleMapping::WriteAll(archive);
}

bool PitchCompensationSection::Import(ParaFile& body, bool /*withModules*/)
{
    SpindleMapping::ReadAll(body);
    // The lock spans both the rewrite and the save, so no other holder of Guard meets a
    // half-replaced table.
    std::lock_guard<std::mutex> lock(m_table.Guard());
    SpindleMapping::WriteAll(m_table);
    return m_table.Write();
}

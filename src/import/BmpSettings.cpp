/*
 * Copies the picture-import settings between BmpSettings and the parameter file. Tables pair a key
 * with a pointer to its member, and Load and Save walk the same tables, so that one new row is
 * both read and written. The bidirectional flag stands outside the tables and has its own line in
 * both methods.
 */
#include "import/BmpSettings.h"

#include "import/SettingKey.h"

#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

namespace {

using DoubleKey = SettingKey<BmpSettings, double>;
using BoolKey = SettingKey<BmpSettings, bool>;
using IntKey = SettingKey<BmpSettings, int>;

const DoubleKey Size[] = {{"BMP_workpieceX", &BmpSettings::workpieceX}, {"BMP_workpieceY", &BmpSettings::workpieceY}};
const BoolKey Flags[] = {{"BMP_keepAspect", &BmpSettings::keepAspect},
                         {"BMP_useOriginalSize", &BmpSettings::useOriginalSize}};
const DoubleKey Values[] = {
    {"BMP_pwrWhite", &BmpSettings::pwrWhite},   {"BMP_pwrBlack", &BmpSettings::pwrBlack},
    {"BMP_pwrSkip", &BmpSettings::pwrSkip},     {"BMP_noiseReduction", &BmpSettings::noiseReduction},
    {"BMP_lineDist", &BmpSettings::lineDist},   {"BMP_workFeed", &BmpSettings::workFeed},
    {"BMP_calibOffs", &BmpSettings::calibOffs}, {"BMP_gamma", &BmpSettings::gamma}};
const IntKey Choices[] = {{"BMP_origin", &BmpSettings::origin}, {"BMP_scanDir", &BmpSettings::scanDir}};
const char* const BidirectionalKey = "BMP_bidirectional";

// Flags are kept as integers, and any number but 0 reads as true. When GetInt reports failure,
// value is left alone, so that the default or earlier setting survives.
bool GetBool(ParaFile& file, const char* key, bool& value)
{
    int32_t v = 0;
    if (!Parameters::GetInt(file, key, v))
        return false;
    value = v != 0;
    return true;
}

} // namespace

void BmpSettings::Load(ParaFile& file)
{
    for (const auto& k : Size)
        Parameters::GetDouble(file, k.key, this->*k.value);
    for (const auto& k : Flags)
        GetBool(file, k.key, this->*k.value);
    for (const auto& k : Values)
        Parameters::GetDouble(file, k.key, this->*k.value);
    for (const auto& k : Choices)
        Parameters::GetInt(file, k.key, this->*k.value);
    GetBool(file, BidirectionalKey, bidirectional);
}

bool BmpSettings::Save(ParaFile& file) const
{
    for (const auto& k : Size)
        Parameters::SetDouble(file, k.key, this->*k.value);
    for (const auto& k : Flags)
        Parameters::SetInt(file, k.key, this->*k.value ? 1 : 0);
    for (const auto& k : Values)
        Parameters::SetDouble(file, k.key, this->*k.value);
    for (const auto& k : Choices)
        Parameters::SetInt(file, k.key, this->*k.value);
    Parameters::SetInt(file, BidirectionalKey, bidirectional ? 1 : 0);
    // The keys are set first and written together here; the result is that of this write alone.
    return file.Write();
}

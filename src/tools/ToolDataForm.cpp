/*
 * Holds the rules behind a tool dialog: what each field shows, which range it accepts and how the
 * automatic name is built. The constructor copies the tool, Shown and Values read that copy, and
 * the live updates change it so that DescribeTool names the tool as it stands. ReadBack starts
 * from the same copy and lays the dialog's entries over it, so type and colour come from the copy.
 * Number fields go by index, and FieldOf must keep the same order as ToolListRow::FieldValue,
 * since reading uses one and writing the other.
 */
#include "tools/ToolDataForm.h"

#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "tools/FixedText.h"
#include "tools/ToolFieldTexts.h"
#include "tools/ToolListRow.h"

#include <algorithm>

namespace {

// Points into t, so the result is valid only as long as t is; an index outside 0 to 9 gives null.
double* FieldOf(ToolRecord& t, int field)
{
    double* const fields[ToolDataForm::NumFields] = {&t.dia1,     &t.dia2,     &t.len1,   &t.len2,    &t.defaultS,
                                                     &t.defaultF, &t.pressure, &t.maxRpm, &t.maxLife, &t.useTime};
    return field >= 0 && field < ToolDataForm::NumFields ? fields[field] : nullptr;
}

// There is no bounds check: i must be 0 to 6, which the loops over NumCuttingParams ensure.
double* CuttingOf(ToolRecord& t, int i)
{
    double* const params[ToolDataForm::NumCuttingParams] = {&t.SW_ae, &t.SW_zp, &t.SW_zf, &t.SW_fm,
                                                            &t.SW_fz, &t.SW_zw, &t.SW_ab};
    return params[i];
}

std::string ShownNumber(double v)
{
    return Utils::FormatNumber(v, 9, true);
}

double Clamp(double v, ToolDataForm::Range r)
{
    return std::clamp(v, r.min, r.max);
}

// Clamps before the cast, because converting a double that int cannot hold is undefined. The
// fraction is dropped: 12.7 becomes 12.
int ClampInt(double v, ToolDataForm::Range r)
{
    return static_cast<int>(std::clamp(v, r.min, r.max));
}

} // namespace

ToolDataForm::ToolDataForm(const ToolRecord& tool, int toolClass) : m_copy(tool), m_toolClass(toolClass)
{
    // Done on the copy, so a tool stored with type 25 also comes back from ReadBack as custom
    // unless another type is picked.
    if (!ToolFieldTexts::IsKnownType(m_copy.type))
        m_copy.type = ToolFieldTexts::CustomType;
    // DescribeTool puts this text in front of the name on plasma and waterjet tables; the rpm kept
    // here for other tables does not enter the name.
    m_field7 = IsTextField(ToolFieldTexts::MaterialField) ? m_copy.material : ShownNumber(m_copy.maxRpm);
}

bool ToolDataForm::IsTextField(int field) const
{
    return field == ToolFieldTexts::MaterialField && ToolFieldTexts::IsMaterialClass(m_toolClass);
}

ToolDataForm::Range ToolDataForm::NumberRange()
{
    return {1, 999999999};
}

ToolDataForm::Range ToolDataForm::PlaceRange()
{
    return {0, 9999};
}

ToolDataForm::Range ToolDataForm::OffsetRange()
{
    return {-99999.9, 99999.9};
}

ToolDataForm::Range ToolDataForm::FieldRange(int field) const
{
    // The indexes are those of FieldOf: 4 is defaultS, 5 defaultF, 6 pressure, 7 maxRpm, 8 maxLife
    // and 9 useTime. The diameters and lengths, 0 to 3, take the default.
    switch (field) {
    case 4:
        return {0, m_toolClass == 0 ? 1000000.0 : 10000.0};
    case 5:
    case 6:
        return {0, 100000.0};
    case 7:
        return {0, 1000000.0};
    case 8:
    case 9:
        return {0, 99999.9};
    default:
        return {0, 9999.9};
    }
}

ToolDataForm::Texts ToolDataForm::Shown() const
{
    Texts t;
    t.name = m_copy.name;
    t.number = Utils::IntToText(m_copy.numT);
    t.place = Utils::IntToText(m_copy.numP);
    for (int f = 0; f < NumFields; ++f)
        t.fields[f] = IsTextField(f) ? m_copy.material : ShownNumber(ToolListRow::FieldValue(m_copy, f));
    t.offsets = {ShownNumber(m_copy.offset.x), ShownNumber(m_copy.offset.y), ShownNumber(m_copy.offset.z)};
    // CuttingOf needs a record it may point into for writing, so this const method gives it a
    // copy.
    ToolRecord copy = m_copy;
    for (int i = 0; i < NumCuttingParams; ++i)
        t.cutting[i] = ShownNumber(*CuttingOf(copy, i));
    t.altZaxis = ChoiceItem(m_copy.altZaxis, NumAltZItems, "altZaxis");
    // NumSpindleItems is 1, so a stored spindle other than 0 is shown as no selection and logged.
    t.altSpindle = ChoiceItem(m_copy.altSpindle, NumSpindleItems, "altSpindle");
    t.toolOrient = ChoiceItem(m_copy.toolOrient, NumOrientItems, "toolOrient");
    return t;
}

ToolDataForm::Numbers ToolDataForm::Values() const
{
    Numbers n;
    n.number = m_copy.numT;
    n.place = m_copy.numP;
    for (int f = 0; f < NumFields; ++f)
        n.fields[f] = IsTextField(f) ? 0.0 : ToolListRow::FieldValue(m_copy, f);
    n.offsets = {m_copy.offset.x, m_copy.offset.y, m_copy.offset.z};
    ToolRecord copy = m_copy;
    for (int i = 0; i < NumCuttingParams; ++i)
        n.cutting[i] = *CuttingOf(copy, i);
    return n;
}

bool ToolDataForm::StartsAutomatic() const
{
    // DescribeTool works from the copy, so this has to be asked before live updates change it;
    // otherwise the stored name is compared with a newer one.
    return m_copy.name.empty() || m_copy.name == DescribeTool();
}

void ToolDataForm::MaterialChanged(const std::string& text)
{
    if (!IsTextField(ToolFieldTexts::MaterialField))
        return;
    m_field7 = text;
    m_copy.material = text;
}

// The value is taken unclamped, as it serves only the name: ReadBack overwrites each number field
// with a clamped value.
void ToolDataForm::FieldChanged(int field, double value)
{
    // Only the fields the automatic name reads are kept current.
    if (field == 0 || field == 1 || field == 2 || field == 4 || field == 6)
        *FieldOf(m_copy, field) = value;
}

void ToolDataForm::TypeSelected(int type)
{
    if (ToolFieldTexts::IsKnownType(type))
        m_copy.type = type;
}

std::string ToolDataForm::DescribeTool() const
{
    const std::string typeName = ToolFieldTexts::TypeName(m_copy.type);
    // With no material entered, the type name stands in, so the name does not begin with a blank.
    const std::string prefix = m_field7.empty() ? typeName : m_field7;
    switch (m_toolClass) {
    case 0:
        return typeName + " D=" + ShownNumber(m_copy.dia1) + " L=" + ShownNumber(m_copy.len1);
    case 1:
        // The current is written with six decimals: a defaultS of 45 ends the name with
        // "45.000000A".
        return prefix + " H=" + ShownNumber(m_copy.dia2) + " " + FixedText(m_copy.defaultS, 6) + "A";
    case 2:
        return prefix + " H=" + ShownNumber(m_copy.dia2) + " P=" + FixedText(m_copy.pressure, 1) +
               " S=" + FixedText(m_copy.defaultS, 1);
    default:
        return {};
    }
}

ToolRecord ToolDataForm::ReadBack(const Texts& texts, const Numbers& numbers) const
{
    ToolRecord r = m_copy;
    r.name = texts.name;
    r.numT = ClampInt(numbers.number, NumberRange());
    r.numP = ClampInt(numbers.place, PlaceRange());
    for (int f = 0; f < NumFields; ++f) {
        if (IsTextField(f)) {
            // The material takes the place of the rpm in field 7, so the rpm is cleared and the
            // number passed for that field is ignored.
            r.maxRpm = 0;
            r.material = texts.fields[f];
        } else {
            *FieldOf(r, f) = Clamp(numbers.fields[f], FieldRange(f));
        }
    }
    r.offset.x = Clamp(numbers.offsets[0], OffsetRange());
    r.offset.y = Clamp(numbers.offsets[1], OffsetRange());
    r.offset.z = Clamp(numbers.offsets[2], OffsetRange());
    if (texts.altZaxis >= 0)
        r.altZaxis = texts.altZaxis;
    if (texts.altSpindle >= 0)
        r.altSpindle = texts.altSpindle;
    if (texts.toolOrient >= 0)
        r.toolOrient = texts.toolOrient;
    // Derived after toolOrient is settled, so that the vector matches the choice, whether new or
    // kept.
    r.orientation = ToolRecord::GetOrientationVector(r.toolOrient);
    for (int i = 0; i < NumCuttingParams; ++i)
        *CuttingOf(r, i) = Clamp(numbers.cutting[i], OffsetRange());
    return r;
}

int ToolDataForm::ChoiceItem(int stored, int itemCount, const char* what)
{
    // Items count from 0: with 4 items, a stored 3 is shown and a stored 4 gives -1.
    if (stored >= 0 && stored < itemCount)
        return stored;
    LogMessage(0x13, "Tool data: stored %s %d names no item", what, stored);
    return -1;
}

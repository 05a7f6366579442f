#pragma once

#include "parameters/ToolRecord.h"

#include <array>
#include <string>

// What the Tool Data dialog does besides moving text: it keeps a private copy
// of the tool current while the operator types (for the automatic name),
// and reads the controls' texts back into a record on OK. Nothing here
// changes the caller's record or the tool table.
class ToolDataForm {
public:
    static constexpr int NumFields = 10;
    static constexpr int NumOffsets = 3;
    static constexpr int NumCuttingParams = 7;
    static constexpr int NumAltZItems = 4;
    static constexpr int NumSpindleItems = 1;
    static constexpr int NumOrientItems = 5;

    struct Range {
        double min;
        double max;
    };

    // The dialog's controls as text; a choice is its selected item, -1 none.
    // OK takes the number fields from Numbers, never from these texts.
    struct Texts {
        std::string name;
        std::string number;
        std::string place;
        std::array<std::string, NumFields> fields;
        std::array<std::string, NumOffsets> offsets;
        std::array<std::string, NumCuttingParams> cutting; // SW_ae, SW_zp, SW_zf, SW_fm, SW_fz, SW_zw, SW_ab
        int altZaxis = -1;
        int altSpindle = -1;
        int toolOrient = -1;
    };

    // The number fields' values as the dialog's checks read them (field 7
    // is ignored where it is a material text).
    struct Numbers {
        double number = 0;
        double place = 0;
        std::array<double, NumFields> fields{};
        std::array<double, NumOffsets> offsets{};
        std::array<double, NumCuttingParams> cutting{}; // as Texts::cutting
    };

    // A type outside 0..19 is edited as custom.
    ToolDataForm(const ToolRecord& tool, int toolClass);

    int ToolClass() const { return m_toolClass; }
    const ToolRecord& Copy() const { return m_copy; }
    // Field 7 is a material text, not a number, on plasma and waterjet tables.
    bool IsTextField(int field) const;

    static Range NumberRange();
    static Range PlaceRange();
    Range FieldRange(int field) const;
    static Range OffsetRange();

    // The texts the dialog shows for the copy when it opens.
    Texts Shown() const;
    // The numbers of the copy, as Shown shows them.
    Numbers Values() const;
    // Whether "automatic" starts checked: the stored name is empty or is the
    // automatic name exactly.
    bool StartsAutomatic() const;

    // Live updates from the controls that the automatic name reads.
    void FieldChanged(int field, double value);
    void MaterialChanged(const std::string& text);
    void TypeSelected(int type);
    void ColourPicked(int colour) { m_copy.colour = colour; }

    // "<type> D=<dia1> L=<len1>" and the material forms of plasma and waterjet.
    std::string DescribeTool() const;

    // The record OK hands back: the name, material and choices from the
    // texts, the numbers as read (kept inside their fields' ranges); a choice
    // without a selected item keeps the stored value.
    ToolRecord ReadBack(const Texts& texts, const Numbers& numbers) const;

    // The item to show for a stored choice value, -1 (and a log line) when
    // it names no item.
    static int ChoiceItem(int stored, int itemCount, const char* what);

private:
    ToolRecord m_copy;
    int m_toolClass;
    std::string m_field7;
};

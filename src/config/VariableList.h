#pragma once

#include <functional>
#include <string>
#include <vector>

// The # variables as the variables page edits them: a copy taken when the
// dialog opens, the shown range, one selected row and the values the operator
// typed. Only typed values are written back, so showing or selecting a value
// never changes it (the stopwatch #999 is never written from here).
class VariableList {
public:
    static constexpr int First = 100;
    static constexpr int End = 1000;
    static constexpr int FirstMacro = 951;
    static constexpr int EndMacro = 983;
    static constexpr int Stopwatch = 999;

    // `read` gives the value of variable n (100..999).
    void Load(const std::function<double(int)>& read);

    void ShowAll(bool all);
    bool ShowsAll() const { return m_showAll; }
    int FirstShown() const { return m_showAll ? First : FirstMacro; }
    int EndShown() const { return m_showAll ? End : EndMacro; }
    int RowCount() const { return EndShown() - FirstShown(); }
    int VariableOfRow(int row) const { return FirstShown() + row; }

    // The value column's text: nine decimals, "OVFL" beyond the format's range.
    std::string ValueText(int n) const;
    // The English description of a macro parameter, "-" for any other.
    static const char* Description(int n);

    // Selects a row (-1: none); the field then shows ValueText.
    void Select(int row);
    int SelectedRow() const { return m_selectedRow; }
    // The operator typed `text` for the selected row: kept as typed, stored
    // as its number. False without a selection.
    bool Type(const std::string& text);
    // The first typed variable whose text is no number within the field's
    // range (the save refuses it), or -1.
    int FirstRefused() const;
    const std::string& TypedText(int n) const { return m_texts[static_cast<size_t>(n)]; }

    double Value(int n) const { return m_values[static_cast<size_t>(n)]; }
    bool IsTyped(int n) const { return m_typed[static_cast<size_t>(n)]; }
    // Every typed variable and its value, in number order.
    std::vector<std::pair<int, double>> Changes() const;

private:
    std::vector<double> m_values = std::vector<double>(End, 0.0);
    std::vector<bool> m_typed = std::vector<bool>(End, false);
    std::vector<std::string> m_texts = std::vector<std::string>(End);
    bool m_showAll = false;
    int m_selectedRow = -1;
};

#pragma once

#include <array>
#include <string>

class GeneralSettings;

// The tool changer's keep-out box as the variables page edits it. Each of the
// six faces is set explicitly (its own value) or follows its axis' travel
// limit. Field texts are kept as typed; numbers are read when needed.
class KeepoutArea {
public:
    enum Face { LowerX, UpperX, LowerY, UpperY, LowerZ, UpperZ, NumFaces };
    using Limits = std::array<double, NumFaces>; // travel limits, in face order

    KeepoutArea() = default;
    // `limits` are the stored travel limits when the dialog opens.
    KeepoutArea(const GeneralSettings& settings, const Limits& limits);

    bool IsActive() const { return m_active; }
    bool IsExplicit(int face) const { return m_explicit[face]; }
    const std::string& Text(int face) const { return m_text[face]; }
    void SetText(int face, const std::string& text);
    void SetExplicit(int face, bool set);

    // Switching on passes only when no lower face lies above its upper face;
    // otherwise both faces of every inverted axis follow their limits again
    // (remembering the typed values) and the area stays off.
    bool SetActive(bool on);
    // The first axis (0 X, 1 Y, 2 Z) whose lower face lies above its upper
    // face, or -1.
    int InvertedAxis() const;
    // Into the settings; refused (false, nothing changed) while the area is
    // on with an inverted pair.
    bool Store(GeneralSettings& settings) const;

private:
    void Update(int face, bool set);

    bool m_active = false;
    std::array<bool, NumFaces> m_explicit{};
    std::array<std::string, NumFaces> m_text;
    std::array<double, NumFaces> m_remembered{};
    Limits m_limits{};
};

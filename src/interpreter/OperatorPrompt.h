#pragma once

#include <limits>
#include <string>
#include <vector>

class Parameters;

// What a running program asks the operator: a confirmation, one number or up
// to ten numbers with a picture. Made by the interpreter on the worker, shown
// on the GUI thread; the reply is written back into the interpreter's states.
class OperatorPrompt {
public:
    enum class Kind { Message = 0, Integer = 1, Decimal = 2, Multi = 3 };
    enum class Buttons { Ok, OkCancel, YesNoCancel };
    // Ok stands for OK and Yes.
    enum class Choice { Ok, No, Cancel };

    static constexpr int MaxFields = 10;

    struct Field {
        std::string label;
        double value = 0.0;
        double minimum = -std::numeric_limits<double>::max();
        double maximum = std::numeric_limits<double>::max();
        bool integer = false;
    };

    struct Reply {
        Choice choice = Choice::Cancel;
        // One per field, in field order; used after Ok only.
        std::vector<double> values;
    };

    OperatorPrompt(Kind kind, std::string title, std::string text);
    // The prompt of M0 and M1.
    static OperatorPrompt Breakpoint();

    // Adds a field with value 0 and the widest bounds of its type; returns its index.
    int AddField(const std::string& label, bool integer);
    void SetMin(int index, double value);
    void SetMax(int index, double value);
    void SetValue(int index, double value);

    Kind GetKind() const { return m_kind; }
    Buttons GetButtons() const { return m_buttons; }
    void SetButtons(Buttons buttons) { m_buttons = buttons; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetText() const { return m_text; }
    const std::string& GetDescription() const { return m_description; }
    void SetDescription(const std::string& text) { m_description = text; }
    // Full path of the picture; empty: none.
    const std::string& GetImage() const { return m_image; }
    void SetImage(const std::string& path) { m_image = path; }
    const std::vector<Field>& GetFields() const { return m_fields; }
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    // How many values the prompt writes back (ASKMULTI's count; one field otherwise).
    int GetExpected() const { return m_expected; }
    void SetExpected(int count) { m_expected = count; }

    // Whether value fits field index: within its bounds and whole for an integer field.
    bool Accepts(int index, double value) const;
    // False when the reply ends the run (Cancel).
    static bool Continues(const Reply& reply) { return reply.choice != Choice::Cancel; }
    // Writes the reply where the program reads it: #0 for a message or one
    // number, P0.. for several. No keeps the initial values (and #0 = 0 for a
    // message); Cancel writes nothing.
    void WriteReply(const Reply& reply, Parameters& state) const;

private:
    double ValueOf(const Reply& reply, int index) const;

    Kind m_kind;
    Buttons m_buttons = Buttons::OkCancel;
    std::string m_title;
    std::string m_text;
    std::string m_description;
    std::string m_image;
    std::vector<Field> m_fields;
    int m_expected = 0;
};

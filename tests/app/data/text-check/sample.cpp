// The text check's own cases: each line that the check must report carries
// a "text-check:" comment naming what it finds; no other line may be reported.
#include "Some Header With Spaces.h"

void Show(const char*);
void Print(const std::string&);

struct Row {
    int id;
    const char* text;
};

const Row rows[] = {
    {1, TextMark("A text kept in a table")},
    {2, "A text in a table nobody marked"}, // text-check: unmarked
    {3, Verbatim("A stored name other programs read")},
};

void Cases(const std::string& name, bool translate)
{
    Show(_("A marked text in the window"));
    Show("The operator reads this unmarked text"); // text-check: unmarked
    Show(wxTRANSLATE("Marked for a later lookup"));
    Show(TrUtf8("Ein markierter Text"));
    LogMessage(19, "A line for the log only: %s", name.c_str());
    LogMessage(19, "%s", wxString::Format("Nested in a log call, %s", name).c_str());
    Print(Tr(translate, "Offsets used: "));                   // text-check: argument
    Print(_("Modbus device " + name));                        // text-check: built
    Print(wxGetTranslation(name + " stopped answering"));     // text-check: built
    Print(wxGetTranslation("Looked up but never extracted")); // text-check: lookup
    Print(wxGetTranslation(name));
    Show("A text in two literals, " // text-check: unmarked
         "both unmarked");
    Show(R"(A raw text the operator reads)");       // text-check: unmarked
    Show("%c=%1.3f is above upper limit of %1.3f"); // text-check: unmarked
    Show("ID_BUTTON2");
    Show("ParameterTable.txt");
    Show("G1 X%.3f Y%.3f");
    Show("Arial Black"); // the exemption file's case
    static_assert(sizeof(Row) > 0, "A row needs its text");
    // "A text in a comment is no text"
    /* "Nor in this one" */
    Show('"');
    Show("An unmarked text after a quote character"); // text-check: unmarked
}

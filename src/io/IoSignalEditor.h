#pragma once

#include "io/IoPin.h"

#include <functional>
#include <memory>

class IoAssignSession;
class IoMapping;

// The edits of the configuration's input/output page on a live mapping: add,
// edit, duplicate and remove signals through an assignment session, retrying
// after a refusal until the operator succeeds or cancels. The worker sees
// none of it before the owner publishes the mapping.
class IoSignalEditor {
public:
    enum class Notice { SameInputNumber, InputRefused, OutputRefused, EstopHardwired };
    enum class Caption { AddInput, EditInput, AddOutput, EditOutput };
    using SessionOpener = std::function<std::unique_ptr<IoAssignSession>()>;
    using NoticeSink = std::function<void(Notice, Caption)>;

    static constexpr int kEstopInput = 1;

    IoSignalEditor(IoMapping& mapping, SessionOpener opener, NoticeSink notice);

    // The E-stop input is wired on every module but the small controller.
    bool MayEditInput(int n) const;
    static bool MayRemoveInput(int n) { return n != kEstopInput; }

    // Each gives whether the page changed (a cancelled assignment counts;
    // only the refused E-stop edit does not).
    bool EditInput(int n);
    bool AddInput(bool& assigned);
    bool RemoveInput(int n);
    // Edit one pin of output n (a copy: the output may go while it is edited);
    // the pin goes last among the output's pins.
    bool EditOutputPin(int n, IoPin pin);
    // Adds a pin to output `number` (a new output for a free number); true
    // in `assigned` when something was assigned.
    bool AddOutput(int number, bool& assigned);
    bool RemoveOutputPin(int n, IoPin pin);

private:
    bool AssignInput(IoAssignSession& session, int n, const IoPin& pin, bool invert, const std::string& name);
    bool AssignOutput(IoAssignSession& session, int n, const IoPin& pin, const std::string& name);

    IoMapping& m_mapping;
    SessionOpener m_opener;
    NoticeSink m_notice;
};

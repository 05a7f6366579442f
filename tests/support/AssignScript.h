/*
 * Lets tests drive the signal editor's pin assignment without a window. A test queues replies and
 * hands Opener() to the editor; each session the editor opens passes its questions back to the one
 * script, which records them and takes replies from the front of the queue. Sessions and the
 * opener refer to the script by reference or pointer, so it must outlive them. Afterwards Seen(),
 * Pending() and Openings() show what was asked, what was left over and how many sessions were
 * opened.
 */
#pragma once

#include "io/IoAssignSession.h"
#include "io/IoSignalEditor.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Stands in for the pin assignment dialog: every time the editor asks, the
// next queued reply sees what the dialog would show and answers OK (true,
// with its changes) or Cancel (false). Asking with nothing queued fails the
// test and cancels.
class AssignScript {
public:
    struct Asked {
        bool isNew = false;
        bool isOutput = false;
        int number = 0;
        IoPin pin;
        std::string name;
        bool invert = false;
        int32_t safetyLevel = 0;
        struct Range {
            bool hasRange = false;
            double valueMin = 0.0, valueMax = 1.0;
            int regMin = 0, regMax = 1;
        } range;
    };
    using Reply = std::function<bool(Asked&)>;

    void Queue(Reply reply) { m_replies.push_back(std::move(reply)); }
    static Reply Cancel()
    {
        return [](Asked&) { return false; };
    }
    // OK with a new pin (and a number for an add).
    static Reply Ok(const IoPin& pin, int number = -1, const std::string& name = "")
    {
        // A negative number or an empty name means "leave what the dialog showed". The pin is
        // replaced in every case.
        return [pin, number, name](Asked& a) {
            a.pin = pin;
            if (number >= 0)
                a.number = number;
            if (!name.empty())
                a.name = name;
            return true;
        };
    }

    size_t Pending() const { return m_replies.size(); }
    const std::vector<Asked>& Seen() const { return m_seen; }
    int Openings() const { return m_openings; }

    IoSignalEditor::SessionOpener Opener()
    {
        // Counts sessions, not questions: one session may ask several times, so Openings() and the
        // size of Seen() can differ.
        return [this] {
            ++m_openings;
            return std::make_unique<Session>(*this);
        };
    }

private:
    class Session : public IoAssignSession {
    public:
        explicit Session(AssignScript& script) : m_script(script) {}
        void SetRange(bool hasRange, double valueMin, double valueMax, int regMin, int regMax) override
        {
            m_range = {hasRange, valueMin, valueMax, regMin, regMax};
        }
        bool EditInput(bool isNew, int& number, IoPin& pin, std::string& name, bool& invert) override
        {
            Asked a{isNew, false, number, pin, name, invert, 0, m_range};
            if (!Ask(a, number, pin, name))
                return false;
            // Ask hands back number, pin and name only, so the invert flag is copied here, and
            // only after OK.
            invert = a.invert;
            return true;
        }
        bool EditOutput(bool isNew, int& number, IoPin& pin, std::string& name, int32_t safetyLevel) override
        {
            // An output has no invert flag, so false is shown. The safety level is for the reply
            // to look at; a change to it goes nowhere.
            Asked a{isNew, true, number, pin, name, false, safetyLevel, m_range};
            return Ask(a, number, pin, name);
        }
        bool HasRange() const override { return m_range.hasRange; }
        void GetRange(double& valueMin, double& valueMax, int& regMin, int& regMax) const override
        {
            valueMin = m_range.valueMin;
            valueMax = m_range.valueMax;
            regMin = m_range.regMin;
            regMax = m_range.regMax;
        }

    private:
        // The dialog shows again what the operator entered; its range fields stay.
        bool Ask(Asked& a, int& number, IoPin& pin, std::string& name)
        {
            // Recorded before the reply runs, so Seen() holds what the dialog showed and not what
            // the reply made of it.
            m_script.m_seen.push_back(a);
            if (m_script.m_replies.empty()) {
                ADD_FAILURE() << "assignment dialog opened with no reply queued";
                return false;
            }
            // The reply is taken off the queue before it is called, so it can queue further
            // replies itself without disturbing the one running.
            Reply reply = std::move(m_script.m_replies.front());
            m_script.m_replies.pop_front();
            const bool ok = reply(a);
            // Range changes are kept even after Cancel, unlike number, pin and name, which reach
            // the caller only on OK.
            m_range = a.range;
            if (ok) {
                number = a.number;
                pin = a.pin;
                name = a.name;
            }
            return ok;
        }

        AssignScript& m_script;
        Asked::Range m_range;
    };

    std::deque<Reply> m_replies;
    std::vector<Asked> m_seen;
    int m_openings = 0;
};

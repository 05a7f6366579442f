#pragma once

#include "coordinates/Transformation.h"
#include "interpreter/ExecuteStateChange.h"
#include "interpreter/MachineState.h"
#include "interpreter/StateCmd.h"
#include "support/TraceLineWriter.h"

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

// One JSON array of the nine axes.
inline nlohmann::json AxisJson(const AxisVector& v)
{
    nlohmann::json a = nlohmann::json::array();
    for (int i = 0; i < AxisVector::Size; ++i)
        a.push_back(v[i]);
    return a;
}

// A back-end of a headless run reporting what it executes, one JSON object a
// line for every move and every state command. Without an operator an M0 or
// M1 prompt continues at once; with answers given the machine pauses for them.
template <class Machine> class TracingBackEnd final : public Machine {
public:
    template <class... Args>
    explicit TracingBackEnd(std::ostream* out, Args&&... args) : Machine(std::forward<Args>(args)...), m_out(out)
    {}

    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC) override
    {
        const int line = this->GetLine();
        Machine::AddLine(target, feed, rapid, until, explicitC);
        if (m_arcDepth > 0)
            return; // an arc flat enough to run as a line reports as the arc
        ++moves;
        if (!Tracing())
            return;
        TraceLineWriter& w = m_line;
        w.Begin();
        w.Key("end");
        w.Axes(Now());
        w.Key("feed");
        w.Double(rapid ? this->GetActualFeed() : feed * 60.0);
        w.Key("kind");
        w.Word(rapid ? "G0" : "G1");
        w.Key("line");
        w.Int(line);
        w.End();
        Emit();
    }

    void AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise) override
    {
        const int line = this->GetLine();
        ++m_arcDepth;
        try {
            Machine::AddArc(target, centre, feed, plane, clockwise);
        } catch (...) {
            --m_arcDepth;
            throw;
        }
        --m_arcDepth;
        ++moves;
        if (!Tracing())
            return;
        AxisVector c = target;
        for (int i = 0; i < 3; ++i)
            c[i] = centre[i];
        const MachineState* state = this->m_machineState;
        const Transformation* t = state != nullptr ? state->GetActiveTrans() : nullptr;
        const AxisVector m = t != nullptr ? t->WorkToMachine(c) : c;
        TraceLineWriter& w = m_line;
        w.Begin();
        w.Key("center");
        const double centre3[3] = {m[0], m[1], m[2]};
        w.Doubles(centre3, 3);
        w.Key("end");
        w.Axes(Now());
        w.Key("feed");
        w.Double(feed * 60.0);
        w.Key("kind");
        w.Word(clockwise ? "G2" : "G3");
        w.Key("line");
        w.Int(line);
        w.End();
        Emit();
    }

    void AddCmd(const StateCmd& cmd) override
    {
        const int line = this->GetLine();
        if (cmd.code == 'M' && (cmd.num == 0 || cmd.num == 1) && !pauseForOperator) {
            if (this->m_machineState != nullptr)
                ExecuteStateChange(*this->m_machineState, cmd);
        } else {
            Machine::AddCmd(cmd);
        }
        if (!Tracing())
            return;
        std::array<char, 16> name{};
        name[0] = cmd.code;
        char* end = name.data() + 1;
        if (cmd.code == '#' || cmd.num >= 0)
            end = std::to_chars(end, name.data() + name.size(), cmd.num).ptr;
        TraceLineWriter& w = m_line;
        w.Begin();
        w.Key("line");
        w.Int(line);
        w.Key("state");
        w.String(std::string_view(name.data(), static_cast<size_t>(end - name.data())));
        w.Key("value");
        w.Double(cmd.arg);
        w.End();
        Emit();
    }

    AxisVector Now() const
    {
        AxisVector p;
        this->GetActualPosition(p);
        return p;
    }

    // True once a trace line could not be written; the trace ends there.
    bool TraceFailed() const { return m_traceFailed.load(); }
    // errno of that failure, 0 when unknown.
    int TraceErrno() const { return m_traceErrno; }

    int moves = 0;
    bool flushEachLine = false;    // for a reader that follows a real-time run
    bool pauseForOperator = false; // M0, M1 and ASK wait for RunAndReport's answer

private:
    // Whether a line is wanted: without a trace nothing is formatted.
    bool Tracing() const { return m_out != nullptr && !m_traceFailed.load(); }
    // Writes the line m_line holds.
    void Emit()
    {
        if (m_out == nullptr || m_traceFailed.load())
            return;
        errno = 0;
        const std::string_view text = m_line.Text();
        m_out->write(text.data(), static_cast<std::streamsize>(text.size()));
        if (flushEachLine)
            m_out->flush();
        if (!*m_out) {
            m_traceErrno = errno;
            m_traceFailed.store(true);
        }
    }

    std::ostream* m_out;
    TraceLineWriter m_line;
    int m_arcDepth = 0;
    std::atomic<bool> m_traceFailed{false};
    int m_traceErrno = 0;
};

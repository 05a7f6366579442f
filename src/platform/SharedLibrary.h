#pragma once

#include <string>

// A system library opened when first needed rather than linked: every library
// linked in costs each process its loading and symbol binding at start, and
// most runs never touch the devices these libraries serve.
class SharedLibrary {
public:
    // soname: found through the system's library path, as the linker would.
    explicit SharedLibrary(const char* soname);
    // Never closed: functions taken from it may be called until the process ends.
    ~SharedLibrary() = default;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Sets fn to the library's function of that name, or to null and
    // records why; F comes from the library's own header.
    template <class F> void Bind(F*& fn, const char* name) { fn = reinterpret_cast<F*>(Find(name)); }

    // True when the library opened and every Bind found its function.
    bool Usable() const { return m_error.empty(); }
    // What went wrong first, for the operator; empty while usable.
    const std::string& Error() const { return m_error; }

private:
    void* Find(const char* name);

    void* m_handle = nullptr;
    std::string m_error;
};

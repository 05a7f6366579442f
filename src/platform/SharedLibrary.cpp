/*
 * Opens a library at run time and looks up its functions; the first failure stays in m_error,
 * which decides Usable.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

SharedLibrary::SharedLibrary(const char* soname)
{
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* why = dlerror();
        m_error = why != nullptr ? why : std::string(soname) + ": cannot be loaded";
    }
}

void* SharedLibrary::Find(const char* name)
{
    if (m_handle == nullptr)
        return nullptr;
    // Clears any older message, so the dlerror below can only describe this lookup.
    dlerror();
    void* symbol = dlsym(m_handle, name);
    if (symbol == nullptr && m_error.empty()) {
        const char* why = dlerror();
        m_error = why != nullptr ? why : std::string(name) + ": not found";
    }
    return symbol;
}

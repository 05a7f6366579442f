#pragma once

#include <pthread.h>

#include <cstddef>

// While it lives, every thread made without attributes of its own fails to
// start: its stack would be larger than the address space.
class ThreadsCannotStart {
public:
    ThreadsCannotStart()
    {
        m_saved = pthread_getattr_default_np(&m_old) == 0;
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t{1} << 47);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~ThreadsCannotStart()
    {
        if (!m_saved)
            return;
        pthread_setattr_default_np(&m_old);
        pthread_attr_destroy(&m_old);
    }
    ThreadsCannotStart(const ThreadsCannotStart&) = delete;
    ThreadsCannotStart& operator=(const ThreadsCannotStart&) = delete;

private:
    pthread_attr_t m_old{};
    bool m_saved = false;
};

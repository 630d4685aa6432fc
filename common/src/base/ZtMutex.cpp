#include "ZtMutex.h"

#include "ZtInitOrder.h"

#include <exception>

namespace ZtCommonNS {

namespace {

// The default lock of every guard; it also guards lazy building of tables and
// the clean-up of the library.
ZtLock s_globalLock ZT_INIT_LOCKS;

} // namespace

ZtLock::ZtLock() : m_ownerThread(std::thread::id()), m_ownerGuard(nullptr)
{
    pthread_mutex_init(&m_mutex, nullptr);
}

ZtLock::~ZtLock()
{
    pthread_mutex_destroy(&m_mutex);
}

ZtMutex::ZtMutex() : m_lock(&s_globalLock)
{
    lock();
}

ZtMutex::ZtMutex(ZtLock* lock) : m_lock(lock)
{
    this->lock();
}

ZtMutex::~ZtMutex()
{
    unlock();
}

void ZtMutex::lock()
{
    if (!m_lock)
        return;
    std::thread::id self = std::this_thread::get_id();
    // Only this thread can have stored its own id, so a relaxed read decides
    // re-entry correctly; a nested guard does not become the owner.
    if (m_lock->m_ownerThread.load(std::memory_order_relaxed) == self)
        return;
    pthread_mutex_lock(&m_lock->m_mutex);
    m_lock->m_ownerThread.store(self, std::memory_order_relaxed);
    m_lock->m_ownerGuard.store(this, std::memory_order_relaxed);
}

void ZtMutex::unlock()
{
    if (!m_lock || m_lock->m_ownerGuard.load(std::memory_order_relaxed) != this)
        return;
    m_lock->m_ownerGuard.store(nullptr, std::memory_order_relaxed);
    m_lock->m_ownerThread.store(std::thread::id(), std::memory_order_relaxed);
    pthread_mutex_unlock(&m_lock->m_mutex);
}

ZtSemaphore::ZtSemaphore(bool& built)
    : m_guard(nullptr), m_built(&built), m_pendingExceptions(std::uncaught_exceptions())
{
    if (!__atomic_load_n(m_built, __ATOMIC_ACQUIRE))
        m_guard = new ZtMutex();
}

ZtSemaphore::~ZtSemaphore()
{
    if (!m_guard)
        return;
    if (std::uncaught_exceptions() == m_pendingExceptions)
        __atomic_store_n(m_built, true, __ATOMIC_RELEASE);
    delete m_guard;
}

} // namespace ZtCommonNS

#ifndef ZTMUTEX_H
#define ZTMUTEX_H

#include <pthread.h>

#include <atomic>
#include <thread>

namespace ZtCommonNS {

class ZtMutex;

// A lock object, used only through ZtMutex guards. It is re-entrant per
// thread through guards: a thread that holds it may construct further
// guards on it, which neither lock nor unlock.
class ZtLock {
public:
    ZtLock();
    ~ZtLock();

    ZtLock(const ZtLock&) = delete;
    ZtLock& operator=(const ZtLock&) = delete;

private:
    friend class ZtMutex;

    pthread_mutex_t m_mutex;
    // The full identity of the holding thread (a default id when free).
    // lock() reads it without holding the mutex; only the holding thread can
    // ever find its own id there.
    std::atomic<std::thread::id> m_ownerThread;
    // The guard that took the lock; cleared on release so that a guard that
    // already released cannot release a second time.
    std::atomic<const ZtMutex*> m_ownerGuard;
};

// Scoped guard on a ZtLock. Only the guard that took the lock releases it.
class ZtMutex {
public:
    // Guards the process-wide global lock and locks it.
    ZtMutex();
    // Guards the given lock (null makes a guard that does nothing) and locks it.
    explicit ZtMutex(ZtLock* lock);
    ~ZtMutex();

    ZtMutex(const ZtMutex&) = delete;
    ZtMutex& operator=(const ZtMutex&) = delete;

    void lock();
    void unlock();

    // Reference counts of the whole process change through these two. They
    // are atomic read-modify-write operations, so counting never waits for a
    // guard and needs no lock of its own.
    static int interlockedIncrement(int& counter)
    {
        return __atomic_add_fetch(&counter, 1, __ATOMIC_RELAXED);
    }
    static int interlockedDecrement(int& counter)
    {
        // Acquire-release: the thread that sees 0 and deletes the object
        // must see every write the other holders made before their release.
        return __atomic_sub_fetch(&counter, 1, __ATOMIC_ACQ_REL);
    }

private:
    ZtLock* m_lock;
};

// Guard for the one-time lazy building of a process-wide table. The caller
// passes the table's "built" flag, tests it again after constructing the
// semaphore and builds the table only when it is still false; the destructor
// marks it built and releases the global lock. A thread that finds the flag
// already set never takes the lock. When the building code throws, the flag
// stays false, so that a later caller builds the table instead of using a
// table that does not exist.
class ZtSemaphore {
public:
    explicit ZtSemaphore(bool& built);
    ~ZtSemaphore();

    ZtSemaphore(const ZtSemaphore&) = delete;
    ZtSemaphore& operator=(const ZtSemaphore&) = delete;

private:
    ZtMutex* m_guard;
    bool* m_built;
    int m_pendingExceptions;
};

} // namespace ZtCommonNS

#endif

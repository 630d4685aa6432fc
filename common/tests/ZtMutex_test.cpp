/*
 * Checks scoped locks, a guard that builds something once, and reference-counted pointers, often
 * with real threads. A guard locks in its constructor and lets go in unlock() or its destructor,
 * whichever comes first. Atomic flags passed between the threads fix the order of events, so a
 * lock released too early shows up as a failed expectation. The pointer tests watch a counter that
 * each object raises when it is destroyed, which shows exactly when deletion happens.
 */
#include "ZtMutex.h"
#include "ZtNameTable.h"
#include "ZtPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace ZtCommonNS;

namespace {

// A counted object that reports its destruction.
class Probe : public ZtRCObject {
public:
    static constexpr unsigned TYPE_ID = 0x12345678u;
    explicit Probe(int* deaths) : m_deaths(deaths) {}
    ~Probe() override { ++*m_deaths; }
    unsigned getTypeID() const override { return TYPE_ID; }
    bool isA(unsigned id) const override { return id == TYPE_ID || ZtRCObject::isA(id); }
    UnicodeString getTypeName() const override { return UnicodeString("Probe", -1, US_INV); }

    // Lets one object own another, for the case where a pointer is assigned from inside the object
    // it is about to give up.
    ZtPtr<Probe> child;

private:
    // Not owned; the counter must outlive the object, whose destructor writes to it.
    int* m_deaths;
};

// Spins (yielding) until the flag is set.
void waitFor(const std::atomic<bool>& flag)
{
    // There is no time limit, so a flag that is never set makes the test hang instead of fail.
    while (!flag.load())
        std::this_thread::yield();
}

TEST(ZtMutex, NullLockGuardDoesNothing)
{
    // A guard without a lock accepts any sequence of calls, including repeated unlocking, and so
    // does its destructor.
    ZtMutex guard(nullptr);
    guard.lock();
    guard.unlock();
    guard.unlock();
}

TEST(ZtMutex, NestedGuardsInOneThread)
{
    ZtLock lock;
    std::atomic<bool> outerReleased(false);
    std::atomic<bool> acquiredByOther(false);
    std::atomic<bool> innerChecked(false);
    std::atomic<bool> otherStarted(false);
    {
        ZtMutex outer(&lock);
        {
            ZtMutex inner(&lock); // re-entry: does not block
            inner.unlock();       // not the owner: leaves the lock held
        }                         // destroying the inner guard leaves it held too
        // Started while the outer guard holds the lock, so this thread has to wait in its guard's
        // constructor.
        std::thread other([&] {
            otherStarted = true;
            ZtMutex g(&lock);
            // Only possible after the outer guard released the lock.
            EXPECT_TRUE(outerReleased.load());
            acquiredByOther = true;
        });
        waitFor(otherStarted);
        // The yields give the other thread many chances to get in. If the inner guard had released
        // the lock, it would most likely do so here.
        for (int i = 0; i < 1000; ++i) {
            EXPECT_FALSE(acquiredByOther.load());
            std::this_thread::yield();
        }
        innerChecked = true;
        // Set before unlocking, because the waiting thread may enter at once and reads this flag
        // first.
        outerReleased = true;
        outer.unlock();
        other.join();
    } // the outer guard's destructor must not unlock a second time
    EXPECT_TRUE(acquiredByOther.load());
    EXPECT_TRUE(innerChecked.load());
    // The lock is free and usable again from this thread.
    ZtMutex again(&lock);
}

TEST(ZtMutex, ExplicitUnlockThenDestructorDoesNotUnlockAgain)
{
    ZtLock lock;
    std::atomic<bool> otherHolds(false);
    std::atomic<bool> letGo(false);
    std::atomic<int> observed(0);
    // Held by pointer so that the guard can be destroyed at a chosen moment, while another thread
    // has the lock.
    auto first = std::make_unique<ZtMutex>(&lock);
    first->unlock();
    std::thread other([&] {
        ZtMutex g(&lock);
        otherHolds = true;
        waitFor(letGo);
        // Written while the lock is still held, so the third thread must find 1 as soon as it gets
        // in.
        observed = 1;
    });
    // The guard may be destroyed only once the other thread really has the lock; before that, a
    // second unlock would go unnoticed.
    waitFor(otherHolds);
    first.reset(); // must not unlock the mutex the other thread holds
    // A third thread must still be kept out until the other thread lets go.
    std::atomic<bool> thirdIn(false);
    std::thread third([&] {
        ZtMutex g(&lock);
        EXPECT_EQ(1, observed.load());
        thirdIn = true;
    });
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(thirdIn.load());
        std::this_thread::yield();
    }
    letGo = true;
    other.join();
    third.join();
    EXPECT_TRUE(thirdIn.load());
}

TEST(ZtMutex, GlobalLockCountsUnderContention)
{
    // A plain int, protected by nothing but the lock: 8 threads times 2000 rounds make 16000, and
    // any overlap could lose an increment.
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                ZtMutex g;
                ZtMutex nested; // re-entrant through the default lock
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(16000, counter);
}

TEST(ZtMutex, InterlockedCounters)
{
    int c = 0;
    // Both functions return the new value, not the previous one, and counting goes below zero
    // without a limit.
    EXPECT_EQ(1, ZtMutex::interlockedIncrement(c));
    EXPECT_EQ(0, ZtMutex::interlockedDecrement(c));
    EXPECT_EQ(-1, ZtMutex::interlockedDecrement(c));

    // A plain int again, but without a lock: each round adds one in total, so 8 times 10000 rounds
    // give 80000.
    int shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                ZtMutex::interlockedIncrement(shared);
                ZtMutex::interlockedDecrement(shared);
                ZtMutex::interlockedIncrement(shared);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(80000, shared);
}

TEST(ZtSemaphore, FlagAlreadySetTakesNoLock)
{
    bool built = true;
    std::atomic<bool> other(false);
    {
        ZtMutex holder; // the global lock is held by this thread...
        std::thread t([&] {
            ZtSemaphore s(built); // ...and a built table needs no lock at all
            other = true;
        });
        // The join happens while the global lock is still held. If the guard took the lock in
        // spite of the set flag, this would wait forever.
        t.join();
    }
    EXPECT_TRUE(other.load());
    EXPECT_TRUE(built);
}

TEST(ZtSemaphore, BuildsOnceUnderRacingThreads)
{
    // The flag is a plain bool shared by all threads. It may be tested only while the guard
    // exists, as below.
    bool built = false;
    std::atomic<int> builds(0);
    std::atomic<int> ready(0);
    std::atomic<bool> go(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            ++ready;
            waitFor(go);
            ZtSemaphore s(built);
            // The test is repeated inside the guard: threads that waited while another one built
            // find the flag set and must skip the work. The guard itself sets the flag when it
            // goes out of scope, so the builder does not.
            if (!built)
                ++builds;
        });
    // All threads are held at a gate until the last has started, so that they reach the guard at
    // nearly the same time.
    while (ready.load() < 8)
        std::this_thread::yield();
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(1, builds.load());
    EXPECT_TRUE(built);
    // The global lock is free again.
    std::thread t([] { ZtMutex g; });
    // Returning from the join is the check. Another thread has to try it, because the lock is
    // re-entrant and this thread would get in even if it still held it.
    t.join();
}

TEST(ZtSemaphore, ThrowingBuildLeavesFlagClear)
{
    bool built = false;
    // The exception destroys the guard during unwinding. It must release the lock without setting
    // the flag, or later callers would take a failed build for a finished one.
    EXPECT_THROW(
        {
            ZtSemaphore s(built);
            throw std::runtime_error("build failed");
        },
        std::runtime_error);
    EXPECT_FALSE(built);
    {
        // The next attempt finds the flag still clear, and leaving the block normally sets it.
        ZtSemaphore s(built);
        EXPECT_FALSE(built);
    }
    EXPECT_TRUE(built);
}

TEST(ZtPtr, CountsAndDeletes)
{
    int deaths = 0;
    Probe* raw = new Probe(&deaths);
    // A new object starts at 0, and the first ZtPtr raises that to 1. Until then nobody owns it.
    EXPECT_EQ(0, raw->getRefCount());
    {
        ZtPtr<Probe> a(raw);
        EXPECT_EQ(1, raw->getRefCount());
        ZtPtr<Probe> b(a);
        EXPECT_EQ(2, raw->getRefCount());
        b = b; // self-assignment keeps the object and its count
        EXPECT_EQ(2, raw->getRefCount());
        a = nullptr;
        EXPECT_EQ(1, raw->getRefCount());
        // Moving hands the reference over, so the count stays at 1 and the source becomes null.
        ZtPtr<Probe> c(std::move(b));
        EXPECT_TRUE(b.isNull());
        EXPECT_EQ(1, raw->getRefCount());
        EXPECT_EQ(0, deaths);
    }
    EXPECT_EQ(1, deaths);
}

TEST(ZtPtr, AssigningAnObjectOwnedByTheOldOne)
{
    int deaths = 0;
    ZtPtr<Probe> parent(new Probe(&deaths));
    parent->child = new Probe(&deaths);
    // The child must be held before the parent (its only owner) goes.
    parent = parent->child;
    // One death is the parent. Its destructor gave up its own reference to the child, which
    // survives with the count of 1 held by the assigned pointer.
    EXPECT_EQ(1, deaths);
    ASSERT_FALSE(parent.isNull());
    EXPECT_EQ(1, parent->getRefCount());
    parent = nullptr;
    EXPECT_EQ(2, deaths);
}

TEST(ZtPtr, ReleaseAtZeroOrBelowDeletes)
{
    int deaths = 0;
    Probe* p = new Probe(&deaths);
    p->addRef();
    // The return value is the count after the release. At 0 the object is already gone, so the
    // pointer must not be used again.
    EXPECT_EQ(0, p->release());
    EXPECT_EQ(1, deaths);

    // A count already at 0 (never taken) also deletes on release.
    Probe* q = new Probe(&deaths);
    EXPECT_EQ(-1, q->release());
    EXPECT_EQ(2, deaths);

    Probe* r = new Probe(&deaths);
    r->addRef();
    r->addRef();
    {
        // The guard takes over one of the two references without adding its own and gives it up at
        // the end of the block, which leaves 1.
        ZtPtr<Probe>::localRelease guard(r);
        EXPECT_EQ(2, deaths);
    }
    EXPECT_EQ(1, r->getRefCount());
    r->release();
    EXPECT_EQ(3, deaths);
}

TEST(ZtPtr, CopiesFromManyThreads)
{
    int deaths = 0;
    ZtPtr<Probe> shared(new Probe(&deaths));
    std::vector<std::thread> threads;
    // Capturing by value gives each thread its own counted pointer. These are gone once the
    // threads have ended, so the count must be back at 1 after the joins.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([shared] {
            for (int i = 0; i < 5000; ++i) {
                ZtPtr<Probe> copy(shared);
                ZtPtr<Probe> other;
                other = copy;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(1, shared->getRefCount());
    EXPECT_EQ(0, deaths);
    shared = nullptr;
    EXPECT_EQ(1, deaths);
}

TEST(ZtNPtr, HoldsWithoutCounting)
{
    int deaths = 0;
    ZtPtr<Probe> owner(new Probe(&deaths));
    {
        // A view leaves the count alone and does not keep the object alive, so the owner has to
        // outlast it.
        ZtNPtr<Probe> view(owner);
        EXPECT_EQ(owner.get(), view.get());
        EXPECT_EQ(1, view->getRefCount());
        EXPECT_TRUE(static_cast<bool>(view));
        ZtNPtr<Probe> copy(view);
        EXPECT_EQ(&*owner, &*copy);
    }
    EXPECT_EQ(1, owner->getRefCount());
    ZtNPtr<Probe> empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_TRUE(empty == nullptr);
}

// Holds the expected answers of two different objects to the same type id.
struct IsACase {
    unsigned id;
    bool nameTable;
    bool rcObject;
};

TEST(ZtObjectBase, IsATable)
{
    int deaths = 0;
    ZtPtr<ZtNameTable> table(new ZtNameTable());
    ZtPtr<Probe> probe(new Probe(&deaths));
    // An object answers to its own id and to those of its bases, so both accept the two base ids
    // while the name table alone accepts the first. Unrelated ids and 0 are refused.
    const IsACase cases[] = {
        {0xDF2E12FAu, true, false},  // ZtNameTable
        {0xD18D040Au, true, true},   // ZtRCObject
        {0xDF537371u, true, true},   // ZtObjectBase
        {0x2D6DF390u, false, false}, // ZtNamedValueMap
        {0x5B81E171u, false, false}, // ZtValueArray
        {0u, false, false},
    };
    for (const IsACase& c : cases) {
        EXPECT_EQ(c.nameTable, table->isA(c.id)) << std::hex << c.id;
        // The qualified call bypasses the override in Probe, so the answer comes from the base
        // class alone.
        EXPECT_EQ(c.rcObject, probe->ZtRCObject::isA(c.id)) << std::hex << c.id;
    }
    EXPECT_EQ(0xDF2E12FAu, table->getTypeID());
    EXPECT_TRUE(table->getTypeName() == UnicodeString(u"ZtNameTable"));
    // At the root of the hierarchy, only the root's own id is accepted; the id of the class
    // derived from it is not.
    EXPECT_TRUE(probe->ZtObjectBase::isA(0xDF537371u));
    EXPECT_FALSE(probe->ZtObjectBase::isA(0xD18D040Au));
}

} // namespace

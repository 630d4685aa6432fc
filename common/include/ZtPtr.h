#ifndef ZTPTR_H
#define ZTPTR_H

#include <cstddef>
#include <utility>

#include "ZtCommon.h"

namespace ZtCommonNS {

// Intrusive smart pointer over a ZtRCObject subclass: taking a pointer or
// copying adds one reference, destruction or reassignment drops one, and the
// drop that reaches 0 deletes the object. A null pointer is allowed.
template <class T>
class ZtPtr {
public:
    // Drops one reference of a raw pointer when the scope ends.
    class localRelease {
    public:
        explicit localRelease(T* p) : m_ptr(p) {}
        ~localRelease()
        {
            if (m_ptr)
                m_ptr->release();
        }
        localRelease(const localRelease&) = delete;
        localRelease& operator=(const localRelease&) = delete;

    private:
        T* m_ptr;
    };

    ZtPtr() : m_ptr(nullptr) {}
    ZtPtr(std::nullptr_t) : m_ptr(nullptr) {}
    ZtPtr(T* p) : m_ptr(p)
    {
        if (m_ptr)
            m_ptr->addRef();
    }
    ZtPtr(const ZtPtr& other) : m_ptr(other.m_ptr)
    {
        if (m_ptr)
            m_ptr->addRef();
    }
    // Moving hands the reference over without touching the count.
    ZtPtr(ZtPtr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    template <class U>
    ZtPtr(const ZtPtr<U>& other) : m_ptr(other.get())
    {
        if (m_ptr)
            m_ptr->addRef();
    }
    ~ZtPtr()
    {
        if (m_ptr)
            m_ptr->release();
    }

    // The old object is released only after the new one is held, so
    // self-assignment (and assigning an object that the old one owns) is safe.
    ZtPtr& operator=(const ZtPtr& other) { return assign(other.m_ptr); }
    ZtPtr& operator=(T* p) { return assign(p); }
    ZtPtr& operator=(std::nullptr_t) { return assign(nullptr); }
    template <class U>
    ZtPtr& operator=(const ZtPtr<U>& other)
    {
        return assign(other.get());
    }
    ZtPtr& operator=(ZtPtr&& other) noexcept
    {
        if (this != &other) {
            localRelease old(m_ptr);
            m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
        }
        return *this;
    }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool isNull() const { return m_ptr == nullptr; }

private:
    ZtPtr& assign(T* p)
    {
        localRelease old(m_ptr);
        if (p)
            p->addRef();
        m_ptr = p;
        return *this;
    }

    T* m_ptr;
};

template <class T, class U>
bool operator==(const ZtPtr<T>& a, const ZtPtr<U>& b) { return a.get() == b.get(); }
template <class T, class U>
bool operator!=(const ZtPtr<T>& a, const ZtPtr<U>& b) { return a.get() != b.get(); }
template <class T, class U>
bool operator==(const ZtPtr<T>& a, const U* b) { return a.get() == b; }
template <class T, class U>
bool operator!=(const ZtPtr<T>& a, const U* b) { return a.get() != b; }
template <class T>
bool operator==(const ZtPtr<T>& a, std::nullptr_t) { return a.get() == nullptr; }
template <class T>
bool operator!=(const ZtPtr<T>& a, std::nullptr_t) { return a.get() != nullptr; }

// Non-owning holder of a T*: it never touches the reference count, and its
// destruction only clears it. It has the access operators of ZtPtr.
template <class T>
class ZtNPtr {
public:
    ZtNPtr() : m_ptr(nullptr) {}
    ZtNPtr(std::nullptr_t) : m_ptr(nullptr) {}
    ZtNPtr(T* p) : m_ptr(p) {}
    template <class U>
    ZtNPtr(const ZtPtr<U>& p) : m_ptr(p.get()) {}
    ZtNPtr(const ZtNPtr&) = default;
    ZtNPtr& operator=(const ZtNPtr&) = default;
    ZtNPtr& operator=(T* p)
    {
        m_ptr = p;
        return *this;
    }
    ~ZtNPtr() { m_ptr = nullptr; }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool isNull() const { return m_ptr == nullptr; }

private:
    T* m_ptr;
};

template <class T, class U>
bool operator==(const ZtNPtr<T>& a, const ZtNPtr<U>& b) { return a.get() == b.get(); }
template <class T, class U>
bool operator!=(const ZtNPtr<T>& a, const ZtNPtr<U>& b) { return a.get() != b.get(); }
template <class T>
bool operator==(const ZtNPtr<T>& a, std::nullptr_t) { return a.get() == nullptr; }
template <class T>
bool operator!=(const ZtNPtr<T>& a, std::nullptr_t) { return a.get() != nullptr; }

} // namespace ZtCommonNS

#endif

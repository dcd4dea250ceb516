// Intrusive reference counting for engine objects.
//
// Every engine object (node, action, texture ...) derives from `Ref` and is made by a static
// `create` that returns a `Ptr<T>`. Whoever keeps the object holds a `Ptr`: a parent holds its
// children, a node its actions, the cache its textures. Code that only looks at an object it does
// not own keeps a plain pointer; a `Ptr` converts to one only while it is itself kept (an lvalue),
// so `Sprite* s = Sprite::create(...)` — a pointer to an object nobody keeps — does not compile.
#pragma once

#include <cstdint>
#include <utility>

namespace engine {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++m_refCount; }
    // Drops one reference; the object deletes itself when the last one goes.
    void release()
    {
        if (--m_refCount == 0) delete this;
    }
    uint32_t refCount() const { return m_refCount; }

protected:
    virtual ~Ref() = default;

private:
    uint32_t m_refCount = 0;
};

template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(T* raw) : m_raw(raw)
    {
        if (m_raw) m_raw->retain();
    }
    Ptr(const Ptr& other) : Ptr(other.m_raw) {}
    Ptr(Ptr&& other) noexcept : m_raw(std::exchange(other.m_raw, nullptr)) {}
    template <class U>
    Ptr(const Ptr<U>& other) : Ptr(other.get())
    {
    }
    template <class U>
    Ptr(Ptr<U>&& other) noexcept : m_raw(other.detach())
    {
    }
    ~Ptr()
    {
        if (m_raw) m_raw->release();
    }

    Ptr& operator=(Ptr other) noexcept
    {
        std::swap(m_raw, other.m_raw);
        return *this;
    }

    T* get() const { return m_raw; }
    T* operator->() const { return m_raw; }
    T& operator*() const { return *m_raw; }
    explicit operator bool() const { return m_raw != nullptr; }

    // A kept pointer may be looked at through a plain pointer; a temporary may not.
    operator T*() const& { return m_raw; }
    operator T*() const&& = delete;

    // Gives up ownership without releasing: the caller takes over the reference.
    T* detach() { return std::exchange(m_raw, nullptr); }

    template <class U>
    friend class Ptr;

private:
    T* m_raw = nullptr;
};

template <class T, class U>
bool operator==(const Ptr<T>& a, const U* b)
{
    return a.get() == b;
}

// Makes a new object owned by the returned pointer.
template <class T, class... Args>
Ptr<T> makeRef(Args&&... args)
{
    return Ptr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace engine

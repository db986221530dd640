#pragma once

#include <cassert>
#include <type_traits>
#include <utility>

// Ref<T> owns one reference to a platform object and is never null (except after being moved
// from, when it may only be destroyed or assigned). Copying a Ref takes another reference;
// destroying it releases its reference on the thread that destroys it.
template <typename T> class Ref {
public:
    // Takes a new reference to an object the caller borrows.
    Ref(T& object) noexcept
        : m_ptr(&object)
    {
        m_ptr->retain();
    }

    Ref(const Ref& other) noexcept
        : m_ptr(other.m_ptr)
    {
        m_ptr->retain();
    }

    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) noexcept
        : m_ptr(other.ptr())
    {
        m_ptr->retain();
    }

    Ref(Ref&& other) noexcept
        : m_ptr(std::exchange(other.m_ptr, nullptr))
    {
    }

    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& other) noexcept
        : m_ptr(other.leakRef())
    {
    }

    ~Ref()
    {
        if (m_ptr)
            m_ptr->release();
    }

    Ref& operator=(const Ref& other) noexcept
    {
        Ref copy(other);
        swap(copy);
        return *this;
    }

    Ref& operator=(Ref&& other) noexcept
    {
        Ref moved(std::move(other));
        swap(moved);
        return *this;
    }

    T& get() const noexcept
    {
        assert(m_ptr);
        return *m_ptr;
    }
    T* ptr() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return &get(); }
    T& operator*() const noexcept { return get(); }
    operator T&() const noexcept { return get(); }

    void swap(Ref& other) noexcept { std::swap(m_ptr, other.m_ptr); }

    // Hands the reference to the caller, who must release it.
    [[nodiscard]] T* leakRef() noexcept { return std::exchange(m_ptr, nullptr); }

    template <typename U> friend Ref<U> adoptRef(U& object) noexcept;

private:
    struct AdoptTag { };
    Ref(T& object, AdoptTag) noexcept
        : m_ptr(&object)
    {
    }

    T* m_ptr;
};

// Adopts the reference that a new object starts with.
template <typename T> Ref<T> adoptRef(T& object) noexcept { return Ref<T>(object, typename Ref<T>::AdoptTag {}); }

template <typename T, typename U> bool operator==(const Ref<T>& a, const Ref<U>& b) noexcept
{
    return a.ptr() == b.ptr();
}

template <typename T, typename U> bool operator==(const Ref<T>& a, const U* b) noexcept { return a.ptr() == b; }

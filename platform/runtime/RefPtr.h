/*
 * Declares RefPtr, the nullable counterpart of Ref. Borrowing constructors go through the pointer
 * constructor, which retains only when the pointer is non-null. Constructors taking an rvalue Ref
 * or RefPtr steal its reference through leakRef(), with no change to the count. Assignments build
 * a temporary and swap with it, so the old reference is released when the temporary dies, after
 * the new one is taken.
 */
#pragma once

#include "Ref.h"

#include <cstddef>
#include <utility>

// RefPtr<T> owns one reference to a platform object, or holds none (absent).
template <typename T> class RefPtr {
public:
    RefPtr() noexcept = default;
    RefPtr(std::nullptr_t) noexcept { }

    // Takes a new reference to an object the caller borrows; null stays absent.
    RefPtr(T* object) noexcept
        : m_ptr(object)
    {
        if (m_ptr)
            m_ptr->retain();
    }

    RefPtr(T& object) noexcept
        : RefPtr(&object)
    {
    }

    RefPtr(const RefPtr& other) noexcept
        : RefPtr(other.m_ptr)
    {
    }

    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    RefPtr(const RefPtr<U>& other) noexcept
        : RefPtr(other.get())
    {
    }

    RefPtr(RefPtr&& other) noexcept
        : m_ptr(std::exchange(other.m_ptr, nullptr))
    {
    }

    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    RefPtr(RefPtr<U>&& other) noexcept
        : m_ptr(other.leakRef())
    {
    }

    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    RefPtr(const Ref<U>& other) noexcept
        : RefPtr(other.ptr())
    {
    }

    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    RefPtr(Ref<U>&& other) noexcept
        : m_ptr(other.leakRef())
    {
    }

    ~RefPtr()
    {
        if (m_ptr)
            m_ptr->release();
    }

    RefPtr& operator=(const RefPtr& other) noexcept
    {
        // Copying before the swap keeps self-assignment correct: the count goes up before the old
        // reference is dropped.
        RefPtr copy(other);
        swap(copy);
        return *this;
    }

    RefPtr& operator=(RefPtr&& other) noexcept
    {
        RefPtr moved(std::move(other));
        swap(moved);
        return *this;
    }

    RefPtr& operator=(std::nullptr_t) noexcept
    {
        RefPtr empty;
        swap(empty);
        return *this;
    }

    T* get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

    // An owning non-null reference; the caller has checked that one is held.
    Ref<T> releaseNonNull() noexcept
    {
        assert(m_ptr);
        // The reference moves into the Ref without a retain, and this RefPtr is left absent.
        return adoptRef(*std::exchange(m_ptr, nullptr));
    }

    void swap(RefPtr& other) noexcept { std::swap(m_ptr, other.m_ptr); }
    [[nodiscard]] T* leakRef() noexcept { return std::exchange(m_ptr, nullptr); }

private:
    T* m_ptr = nullptr;
};

template <typename T, typename U> bool operator==(const RefPtr<T>& a, const RefPtr<U>& b) noexcept
{
    return a.get() == b.get();
}

template <typename T> bool operator==(const RefPtr<T>& a, std::nullptr_t) noexcept { return !a; }

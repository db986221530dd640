#pragma once

#include <atomic>
#include <cstddef>

// Counts the platform requests that are outstanding (a geocoding in progress, script work under
// way). The main loop ends at the end of input only once this count is zero and every queue is
// idle. Any thread may begin or end an activity; the count is atomic.
class PlatformActivity {
public:
    // Holds one outstanding activity for its lifetime. Movable; a moved-from token holds none.
    class Token {
    public:
        Token();
        ~Token();
        Token(Token&& other) noexcept;
        Token& operator=(Token&& other) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;

    private:
        bool m_active;
    };

    static size_t outstanding();
};

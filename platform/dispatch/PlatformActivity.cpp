/*
 * Keeps one process-wide atomic count of outstanding activities. Each Token adds one when it is
 * built and removes one when an active token is destroyed. A move hands the activity over, so each
 * activity is counted down exactly once.
 */
#include "PlatformActivity.h"

#include "DispatchQueue.h"

#include <utility>

namespace {
std::atomic<size_t> outstandingActivities { 0 };
}

PlatformActivity::Token::Token()
    : m_active(true)
{
    outstandingActivities.fetch_add(1, std::memory_order_acq_rel);
}

PlatformActivity::Token::~Token()
{
    // Only the fall to zero wakes the main loop, because that is the moment all work may have
    // finished.
    if (m_active && outstandingActivities.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DispatchQueue::notifyStateChanged();
}

PlatformActivity::Token::Token(Token&& other) noexcept
    : m_active(std::exchange(other.m_active, false))
{
}

PlatformActivity::Token& PlatformActivity::Token::operator=(Token&& other) noexcept
{
    if (this != &other) {
        // old takes over this token's activity and ends it when the scope closes.
        Token old(std::move(*this));
        m_active = std::exchange(other.m_active, false);
    }
    return *this;
}

size_t PlatformActivity::outstanding() { return outstandingActivities.load(std::memory_order_acquire); }

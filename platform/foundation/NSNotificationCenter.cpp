/*
 * Keeps registrations in a locked vector, each with a distinct token from a counter. A post
 * snapshots the matching observers under the lock, then calls each one with the lock released.
 * Before each call, it checks again that the registration still exists. This lets observers add or
 * remove registrations during a post.
 */
#include "NSNotificationCenter.h"

#include <algorithm>
#include <memory>
#include <utility>

const Class& NSNotificationCenter::classObject()
{
    static const Class& cls
        = ClassBuilder<NSNotificationCenter>("NSNotificationCenter", &NSObject::classObject()).registerClass();
    return cls;
}

NSNotificationCenter& NSNotificationCenter::defaultCenter()
{
    static NSNotificationCenter* center = new NSNotificationCenter; // Lives to process exit.
    return *center;
}

NSNotificationCenter::Token NSNotificationCenter::addObserver(std::string_view name, Observer observer)
{
    std::lock_guard lock(m_lock);
    Token token = m_nextToken++;
    // The observer is held by shared_ptr, so a post's snapshot keeps it alive even if it is
    // removed mid-post.
    m_registrations.push_back({ token, std::string(name), std::make_shared<Observer>(std::move(observer)) });
    return token;
}

void NSNotificationCenter::removeObserver(Token token)
{
    std::lock_guard lock(m_lock);
    // A token that is not registered, or was already removed, leaves the list unchanged.
    std::erase_if(m_registrations, [token](const Registration& r) { return r.token == token; });
}

void NSNotificationCenter::postNotificationName(std::string_view name, NSObject* object)
{
    std::vector<std::pair<Token, std::shared_ptr<Observer>>> observers;
    {
        std::lock_guard lock(m_lock);
        for (auto& registration : m_registrations) {
            if (registration.name == name)
                observers.emplace_back(registration.token, registration.observer);
        }
    }
    // Observers added during this post are not in the snapshot, so they do not hear it.
    for (auto& [token, observer] : observers) {
        // An earlier observer may have removed this one (its owner going away); it must not hear this post.
        bool stillRegistered;
        {
            std::lock_guard lock(m_lock);
            stillRegistered = std::any_of(m_registrations.begin(), m_registrations.end(),
                [token = token](const Registration& r) { return r.token == token; });
        }
        if (stillRegistered)
            (*observer)(object);
    }
}

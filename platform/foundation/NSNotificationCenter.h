#pragma once

#include "NSObject.h"
#include "NSString.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Named notifications posted to the observers of that name. Observers run synchronously on the
// posting thread, in the order they were added. An observer added while a post is under way hears
// from the next post; one removed is not called again, not even by a post under way on the
// removing thread. Any thread may add, remove or post.
class NSNotificationCenter final : public NSObject {
public:
    using Observer = std::function<void(NSObject* object)>;
    using Token = uint64_t;

    static const Class& classObject();
    static NSNotificationCenter& defaultCenter();

    Token addObserver(std::string_view name, Observer);
    void removeObserver(Token);
    void postNotificationName(std::string_view name, NSObject* object = nullptr);

private:
    NSNotificationCenter() = default;

    struct Registration {
        Token token;
        std::string name;
        std::shared_ptr<Observer> observer;
    };

    std::mutex m_lock;
    Token m_nextToken = 1;
    std::vector<Registration> m_registrations;
};

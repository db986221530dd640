#pragma once

#include "NSObject.h"

#include <map>
#include <string>
#include <string_view>

// An immutable dictionary from string keys to objects, each value held by the dictionary.
// Immutable, so any thread may read it.
class NSDictionary final : public NSObject {
public:
    using Storage = std::map<std::string, Ref<NSObject>, std::less<>>;

    static const Class& classObject();
    static Ref<NSDictionary> create(Storage entries = {});

    size_t count() const { return m_entries.size(); }
    NSObject* objectForKey(std::string_view key) const;
    const Storage& entries() const { return m_entries; }

    bool isEqual(const NSObject& other) const override;
    std::string description() const override;

private:
    explicit NSDictionary(Storage entries)
        : m_entries(std::move(entries))
    {
    }

    Storage m_entries;
};

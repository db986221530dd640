#pragma once

#include "NSObject.h"

#include <initializer_list>
#include <vector>

// An immutable ordered list of objects, each held by the array. Immutable, so any thread may
// read it.
class NSArray final : public NSObject {
public:
    static const Class& classObject();
    static Ref<NSArray> create(std::vector<Ref<NSObject>> objects = {});

    size_t count() const { return m_objects.size(); }
    // Raises NSRangeException past the end, as the platform does.
    NSObject& objectAtIndex(size_t index) const;
    NSObject* firstObject() const { return m_objects.empty() ? nullptr : m_objects.front().ptr(); }
    const std::vector<Ref<NSObject>>& objects() const { return m_objects; }

    bool isEqual(const NSObject& other) const override;
    std::string description() const override;

private:
    explicit NSArray(std::vector<Ref<NSObject>> objects)
        : m_objects(std::move(objects))
    {
    }

    std::vector<Ref<NSObject>> m_objects;
};

inline constexpr const char* NSRangeException = "NSRangeException";

#pragma once

#include "NSObject.h"

// The one object that stands for "no value" inside collections.
class NSNull final : public NSObject {
public:
    static const Class& classObject();
    static NSNull& null();
    std::string description() const override { return "<null>"; }

private:
    NSNull() = default;
};

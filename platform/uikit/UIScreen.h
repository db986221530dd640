#pragma once

#include "CGGeometry.h"
#include "foundation/NSObject.h"

// The device's screen. The main screen lives for the whole process; its bounds never change.
class UIScreen final : public NSObject {
public:
    static const Class& classObject();
    static UIScreen& mainScreen();

    CGRect bounds() const { return m_bounds; }

private:
    explicit UIScreen(CGRect bounds)
        : m_bounds(bounds)
    {
    }

    CGRect m_bounds;
};

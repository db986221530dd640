#pragma once

#include "foundation/NSObject.h"

// A point on the Earth, in degrees.
struct CLLocationCoordinate2D {
    double latitude;
    double longitude;
};

// A location made from a latitude and a longitude. The two numbers are kept exactly as given,
// bit for bit: a NaN, an infinity, -0.0 or a latitude of 91 is neither tested nor altered here;
// what such a coordinate means is for whoever answers a request about it. Immutable, so any
// thread may read it.
class CLLocation final : public NSObject {
public:
    static const Class& classObject();
    // The platform's initWithLatitude:longitude:.
    static Ref<CLLocation> create(double latitude, double longitude);

    CLLocationCoordinate2D coordinate() const { return m_coordinate; }

    std::string description() const override;

private:
    explicit CLLocation(CLLocationCoordinate2D coordinate)
        : m_coordinate(coordinate)
    {
    }

    const CLLocationCoordinate2D m_coordinate;
};

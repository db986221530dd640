/*
 * Registers the CLLocation class, makes locations from two numbers kept as given, and prints one
 * as "<lat,lon>" with each number exactly through CLDegreesText.
 */
#include "CLLocation.h"

#include "CLCoordinateText.h"

const Class& CLLocation::classObject()
{
    static const Class& cls = ClassBuilder<CLLocation>("CLLocation", &NSObject::classObject()).registerClass();
    return cls;
}

Ref<CLLocation> CLLocation::create(double latitude, double longitude)
{
    return adoptRef(*new CLLocation({ latitude, longitude }));
}

std::string CLLocation::description() const
{
    return "<" + CLDegreesText(m_coordinate.latitude) + "," + CLDegreesText(m_coordinate.longitude) + ">";
}

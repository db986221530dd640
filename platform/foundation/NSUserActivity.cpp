/*
 * Registers the user-activity class and makes activities from a type string and an optional web
 * page URL; a null URL leaves the activity without one.
 */
#include "NSUserActivity.h"

const Class& NSUserActivity::classObject()
{
    static const Class& cls = ClassBuilder<NSUserActivity>("NSUserActivity", &NSObject::classObject()).registerClass();
    return cls;
}

Ref<NSUserActivity> NSUserActivity::create(std::string_view activityType, NSURL* webpageURL)
{
    return adoptRef(*new NSUserActivity(NSString::create(activityType), webpageURL));
}

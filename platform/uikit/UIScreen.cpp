#include "UIScreen.h"

const Class& UIScreen::classObject()
{
    static const Class& cls = ClassBuilder<UIScreen>("UIScreen", &NSObject::classObject()).registerClass();
    return cls;
}

UIScreen& UIScreen::mainScreen()
{
    // A phone-sized screen in points; nothing is drawn on it.
    static UIScreen* screen = new UIScreen(CGRect { { 0, 0 }, { 390, 844 } });
    return *screen;
}

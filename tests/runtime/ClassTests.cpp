#include "foundation/NSObjCRuntime.h"
#include "foundation/NSObject.h"
#include "foundation/NSString.h"
#include "runtime/Class.h"
#include "runtime/NSException.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

namespace {

// An abstract class: class-level methods and instance methods, but no factory.
class Instrument : public NSObject {
public:
    static const Class& classObject()
    {
        static const Class& cls
            = ClassBuilder<Instrument>("Instrument", &NSObject::classObject())
                  .classMethod(
                      "family", [](const Class&, std::string_view) { return std::any(std::string("instrument")); })
                  .classMethod("makerFor:",
                      [](const Class& receiver, std::string_view selector) {
                          return std::any(receiver.name() + " " + std::string(selector));
                      })
                  .instanceMethod<&Instrument::tuneTo>("tuneTo:")
                  .registerClass();
        return cls;
    }

    double pitch() const { return m_pitch; }
    void tuneTo(double pitch) { m_pitch = pitch; }

protected:
    Instrument() = default;

private:
    double m_pitch = 0;
};

class Violin final : public Instrument {
public:
    static const Class& classObject()
    {
        static const Class& cls
            = ClassBuilder<Violin>(
                "Violin", &Instrument::classObject(), [] { return initialize(adoptRef(*new Violin)); })
                  .classMethod(
                      "family", [](const Class&, std::string_view) { return std::any(std::string("strings")); })
                  .classMethod("isBowed", [](const Class&, std::string_view) { return std::any(true); })
                  .instanceMethod<&Violin::play>("play:loudly:times:")
                  .instanceMethod<&Violin::scaleBy>("scaleBy:")
                  .instanceMethod<&Violin::setMuted>("setMuted:")
                  .instanceMethod<&Violin::isMuted>("isMuted")
                  .instanceMethod<&Violin::lengthOf>("lengthOf:")
                  .instanceMethod<&Violin::keep>("keep:")
                  .instanceMethod<&Violin::kept>("kept")
                  .registerClass();
        return cls;
    }

    static Ref<Violin> create() { return adoptRef(*new Violin); }

    NSObject& init() override
    {
        NSObject::init();
        m_initialized = true;
        return *this;
    }
    bool initialized() const { return m_initialized; }

    Ref<NSString> play(NSString* music, bool loudly, int64_t times)
    {
        return NSString::create(
            (music ? music->utf8() : "(nothing)") + (loudly ? " loudly x" : " softly x") + std::to_string(times));
    }
    double scaleBy(double factor) const { return pitch() * factor; }
    void setMuted(bool muted) { m_muted = muted; }
    bool isMuted() const { return m_muted; }
    int64_t lengthOf(NSString& text) const { return static_cast<int64_t>(text.utf8().size()); }
    void keep(NSString* text) { m_kept = text; }
    NSString* kept() const { return m_kept.get(); }

private:
    Violin() = default;

    bool m_initialized = false;
    bool m_muted = false;
    RefPtr<NSString> m_kept;
};

// Obtained only by the lookup case, so that the table does not know it before.
class LateClass final : public NSObject {
public:
    static const Class& classObject()
    {
        static const Class& cls = ClassBuilder<LateClass>("LateClass", &NSObject::classObject()).registerClass();
        return cls;
    }
};

TEST(Class, DescriptorCarriesPlainNameAndSuperclass)
{
    const Class& violin = Violin::classObject();
    EXPECT_EQ(violin.name(), "Violin");
    ASSERT_EQ(violin.superclass(), &Instrument::classObject());
    EXPECT_EQ(violin.superclass()->superclass(), &NSObject::classObject());
    EXPECT_EQ(NSObject::classObject().superclass(), nullptr);

    EXPECT_TRUE(violin.isSubclassOf(violin));
    EXPECT_TRUE(violin.isSubclassOf(Instrument::classObject()));
    EXPECT_TRUE(violin.isSubclassOf(NSObject::classObject()));
    EXPECT_FALSE(Instrument::classObject().isSubclassOf(violin));
    EXPECT_FALSE(violin.isSubclassOf(NSString::classObject()));
}

TEST(Class, MakeInstanceBuildsAndInitializesAnOwnedInstance)
{
    const int64_t liveBefore = RTObject::liveObjectCountForTesting();
    {
        ASSERT_TRUE(Violin::classObject().canMakeInstances());
        Ref<RTObject> instance = Violin::classObject().makeInstance();
        auto* violin = dynamic_cast<Violin*>(instance.ptr());
        ASSERT_NE(violin, nullptr);
        EXPECT_TRUE(violin->initialized());
        EXPECT_EQ(instance->retainCount(), 1);

        Ref<RTObject> second = Violin::classObject().makeInstance();
        EXPECT_NE(second.ptr(), instance.ptr());
    }
    EXPECT_EQ(RTObject::liveObjectCountForTesting(), liveBefore);
}

TEST(Class, AClassWithoutAFactoryRaisesOnMakeInstance)
{
    const Class& instrument = Instrument::classObject();
    EXPECT_FALSE(instrument.canMakeInstances());
    try {
        (void)instrument.makeInstance();
        FAIL() << "an abstract class made an instance";
    } catch (const NSException& exception) {
        EXPECT_EQ(exception.name(), NSInvalidArgumentException);
        EXPECT_NE(exception.reason().find("Instrument"), std::string::npos) << exception.reason();
    }
}

TEST(Class, ClassMethodsAreFoundOnTheClassThenOnItsSuperclasses)
{
    const Class& violin = Violin::classObject();

    const ClassMethod* family = violin.findClassMethod("family");
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(std::any_cast<std::string>((*family)(violin, "family")), "strings");

    const ClassMethod* inherited = violin.findClassMethod("makerFor:");
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(std::any_cast<std::string>((*inherited)(violin, "makerFor:")), "Violin makerFor:");

    const ClassMethod* baseFamily = Instrument::classObject().findClassMethod("family");
    ASSERT_NE(baseFamily, nullptr);
    EXPECT_EQ(std::any_cast<std::string>((*baseFamily)(Instrument::classObject(), "family")), "instrument");

    EXPECT_EQ(Instrument::classObject().findClassMethod("isBowed"), nullptr);
    EXPECT_EQ(violin.findClassMethod("missing"), nullptr);
}

TEST(Class, ClassMethodsListsOnlyTheClassesOwnInNameOrder)
{
    std::vector<std::string> names;
    for (auto& [name, method] : Violin::classObject().classMethods())
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string> { "family", "isBowed" }));
    EXPECT_TRUE(NSObject::classObject().classMethods().empty());
}

struct ParameterTypesCase {
    const char* selector;
    std::vector<std::string> types;
};

class InstanceMethodParameterTypes : public testing::TestWithParam<ParameterTypesCase> { };

TEST_P(InstanceMethodParameterTypes, AreRecordedInThePlatformsSpelling)
{
    const InstanceMethod* method = Violin::classObject().findInstanceMethod(GetParam().selector);
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->selector, GetParam().selector);
    EXPECT_EQ(method->parameterTypes, GetParam().types);
}

INSTANTIATE_TEST_SUITE_P(Class, InstanceMethodParameterTypes,
    testing::Values(ParameterTypesCase { "play:loudly:times:", { "NSString*", "BOOL", "NSInteger" } },
        ParameterTypesCase { "scaleBy:", { "double" } }, ParameterTypesCase { "setMuted:", { "BOOL" } },
        ParameterTypesCase { "isMuted", {} }, ParameterTypesCase { "lengthOf:", { "NSString*" } },
        ParameterTypesCase { "tuneTo:", { "double" } }));

TEST(Class, InstanceMethodsAreFoundBySelectorThroughSuperclasses)
{
    const Class& violin = Violin::classObject();
    EXPECT_TRUE(violin.respondsToSelector("play:loudly:times:"));
    EXPECT_TRUE(violin.respondsToSelector("tuneTo:"));
    EXPECT_FALSE(Instrument::classObject().respondsToSelector("play:loudly:times:"));
    EXPECT_FALSE(violin.respondsToSelector("play"));
    EXPECT_FALSE(violin.respondsToSelector("play:loudly:"));
}

TEST(Class, InvokingAMethodPassesArgumentsInSelectorOrderAndWrapsTheResult)
{
    Ref<Violin> violin = Violin::create();
    const Class& cls = Violin::classObject();

    MethodArgument played
        = cls.findInstanceMethod("play:loudly:times:")
              ->invoke(violin,
                  std::vector<MethodArgument> { RefPtr<RTObject>(NSString::create("Partita")), true, int64_t { 3 } });
    auto* text = dynamic_cast<NSString*>(std::get<RefPtr<RTObject>>(played).get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->utf8(), "Partita loudly x3");
    EXPECT_EQ(text->retainCount(), 1);

    MethodArgument absentMusic
        = cls.findInstanceMethod("play:loudly:times:")
              ->invoke(violin, std::vector<MethodArgument> { RefPtr<RTObject>(), false, int64_t { -1 } });
    EXPECT_EQ(dynamic_cast<NSString&>(*std::get<RefPtr<RTObject>>(absentMusic)).utf8(), "(nothing) softly x-1");

    MethodArgument tuned = cls.findInstanceMethod("tuneTo:")->invoke(violin, std::vector<MethodArgument> { 440.0 });
    EXPECT_TRUE(std::holds_alternative<std::monostate>(tuned));
    EXPECT_EQ(violin->pitch(), 440.0);

    MethodArgument scaled = cls.findInstanceMethod("scaleBy:")->invoke(violin, std::vector<MethodArgument> { 0.5 });
    EXPECT_EQ(std::get<double>(scaled), 220.0);

    cls.findInstanceMethod("setMuted:")->invoke(violin, std::vector<MethodArgument> { true });
    EXPECT_TRUE(std::get<bool>(cls.findInstanceMethod("isMuted")->invoke(violin, {})));

    MethodArgument length
        = cls.findInstanceMethod("lengthOf:")
              ->invoke(violin, std::vector<MethodArgument> { RefPtr<RTObject>(NSString::create("abcd")) });
    EXPECT_EQ(std::get<int64_t>(length), 4);
}

TEST(Class, AnArgumentOwnsItsObjectAndAMethodThatKeepsItTakesItsOwnReference)
{
    Ref<Violin> violin = Violin::create();
    Ref<NSString> text = NSString::create("kept");
    const Class& cls = Violin::classObject();
    {
        std::vector<MethodArgument> arguments { RefPtr<RTObject>(text) };
        EXPECT_EQ(text->retainCount(), 2);
        cls.findInstanceMethod("keep:")->invoke(violin, arguments);
        EXPECT_EQ(text->retainCount(), 3);
    }
    EXPECT_EQ(text->retainCount(), 2);
    MethodArgument kept = cls.findInstanceMethod("kept")->invoke(violin, {});
    EXPECT_EQ(std::get<RefPtr<RTObject>>(kept).get(), text.ptr());
    EXPECT_EQ(text->retainCount(), 3);
}

TEST(Class, AWrongArgumentCountRaises)
{
    Ref<Violin> violin = Violin::create();
    const InstanceMethod* method = Violin::classObject().findInstanceMethod("play:loudly:times:");
    try {
        method->invoke(violin, std::vector<MethodArgument> { RefPtr<RTObject>(), true });
        FAIL() << "a call with two arguments for three went through";
    } catch (const NSException& exception) {
        EXPECT_EQ(exception.name(), NSInvalidArgumentException);
        EXPECT_EQ(exception.reason(), "method takes 3 arguments, 2 given");
    }
}

struct MismatchedArgument {
    const char* name;
    MethodArgument argument;
};

class MismatchedObjectArgument : public testing::TestWithParam<MismatchedArgument> { };

// An object parameter never receives a value of the wrong kind: the call raises instead.
TEST_P(MismatchedObjectArgument, Raises)
{
    Ref<Violin> violin = Violin::create();
    const InstanceMethod* method = Violin::classObject().findInstanceMethod("lengthOf:");
    EXPECT_THROW(method->invoke(violin, std::vector<MethodArgument> { GetParam().argument }), NSException);
}

INSTANTIATE_TEST_SUITE_P(Class, MismatchedObjectArgument,
    testing::Values(MismatchedArgument { "number", MethodArgument(2.5) },
        MismatchedArgument { "otherClass", MethodArgument(RefPtr<RTObject>(NSObject::create())) }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Class, AnEmptyArgumentIsAnAbsentObject)
{
    Ref<Violin> violin = Violin::create();
    MethodArgument played
        = Violin::classObject()
              .findInstanceMethod("play:loudly:times:")
              ->invoke(violin, std::vector<MethodArgument> { MethodArgument(), false, int64_t { 1 } });
    EXPECT_EQ(dynamic_cast<NSString&>(*std::get<RefPtr<RTObject>>(played)).utf8(), "(nothing) softly x1");
}

TEST(Class, NSStringFromClassGivesExactlyThePlainName)
{
    EXPECT_EQ(NSStringFromClass(Violin::classObject())->utf8(), "Violin");
    EXPECT_EQ(NSStringFromClass(NSObject::classObject())->utf8(), "NSObject");
    EXPECT_EQ(NSStringFromClass(NSString::classObject())->utf8(), "NSString");
}

TEST(Class, AClassIsFoundByNameOnlyOnceItHasBeenObtained)
{
    Ref<NSString> name = NSString::create("LateClass");
    EXPECT_EQ(Class::lookup("LateClass"), nullptr);
    EXPECT_EQ(NSClassFromString(name.ptr()), nullptr);

    const Class& late = LateClass::classObject();

    EXPECT_EQ(Class::lookup("LateClass"), &late);
    EXPECT_EQ(NSClassFromString(name.ptr()), &late);
    EXPECT_EQ(&LateClass::classObject(), &late);
}

TEST(Class, NSClassFromStringAnswersAbsentForAbsentOrUnknownNames)
{
    EXPECT_EQ(NSClassFromString(nullptr), nullptr);
    EXPECT_EQ(NSClassFromString(NSString::create("").ptr()), nullptr);
    EXPECT_EQ(NSClassFromString(NSString::create("NoSuchClass").ptr()), nullptr);
    Violin::classObject();
    EXPECT_EQ(NSClassFromString(NSString::create("violin").ptr()), nullptr);
    EXPECT_EQ(NSClassFromString(NSString::create("Violin ").ptr()), nullptr);
    EXPECT_EQ(NSClassFromString(NSString::create("Violin").ptr()), &Violin::classObject());
}

TEST(ClassDeathTest, TwoClassesOfOneNameEndTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Class::registerClass(std::make_unique<Class>("Twice", nullptr, Class::Factory {}));
            Class::registerClass(std::make_unique<Class>("Twice", nullptr, Class::Factory {}));
        },
        "two classes are named Twice");
}

} // namespace

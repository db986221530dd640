#include "LaunchScreenTestSupport.h"

#include "launchscreen/LSLaunchScreen.h"
#include "launchscreen/LSStoryboard.h"

#include "runtime/NSException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

using ::testing::AllOf;
using ::testing::HasSubstr;

using Storyboard = LaunchScreenTest;

TEST_F(Storyboard, ApplicationsBootSplashNamesItsInitialViewControllerAndItsViewsFrame)
{
    Ref<LSStoryboard> storyboard = LSStoryboard::storyboardWithName("BootSplash");
    EXPECT_EQ(storyboard->name(), "BootSplash");
    EXPECT_EQ(storyboard->initialViewControllerIdentifier(), "bootSplashController");
    EXPECT_EQ(storyboard->initialViewFrame(), (CGRect { { 0, 0 }, { 390, 844 } }));
}

namespace {

// A storyboard resource that the launch screen cannot use, and what the reason says beyond its name.
struct MalformedStoryboard {
    const char* description;
    const char* contents;
    const char* reason;
};

void PrintTo(const MalformedStoryboard& row, std::ostream* out) { *out << row.description; }

} // namespace

class MalformedStoryboardTest : public LaunchScreenTest, public ::testing::WithParamInterface<MalformedStoryboard> { };

TEST_P(MalformedStoryboardTest, ShowRaisesNamingTheStoryboardAndAddsNothing)
{
    writeResource("Broken.storyboard", GetParam().contents);
    SHRootView& rootView = makeRootView(quietBundle);
    Ref<NSString> name = NSString::create("Broken");
    try {
        LSLaunchScreen::showWithStoryboard(name, rootView);
        ADD_FAILURE() << "nothing raised";
    } catch (const NSException& exception) {
        EXPECT_EQ(exception.name(), NSInvalidArgumentException);
        EXPECT_THAT(exception.reason(), AllOf(HasSubstr("'Broken'"), HasSubstr(GetParam().reason)));
    }
    EXPECT_TRUE(rootView.subviews().empty());
    EXPECT_FALSE(LSLaunchScreen::isVisible());
    EXPECT_EQ(journalCount("launch screen: show Broken over root view"), 0u);
}

#define STORYBOARD_OPEN                                                                                                \
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"                                                                     \
    "<document type=\"com.apple.InterfaceBuilder3.CocoaTouch.Storyboard.XIB\" version=\"3.0\" "
#define SCENE_OPEN "<scenes><scene sceneID=\"s\"><objects>"
#define SCENE_CLOSE "</objects></scene></scenes></document>"

INSTANTIATE_TEST_SUITE_P(LaunchScreen, MalformedStoryboardTest,
    ::testing::Values(MalformedStoryboard { "empty file", "", "not a readable XML document" },
        MalformedStoryboard { "not XML", "{\"initialViewController\": \"c\"}", "not a readable XML document" },
        MalformedStoryboard { "unclosed element", STORYBOARD_OPEN "initialViewController=\"c\">" SCENE_OPEN,
            "not a readable XML document" },
        MalformedStoryboard {
            "another XML document", "<?xml version=\"1.0\"?><html><body/></html>", "not a storyboard document" },
        MalformedStoryboard { "interface document that is not a storyboard",
            "<document type=\"com.apple.InterfaceBuilder3.CocoaTouch.XIB\" initialViewController=\"c\">" SCENE_OPEN
            "<viewController id=\"c\"><view key=\"view\" id=\"v\"/></viewController>" SCENE_CLOSE,
            "not a storyboard document" },
        MalformedStoryboard { "no initialViewController attribute",
            STORYBOARD_OPEN ">" SCENE_OPEN
                            "<viewController id=\"c\"><view key=\"view\" id=\"v\"/></viewController>" SCENE_CLOSE,
            "no initial view controller" },
        MalformedStoryboard { "empty initialViewController attribute",
            STORYBOARD_OPEN "initialViewController=\"\">" SCENE_OPEN
                            "<viewController id=\"c\"><view key=\"view\" id=\"v\"/></viewController>" SCENE_CLOSE,
            "no initial view controller" },
        MalformedStoryboard { "initial controller id not found",
            STORYBOARD_OPEN "initialViewController=\"elsewhere\">" SCENE_OPEN
                            "<viewController id=\"c\"><view key=\"view\" id=\"v\"/></viewController>" SCENE_CLOSE,
            "'elsewhere' is not in the document" },
        MalformedStoryboard { "controller without a view",
            STORYBOARD_OPEN "initialViewController=\"c\">" SCENE_OPEN
                            "<viewController id=\"c\" sceneMemberID=\"viewController\"/>" SCENE_CLOSE,
            "has no view" },
        MalformedStoryboard { "controller whose only view is not its main view",
            STORYBOARD_OPEN
            "initialViewController=\"c\">" SCENE_OPEN
            "<viewController id=\"c\"><view key=\"contentView\" id=\"v\"/></viewController>" SCENE_CLOSE,
            "has no view" }),
    [](const ::testing::TestParamInfo<MalformedStoryboard>& row) {
        std::string name;
        for (const char* c = row.param.description; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

#undef STORYBOARD_OPEN
#undef SCENE_OPEN
#undef SCENE_CLOSE

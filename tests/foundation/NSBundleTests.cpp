/*
 * Tests NSBundle resource lookup against a throwaway package built in a temporary folder. The
 * fixture creates files, an empty directory named like a resource, and a file inside a subfolder.
 * Lookups are then checked for present files, directories, subfolders and letter case. TearDown
 * resets any main-bundle override before deleting the folder, so later tests see the executable's
 * folder again.
 */
#include "foundation/NSBundle.h"
#include "runtime/PlatformJournal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An application package in a folder of its own, with blanks in its name as a user's folder may
// have: a few resources, and a directory named like a resource.
class NSBundleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so afterwards the string holds the
        // created folder's path.
        std::string pattern = (fs::temp_directory_path() / "qm bundle test XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_package = fs::path(m_root) / "Quillmarsh Test.app";
        fs::create_directory(m_package);
        write("main.jsbundle", "// scripts");
        write("GoogleService-Info.plist", "<plist/>");
        write("LICENSE", "text");
        fs::create_directory(m_package / "assets.bundle");
        fs::create_directory(m_package / "nested");
        write("nested/inner.json", "{}");
    }

    void TearDown() override
    {
        // An empty path clears the override a test may have set.
        NSBundle::setMainBundlePathForTesting("");
        // Removal errors are ignored so cleanup never fails a test.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // Names may include a subfolder, as with nested/inner.json, but that folder must already
    // exist.
    void write(const std::string& name, const std::string& contents) { std::ofstream(m_package / name) << contents; }

    std::string packagePath() const { return m_package.string(); }

private:
    fs::path m_root;
    fs::path m_package;
};

TEST_F(NSBundleTest, APresentResourceIsAFileURLInsideThePackage)
{
    Ref<NSBundle> bundle = NSBundle::bundleWithPath(packagePath());
    EXPECT_EQ(bundle->bundlePath(), packagePath());

    RefPtr<NSURL> url = bundle->URLForResource("main", "jsbundle");
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->path(), packagePath() + "/main.jsbundle");
    // The absolute string percent-encodes the space as %20, while path() keeps it raw.
    EXPECT_NE(url->absoluteString().find("Quillmarsh%20Test.app/main.jsbundle"), std::string::npos)
        << url->absoluteString();

    RefPtr<NSURL> plist = bundle->URLForResource("GoogleService-Info", "plist");
    ASSERT_TRUE(plist);
    EXPECT_EQ(plist->path(), packagePath() + "/GoogleService-Info.plist");
}

TEST_F(NSBundleTest, AnEmptyExtensionLooksTheNameUpAsItStands)
{
    Ref<NSBundle> bundle = NSBundle::bundleWithPath(packagePath());
    RefPtr<NSURL> license = bundle->URLForResource("LICENSE", "");
    ASSERT_TRUE(license);
    EXPECT_EQ(license->path(), packagePath() + "/LICENSE");
    // With no extension, a name that already contains a dot is looked up as the full file name.
    RefPtr<NSURL> whole = bundle->URLForResource("main.jsbundle", "");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->path(), packagePath() + "/main.jsbundle");
}

TEST_F(NSBundleTest, MissingResourcesAndDirectoriesAreAbsent)
{
    Ref<NSBundle> bundle = NSBundle::bundleWithPath(packagePath());
    struct Case {
        const char* name;
        const char* extension;
    };
    // The misses include a wrong extension, wrong case, an extensionless name whose file has one,
    // directories named as resources, an empty name, and a file that exists only in a subfolder.
    for (Case c :
        { Case { "missing", "jsbundle" }, Case { "main", "js" }, Case { "Main", "jsbundle" }, Case { "main", "" },
            Case { "assets", "bundle" }, Case { "nested", "" }, Case { "", "" }, Case { "inner", "json" } }) {
        EXPECT_FALSE(bundle->URLForResource(c.name, c.extension)) << c.name << "." << c.extension;
    }
}

TEST_F(NSBundleTest, EachLookupReadsTheDiskAfresh)
{
    Ref<NSBundle> bundle = NSBundle::bundleWithPath(packagePath());
    // A miss is not cached: writing the file later makes the same lookup succeed.
    EXPECT_FALSE(bundle->URLForResource("late", "txt"));
    write("late.txt", "now here");
    EXPECT_TRUE(bundle->URLForResource("late", "txt"));
}

TEST_F(NSBundleTest, LookupsAreJournaled)
{
    PlatformJournal::clear();
    (void)NSBundle::bundleWithPath(packagePath())->URLForResource("main", "jsbundle");
    // The journal records the name and extension joined by a dot.
    EXPECT_EQ(PlatformJournal::entries(), (std::vector<std::string> { "bundle: look up resource main.jsbundle" }));
    PlatformJournal::clear();
}

TEST_F(NSBundleTest, TheMainBundleIsTheExecutablesFolderUnlessATestMovesIt)
{
    // /proc/self/exe links to the running binary, so its parent folder is the expected default
    // bundle path.
    const std::string executableFolder = fs::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(NSBundle::mainBundle()->bundlePath(), executableFolder);

    NSBundle::setMainBundlePathForTesting(packagePath());
    Ref<NSBundle> moved = NSBundle::mainBundle();
    EXPECT_EQ(moved->bundlePath(), packagePath());
    RefPtr<NSURL> url = moved->URLForResource("main", "jsbundle");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), packagePath() + "/main.jsbundle");

    NSBundle::setMainBundlePathForTesting("");
    EXPECT_EQ(NSBundle::mainBundle()->bundlePath(), executableFolder);
}

} // namespace

/*
 * Builds a temporary package folder for one test and points the main bundle at it until the object
 * is destroyed. The folder gets the launch storyboard and cloud services settings copied from the
 * source tree, a social-network settings file holding the build's application identifier, and the
 * silent script bundle. A test then uses write or remove to change any file.
 */
#include "TestPackage.h"

#include "BuildSettings.h"

#include <fstream>
#include <stdexcept>
#include <unistd.h>

#ifndef QM_SOURCE_DIR
#error "QM_SOURCE_DIR must name the source tree"
#endif

TestPackage::TestPackage()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmarsh-package-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary package folder");
    m_folder = pattern;
    std::filesystem::copy_file(
        std::filesystem::path(QM_SOURCE_DIR) / "resources/BootSplash.storyboard", m_folder / "BootSplash.storyboard");
    std::filesystem::copy_file(std::filesystem::path(QM_SOURCE_DIR) / "resources/CloudServices-Info.json",
        m_folder / "CloudServices-Info.json");
    write("SocialNetwork-Info.json", std::string("{\"appId\": \"") + QMSocialNetworkApplicationIdentifier + "\"}");
    write("main.jsbundle", silentBundle());
    NSBundle::setMainBundlePathForTesting(m_folder.string());
}

TestPackage::~TestPackage()
{
    // The main bundle path is reset before the folder is removed; the error_code overload keeps
    // remove_all from throwing in the destructor.
    NSBundle::setMainBundlePathForTesting("");
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
}

void TestPackage::write(const std::string& name, const std::string& contents) const
{
    // trunc replaces any earlier contents; the temporary stream is flushed and closed at the end
    // of the statement.
    std::ofstream(m_folder / name, std::ios::binary | std::ios::trunc) << contents;
}

// remove_all deletes a file or a folder, and does nothing if the name is absent.
void TestPackage::remove(const std::string& name) const { std::filesystem::remove_all(m_folder / name); }

const char* TestPackage::listeningBundle()
{
    return R"JS(
host.registerComponent("Quillmarsh", function (properties) {
  host.addURLListener(function (event) { console.log("test bundle heard " + event.url); });
});
)JS";
}

const char* TestPackage::silentBundle()
{
    return R"JS(
host.registerComponent("Quillmarsh", function (properties) {});
)JS";
}

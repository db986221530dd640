/*
 * Loads a storyboard's XML with tinyxml2 and checks it step by step, raising
 * NSInvalidArgumentException naming the storyboard at the first failing step: missing file,
 * unreadable XML, wrong root, no initial controller, controller not found, or no view. Only the
 * controller's identifier and its view's frame are kept.
 */
#include "LSStoryboard.h"

#include "foundation/NSBundle.h"
#include "runtime/NSException.h"

#include <cstring>
#include <tinyxml2.h>

namespace {

[[noreturn]] void raiseInvalid(const std::string& name, const std::string& why)
{
    NSException::raise(NSInvalidArgumentException, "Storyboard '" + name + "': " + why);
}

const tinyxml2::XMLElement* findById(const tinyxml2::XMLElement* element, const char* id)
{
    // Searches depth-first in document order: each element is tested before its children, and its
    // children before its next sibling, so the first matching id in the file wins.
    for (; element; element = element->NextSiblingElement()) {
        if (const char* value = element->Attribute("id"); value && std::strcmp(value, id) == 0)
            return element;
        if (auto* found = findById(element->FirstChildElement(), id))
            return found;
    }
    return nullptr;
}

} // namespace

const Class& LSStoryboard::classObject()
{
    static const Class& cls = ClassBuilder<LSStoryboard>("LSStoryboard", &NSObject::classObject()).registerClass();
    return cls;
}

Ref<LSStoryboard> LSStoryboard::storyboardWithName(const std::string& name)
{
    RefPtr<NSURL> url = NSBundle::mainBundle()->URLForResource(name, "storyboard");
    if (!url)
        NSException::raise(
            NSInvalidArgumentException, "Could not find a storyboard named '" + name + "' in the main bundle");

    tinyxml2::XMLDocument document;
    // The URL's path is percent-decoded first, so a name containing a space reaches LoadFile as a
    // plain file path.
    if (document.LoadFile(url->path().c_str()) != tinyxml2::XML_SUCCESS)
        raiseInvalid(name, std::string("not a readable XML document (") + document.ErrorStr() + ")");
    const tinyxml2::XMLElement* root = document.RootElement();
    const char* type = root ? root->Attribute("type") : nullptr;
    // The root must be an element named "document" whose type attribute contains "Storyboard"; the
    // order of the tests keeps Name() from being called on a null root.
    if (!root || std::strcmp(root->Name(), "document") != 0 || !type || !std::strstr(type, "Storyboard"))
        raiseInvalid(name, "not a storyboard document");
    const char* initialId = root->Attribute("initialViewController");
    if (!initialId || !*initialId)
        raiseInvalid(name, "no initial view controller");
    const tinyxml2::XMLElement* controller = findById(root->FirstChildElement(), initialId);
    if (!controller)
        raiseInvalid(name, std::string("the initial view controller '") + initialId + "' is not in the document");

    const tinyxml2::XMLElement* view = controller->FirstChildElement("view");
    // Only a view child whose key is "view" counts; other view children of the controller are
    // skipped.
    while (view && !(view->Attribute("key") && std::strcmp(view->Attribute("key"), "view") == 0))
        view = view->NextSiblingElement("view");
    if (!view)
        raiseInvalid(name, "the initial view controller has no view");

    CGRect frame;
    for (auto* rect = view->FirstChildElement("rect"); rect; rect = rect->NextSiblingElement("rect")) {
        // When several frame rects exist, the last one wins; a missing coordinate reads as 0,
        // tinyxml2's default, so width="390" height="844" alone gives the frame 0, 0, 390, 844.
        if (rect->Attribute("key") && std::strcmp(rect->Attribute("key"), "frame") == 0) {
            frame = CGRect { { rect->DoubleAttribute("x"), rect->DoubleAttribute("y") },
                { rect->DoubleAttribute("width"), rect->DoubleAttribute("height") } };
        }
    }
    return adoptRef(*new LSStoryboard(name, initialId, frame));
}

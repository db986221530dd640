/*
 * Keeps one process-wide list of the texts that scripts pass to the probe's note method, in call
 * order, and lets tests read a copy of it or clear it. A mutex guards every access to the list.
 * The class registration exposes note under the selector "note:" and adds an export entry whose
 * lookup returns the static descriptor below.
 */
#include "ScriptProbe.h"

#include "dispatch/DispatchQueue.h"

#include <mutex>

namespace {

struct NoteList {
    std::mutex lock;
    std::vector<std::string> notes;
};

NoteList& noteList()
{
    static auto* list = new NoteList; // Never destroyed: a module queue may still note during exit.
    return *list;
}

// A namespace-scope constant, so the pointer that the export lookup hands out stays valid for the
// whole run.
constexpr SHExportedMethod noteExport { "", "note:(NSString*)text", false };

} // namespace

const Class& ScriptProbe::classObject()
{
    static const Class& cls = ClassBuilder<ScriptProbe>(
        "ScriptProbe", &NSObject::classObject(), [] { return initialize(adoptRef(*new ScriptProbe)); })
                                  .classMethod(std::string(SHExportPrefix) + "1",
                                      [](const Class&, std::string_view) -> std::any { return &noteExport; })
                                  .instanceMethod<&ScriptProbe::note>("note:")
                                  .registerClass();
    return cls;
}

void ScriptProbe::note(NSString* text)
{
    {
        std::lock_guard lock(noteList().lock);
        // A null text is recorded as "(null)", so the list still gains one entry per call.
        noteList().notes.push_back(text ? text->utf8() : "(null)");
    }
    // Called after the lock is released, so a woken main loop that reads notes() does not wait on
    // this thread.
    DispatchQueue::notifyStateChanged();
}

std::vector<std::string> ScriptProbe::notes()
{
    std::lock_guard lock(noteList().lock);
    // Returns a copy taken under the lock, so callers can inspect it while scripts keep noting.
    return noteList().notes;
}

void ScriptProbe::clearNotes()
{
    std::lock_guard lock(noteList().lock);
    noteList().notes.clear();
}

/*
 * Keeps, per thread, a stack of open autorelease scopes linked through each scope's saved outer
 * scope. Closing a scope releases everything added to it and makes the outer scope innermost
 * again.
 */
#include "AutoreleasePool.h"

#include <cassert>
#include <cstdio>

namespace {
thread_local AutoreleasePool* innermostPool = nullptr;
thread_local size_t poolDepth = 0;
} // namespace

AutoreleasePool::AutoreleasePool()
    : m_outer(innermostPool)
{
    innermostPool = this;
    ++poolDepth;
}

AutoreleasePool::~AutoreleasePool()
{
    assert(innermostPool == this);
    // Releasing may autorelease further objects into this same scope; drain until it is empty.
    while (!m_objects.empty()) {
        // Swapping first means a release that autoreleases again fills m_objects for the next
        // pass, not the vector being walked.
        std::vector<const RTObject*> objects;
        objects.swap(m_objects);
        for (const RTObject* object : objects)
            object->release();
    }
    innermostPool = m_outer;
    --poolDepth;
}

size_t AutoreleasePool::depth() { return poolDepth; }

void AutoreleasePool::add(const RTObject& object)
{
    if (!innermostPool) {
        std::fputs("runtime: object autoreleased with no autorelease scope open; leaking\n", stderr);
        return;
    }
    innermostPool->m_objects.push_back(&object);
}

#pragma once

#include "runtime/RTObject.h"
#include "runtime/Ref.h"

#include <string>

// A plain runtime object for lifetime tests. Owned through Ref/RefPtr like any platform object;
// the tests watch its count and its destruction.
class Probe : public RTObject {
public:
    static Ref<Probe> create(std::string name = {}) { return adoptRef(*new Probe(std::move(name))); }

    const std::string& name() const { return m_name; }

protected:
    explicit Probe(std::string name)
        : m_name(std::move(name))
    {
    }

private:
    std::string m_name;
};

// A subclass, for the conversions from Ref<Derived> to Ref<Base>.
class DerivedProbe final : public Probe {
public:
    static Ref<DerivedProbe> create() { return adoptRef(*new DerivedProbe); }

private:
    DerivedProbe()
        : Probe("derived")
    {
    }
};

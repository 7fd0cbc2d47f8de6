/*
 * Keeps one table from identifier to factory and type for the whole process. The templates in the
 * header erase the type on the way in and restore it on the way out, relying on the check made
 * here.
 */
#include "runtime/device/Extensions.h"

#include <map>

namespace rt {

namespace {

struct Entry {
    std::type_index type;
    std::function<std::shared_ptr<void>()> factory;
};

std::map<std::string, Entry>& registry()
{
    static std::map<std::string, Entry> entries;
    return entries;
}

}  // namespace

Extensions::Registration& Extensions::Registration::operator=(Registration&& other) noexcept
{
    // Assigning a handle to itself must not end its registration. Otherwise the old one ends and
    // the other handle is left empty.
    if (this != &other) {
        if (!id_.empty())
            Extensions::remove(id_);
        id_ = std::exchange(other.id_, {});
    }
    return *this;
}

Extensions::Registration::~Registration()
{
    if (!id_.empty())
        Extensions::remove(id_);
}

void Extensions::addErased(const std::string& id, std::type_index type, std::function<std::shared_ptr<void>()> factory)
{
    registry().insert_or_assign(id, Entry{type, std::move(factory)});
}

std::shared_ptr<void> Extensions::openErased(const std::string& id, std::type_index type, std::string& error)
{
    auto it = registry().find(id);
    if (it == registry().end()) {
        error = "no extension \"" + id + "\" on this device";
        return nullptr;
    }
    // The caller casts the void pointer back without a check, so the type must match exactly; a
    // base class does not count.
    if (it->second.type != type) {
        error = "extension \"" + id + "\" is of another kind";
        return nullptr;
    }
    std::shared_ptr<void> made = it->second.factory();
    if (!made)
        error = "extension \"" + id + "\" could not be created";
    return made;
}

void Extensions::remove(const std::string& id)
{
    registry().erase(id);
}

}  // namespace rt

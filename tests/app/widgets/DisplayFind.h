#pragma once

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/TextField.h"

#include <string_view>

namespace tovira::testing {

// The first object of that name under `root` (itself included), depth first.
inline rt::DisplayObject* findNamed(rt::DisplayObject& root, std::string_view name)
{
    if (root.name() == name)
        return &root;
    if (auto* c = dynamic_cast<rt::DisplayObjectContainer*>(&root))
        for (int i = 0; i < c->numChildren(); ++i)
            if (rt::DisplayObject* hit = findNamed(*c->childAt(i), name))
                return hit;
    return nullptr;
}

// Whether a visible text field under `root` holds exactly this text.
inline bool textShown(rt::DisplayObject& root, std::string_view text)
{
    if (auto* t = dynamic_cast<rt::TextField*>(&root); t && t->text() == text && t->visible())
        return true;
    if (auto* c = dynamic_cast<rt::DisplayObjectContainer*>(&root))
        for (int i = 0; i < c->numChildren(); ++i)
            if (textShown(*c->childAt(i), text))
                return true;
    return false;
}

}  // namespace tovira::testing

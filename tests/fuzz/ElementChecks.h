#pragma once

// What the fuzz targets of the linear XML reader require of any list of elements it hands back.

#include "framework/LinearXmlReader.h"

#include <cstdlib>
#include <vector>

namespace
{
void require (bool condition)
{
    if (!condition)
        std::abort();
}

using Elements = std::vector<LinearXmlReader::Element>;

/** One tree in document order within the limits, each element's counts and texts as it says. */
void requireOneTreeWithinTheLimits (const Elements& elements, const LinearXmlReader::Limits& limits)
{
    require ((int) elements.size() <= limits.maxElements);
    std::vector<int> depth;
    std::vector<int> children (elements.size(), 0);
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const auto& e = elements[i];
        require (i == 0 ? e.parent == -1 : (e.parent >= 0 && (size_t) e.parent < i));
        depth.push_back (i == 0 ? 1 : depth[(size_t) e.parent] + 1);
        require (depth.back() <= limits.maxDepth);
        require ((int) e.attributes.size() <= limits.maxAttributesPerElement);
        require (e.name.isNotEmpty());
        if (i > 0)
            ++children[(size_t) e.parent];
        require (limits.keepText || e.texts.empty());
        // Only a child of the outer element is ever kept damaged, and only when the limits ask for it.
        require (!e.damaged || (limits.keepOtherChildren && e.parent == 0));
        int after = 0;
        for (const auto& text : e.texts)
        {
            require (text.afterChildren >= after && text.afterChildren <= e.numChildElements);
            after = text.afterChildren;
        }
    }
    for (size_t i = 0; i < elements.size(); ++i)
        require (children[i] == elements[i].numChildElements);
}

/** The same names, parents and attributes (repeated ones too), in the same order. */
void requireSameElements (const Elements& a, const Elements& b)
{
    require (a.size() == b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        require (a[i].name == b[i].name && a[i].parent == b[i].parent
                 && a[i].attributes.size() == b[i].attributes.size());
        for (size_t k = 0; k < a[i].attributes.size(); ++k)
            require (a[i].attributes[k].name == b[i].attributes[k].name
                     && a[i].attributes[k].value == b[i].attributes[k].value);
    }
}
} // namespace

#pragma once

#include <juce_graphics/juce_graphics.h>

/** What a ZolGallery shows and what choosing an element means; the choosers implement it. */
class ZolGalleryModel
{
public:
    virtual ~ZolGalleryModel() = default;

    virtual int getNumElements() = 0;
    virtual int getElementID (int index) = 0;
    virtual juce::String getElementName (int index) = 0;
    virtual juce::String getElementDescription (int /*index*/) { return {}; }
    /** The gallery moved to another element: by the user, or because the list changed under it. */
    virtual void selectionChanged (int /*index*/) {}
    virtual bool galleryShouldDisplayIcons() { return false; }
    virtual juce::Image getIcon (int /*index*/) { return {}; }
};

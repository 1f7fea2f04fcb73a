#pragma once

#include "ui/widgets/ZolGallery.h"

class MicrophoneSetup;

/** The microphone technique gallery: fourteen techniques with their descriptions, no icons. A choice by
    the user calls onChosen at once; the owner reads the chosen technique from the gallery. Showing the
    group's technique never calls it. Two stored techniques are no longer offered;
    an array stored with one of them is shown under its own name, after the offered ones, until the
    user chooses another. Message thread. */
class MicrophoneChooser : public ZolGalleryModel, public ZolGallery
{
public:
    MicrophoneChooser();
    ~MicrophoneChooser() override;

    int getNumElements() override;
    int getElementID (int index) override;
    juce::String getElementName (int index) override;
    juce::String getElementDescription (int index) override;
    void selectionChanged (int index) override;

    /** Back to the offered techniques, in the order shown. */
    void updateList();

    /** Shows the technique of a stored number without announcing it; a number no technique has shows
        the default technique. */
    void showTechnique (int techniqueId);

    /** The technique of the element shown. */
    const MicrophoneSetup& getChosenTechnique();

    /** The technique of an element; an index outside the list gives the default technique. */
    const MicrophoneSetup& techniqueAt (int index) const;

    /** Technique numbers of the offered techniques, in the order shown. */
    static const juce::Array<int>& offeredTechniques();

    juce::Array<int> techniqueIds;
    std::function<void()> onChosen;

private:
    bool showingStored = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicrophoneChooser)
};

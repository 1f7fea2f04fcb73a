#include "ui/panels/MicrophoneChooser.h"
#include "scene/MicrophoneSetup.h"

MicrophoneChooser::MicrophoneChooser() : ZolGallery (static_cast<ZolGalleryModel&> (*this))
{
    updateList();
}

MicrophoneChooser::~MicrophoneChooser() = default;

const juce::Array<int>& MicrophoneChooser::offeredTechniques()
{
    // EBS, NOS, ORTF, AB 30, AB 60, AB 90, AB 120, AB 200, XY60, XY90, XY120, Blumlein, Decca Tree, GHS.
    static const juce::Array<int> ids{5, 6, 9, 16, 2, 3, 4, 14, 10, 11, 12, 13, 1, 15};
    return ids;
}

const MicrophoneSetup& MicrophoneChooser::techniqueAt (int index) const
{
    // forId gives the default technique for the 0 that an index outside the list reads.
    return MicrophoneSetup::forId (techniqueIds[index]);
}

const MicrophoneSetup& MicrophoneChooser::getChosenTechnique()
{
    return techniqueAt (getCurrentIndex());
}

int MicrophoneChooser::getNumElements()
{
    return techniqueIds.size();
}

int MicrophoneChooser::getElementID (int index)
{
    return techniqueAt (index).getID();
}

juce::String MicrophoneChooser::getElementName (int index)
{
    return techniqueAt (index).getName();
}

juce::String MicrophoneChooser::getElementDescription (int index)
{
    const char* description = techniqueAt (index).getDescription();
    return description != nullptr ? juce::String (description) : juce::String();
}

void MicrophoneChooser::selectionChanged (int)
{
    if (!showingStored && onChosen != nullptr)
        onChosen();
}

void MicrophoneChooser::updateList()
{
    techniqueIds = offeredTechniques();
    updateGallery();
}

void MicrophoneChooser::showTechnique (int techniqueId)
{
    const juce::ScopedValueSetter<bool> quiet (showingStored, true);
    const int id = MicrophoneSetup::forId (techniqueId).getID();

    // The stored technique is the truth: one that is no longer offered is shown, not replaced.
    const bool offered = offeredTechniques().contains (id);
    const bool listMatches =
        offered ? techniqueIds == offeredTechniques()
                : techniqueIds.size() == offeredTechniques().size() + 1 && techniqueIds.getLast() == id;
    if (!listMatches)
    {
        techniqueIds = offeredTechniques();
        if (!offered)
            techniqueIds.add (id);
        updateGallery();
    }
    select (id);
}

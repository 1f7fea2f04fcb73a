#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Turns a file column's selection change into a change message, so that the next column is pointed at
    the new folder after the selection has settled rather than inside the click. Message thread. */
class FileSelectionBroadcaster : public juce::ChangeBroadcaster, public juce::FileBrowserListener
{
public:
    FileSelectionBroadcaster() = default;
    ~FileSelectionBroadcaster() override = default;

    void selectionChanged() override { sendChangeMessage(); }
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

private:
    JUCE_DECLARE_NON_COPYABLE (FileSelectionBroadcaster)
};

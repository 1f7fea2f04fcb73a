#pragma once

#include "ui/widgets/ZolArrowButton.h"
#include "ui/widgets/ZolGalleryModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The editor's list chooser: one element's name between two arrows that step through a model's list
    (wrapping at both ends), a pop-up menu of every name on a click, and, by height, the element's
    description and icon (68) and a list of every element below (any height but 30 and 68). It keeps
    only the index it shows; the model says what the elements are and what choosing one means, and
    hears exactly one selectionChanged() per change of element. Message thread. */
class ZolGallery : public juce::Component, public juce::Button::Listener, public juce::ListBoxModel
{
public:
    enum Layout
    {
        arrowsAndName = 0,
        withDescription = 1,
        withList = 2
    };

    explicit ZolGallery (ZolGalleryModel& model);
    ~ZolGallery() override;

    /** Re-reads the model after its list changed: back to the first element when the shown one is
        gone, icons fetched again when their number changed. */
    void updateGallery();

    /** Shows the element of that identifier without telling the model, but where the list box had to
        move; an identifier no element has shows the first element (and tells the model). */
    void select (int elementID, juce::NotificationType notification = juce::dontSendNotification);

    int getCurrentIndex() const noexcept { return currentIndex; }
    int getLayout() const noexcept { return layout; }
    juce::ListBox* getListBox() const noexcept { return listBox.get(); }
    juce::Button& getPreviousArrow() noexcept { return previousArrow; }
    juce::Button& getNextArrow() noexcept { return nextArrow; }

    /** What the pop-up menu's answer does: 0 (dismissed) nothing, r >= 1 shows element r - 1. */
    void menuItemChosen (int result);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    /** A press the host cut short closes the menu it opened. */
    void mouseUp (const juce::MouseEvent& e) override;

    void buttonClicked (juce::Button* button) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    void show (int index);
    void showFirstElement();
    void moveListBoxTo (int row);
    bool holdsOneIconPerElement();

    ZolGalleryModel& model;
    ZolArrowButton previousArrow, nextArrow;
    int currentIndex = 0;
    int layout = arrowsAndName;
    std::unique_ptr<juce::ListBox> listBox;
    juce::Array<juce::Image> icons;
    bool updatingList = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolGallery)
};

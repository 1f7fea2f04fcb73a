// Builds instances in chosen groups, plays a tone through them, opens one instance's editor at a chosen
// size and writes what it shows to a PNG: for looking at the editor's panels while they are built.
//
//   lumaris_editor_snapshot --groups 1,1,3 --editor 0 --size 1350x800 --out editor.png [--show-group 3]
//       [--room CoHB] [--seating 2] [--zoom 50] [--room-panel-height 180]
//       [--scatter 1]   (names, colours and places across the stage; every other instance two sources)
//       [--stage-only 1] (writes the stage panel alone)
//
// --room, --seating and --zoom set the shown group's room code, seating plan and stage zoom first;
// --room-panel-height draws only the room set-up panel, at that height.
//
// Per instance, comma-separated in the order of --groups: --names Violins,Violas  --colours ffed1c24,ff00aeef
// --solo 0,1  --mute 1,0  --bypass 0,0; --select 2 selects the third instance in the editor;
// --picker picker.png also opens the selected row's colour picker and writes its call-out.
// --layout layout.json also writes where the controls a user aims at lie in the editor, for scripts that
// drive a real editor with the pointer.
//
// With --sheet it draws every widget of the editor's kit in every state instead (no instances):
//
//   lumaris_editor_snapshot --sheet --out widgets.png

#include "framework/FourCC.h"
#include "framework/AsyncParameterListener.h"
#include "processor/ZolAudioProcessor.h"
#include "processor/ZolGlobalProcessor.h"
#include "processor/ZolPluginParameters.h"
#include "scene/SoundSourceArray.h"
#include "ui/ZolFont.h"
#include "ui/ZolImages.h"
#include "ui/ZolToolbar.h"
#include "ui/ZolUserInterface.h"
#include "ui/list/ZolInstanceListHeaderComponent.h"
#include "ui/list/ZolListComponent.h"
#include "ui/panels/RoomSetupComponent.h"
#include "ui/panels/ZolGlobalControlsComponent.h"
#include "ui/stage/StageComponent.h"

#include "WidgetSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
struct Options
{
    juce::Array<int> groups{1};
    juce::StringArray names, colours, solo, mute, bypass;
    int select = -1;
    int editor = 0, showGroup = 0, width = ZolUserInterface::defaultWidth,
        height = ZolUserInterface::defaultHeight;
    bool sheet = false;
    juce::File out, picker, layout;
    juce::String room;
    int seating = -1, zoom = 0, roomPanelHeight = 0;
    bool scatter = false, stageOnly = false;
};

bool parse (juce::StringArray args, Options& options)
{
    if (args.contains ("--sheet"))
    {
        options.sheet = true;
        args.removeString ("--sheet");
    }
    for (int i = 0; i + 1 < args.size(); i += 2)
    {
        const auto& key = args[i];
        const auto& value = args[i + 1];
        if (key == "--groups")
        {
            options.groups.clear();
            for (const auto& token : juce::StringArray::fromTokens (value, ",", ""))
                options.groups.add (token.getIntValue());
        }
        else if (key == "--names" || key == "--colours" || key == "--solo" || key == "--mute"
                 || key == "--bypass")
        {
            auto& list = key == "--names"     ? options.names
                         : key == "--colours" ? options.colours
                         : key == "--solo"    ? options.solo
                         : key == "--mute"    ? options.mute
                                              : options.bypass;
            list = juce::StringArray::fromTokens (value, ",", "");
        }
        else if (key == "--picker")
            options.picker = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (key == "--layout")
            options.layout = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (key == "--select")
            options.select = value.getIntValue();
        else if (key == "--editor")
            options.editor = value.getIntValue();
        else if (key == "--room")
            options.room = value;
        else if (key == "--seating")
            options.seating = value.getIntValue();
        else if (key == "--zoom")
            options.zoom = value.getIntValue();
        else if (key == "--scatter")
            options.scatter = value.getIntValue() != 0;
        else if (key == "--stage-only")
            options.stageOnly = value.getIntValue() != 0;
        else if (key == "--show-group")
            options.showGroup = value.getIntValue();
        else if (key == "--size")
        {
            options.width = value.upToFirstOccurrenceOf ("x", false, false).getIntValue();
            options.height = value.fromFirstOccurrenceOf ("x", false, false).getIntValue();
        }
        else if (key == "--room-panel-height")
            options.roomPanelHeight = value.getIntValue();
        else if (key == "--out")
            options.out = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else
            return false;
    }
    return (options.room.isEmpty() || options.room.length() == 4) && options.out != juce::File()
           && !options.groups.isEmpty() && options.editor >= 0 && options.editor < options.groups.size()
           && options.width > 0 && options.height > 0;
}

/** A second of a quiet tone, so that whatever follows levels has something to show. */
void playTone (ZolAudioProcessor& processor)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < (int) rate; start += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto sample =
                (float) (0.25 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * (start + i) / rate));
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
        }
        processor.processBlock (buffer, midi);
    }
}

/** Spreads the instances over the stage with names, colours, one or two sources and turns, so that a
    picture shows the stage items' variety. */
void scatter (std::vector<std::unique_ptr<ZolAudioProcessor>>& processors)
{
    const char* const colours[] = {"ffd9534f", "ff5bc0de", "fff0ad4e", "ff5cb85c", "ff9b59b6", "ffeeeeee"};
    for (size_t i = 0; i < processors.size(); ++i)
    {
        auto& parameters = processors[i]->getInstanceParameters();
        parameters.setValue (ZOL::PluginInstance::Name, "Voice " + juce::String ((int) i + 1),
                             juce::sendNotification);
        parameters.setValue (ZOL::PluginInstance::Colour, colours[i % 6], juce::sendNotification);

        SoundSourceArray array;
        array.makeSingleSoundSource (Directivity{(float) (i % 3) * 0.35f});
        if (i % 2 == 1)
        {
            const auto one = array.sources.getFirst();
            array.sources.clear();
            array.sources.add ({{-1.0f, 0.0f, 0.0f}, one.direction, one.directivity});
            array.sources.add ({{1.0f, 0.0f, 0.0f}, one.direction, one.directivity});
        }
        const float across = (float) i - (float) (processors.size() - 1) * 0.5f;
        array.position = {across * 3.0f, 2.0f + (float) (i % 3) * 3.0f, 1.5f};
        const float turn = across * 0.3f;
        array.direction = {std::sin (turn), -std::cos (turn), 0.0f};
        parameters.setValue (ZOL::SoundSource::Setup, array.toVar(), juce::sendNotification);
    }
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (stream.openedOk() && png.writeImageToStream (image, stream))
        return true;
    std::cerr << "cannot write " << file.getFullPathName() << "\n";
    return false;
}

/** Opens the selected row's colour picker over the editor, as a click on its swatch does, and writes
    the call-out with what lies around it. */
int writePicker (ZolUserInterface& ui, const juce::File& file)
{
    auto& list = ui.getListColumn().getList();
    auto* row = list.getRowComponent (list.getSelectedRow());
    if (row == nullptr)
    {
        std::cerr << "no selected row to open a picker on\n";
        return 1;
    }
    ui.addToDesktop (0);
    ui.setVisible (true);
    juce::Component::SafePointer<juce::Component> box (&row->getColourSwatch().showPicker());
    const auto area = box->getScreenBounds().getUnion (row->getScreenBounds()).expanded (8);
    auto image = ui.createComponentSnapshot (area - ui.getScreenPosition());
    {
        juce::Graphics g (image);
        g.drawImageAt (box->createComponentSnapshot (box->getLocalBounds()), box->getScreenX() - area.getX(),
                       box->getScreenY() - area.getY());
    }
    dynamic_cast<juce::CallOutBox&> (*box).dismiss();
    if (!writePng (image, file))
        return 1;
    std::cout << "wrote " << file.getFullPathName() << "\n";
    return 0;
}

/** The controls a user aims at, each as [x, y, width, height] in the editor's pixels, by name. */
juce::var controlsLayout (ZolUserInterface& ui)
{
    auto* controls = new juce::DynamicObject();
    auto add = [&] (const juce::String& name, juce::Component& c)
    {
        const auto r = ui.getLocalArea (&c, c.getLocalBounds());
        controls->setProperty (name, juce::Array<juce::var>{r.getX(), r.getY(), r.getWidth(), r.getHeight()});
    };
    auto& toolbar = ui.getToolbar();
    for (int i = 0; i < 4; ++i)
        add (juce::String ("size.") + ZolToolbar::screenSizes[i].text, toolbar.getSizeButton (i));
    for (int group = 1; group <= 8; ++group)
        add ("group." + juce::String (group), toolbar.getGroupButtons().getButton (group));
    auto& room = ui.getGroupControls().getRoomSetup();
    add ("room", room.getRoomChooser());
    add ("room.next", room.getRoomChooser().getNextArrow());
    add ("seating", room.getSeatingPlanChooser());
    add ("seating.next", room.getSeatingPlanChooser().getNextArrow());
    add ("stage", ui.getStagePanel());
    auto& list = ui.getListColumn().getList();
    for (int row = 0; row < list.getNumRows(); ++row)
        if (auto* header = list.getRowComponent (row))
        {
            const auto prefix = "row." + juce::String (row + 1) + ".";
            add (prefix + "name", header->getNameLabel());
            add (prefix + "swatch", header->getColourSwatch());
            add (prefix + "solo", header->getSoloButton());
            add (prefix + "mute", header->getMuteButton());
            add (prefix + "row", *header);
        }
    auto* layout = new juce::DynamicObject();
    layout->setProperty ("size", juce::Array<juce::var>{ui.getWidth(), ui.getHeight()});
    layout->setProperty ("controls", juce::var (controls));
    return juce::var (layout);
}

bool showsSomething (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            if (image.getPixelAt (x, y) != first)
                return true;
    return false;
}

int drawSheet (const Options& options)
{
    int result = 1;
    {
        WidgetSheet sheet;
        const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds());
        if (writePng (image, options.out))
        {
            std::cout << "wrote " << options.out.getFullPathName() << "\n";
            result = 0;
        }
    }
    // No global processor to release the theme here.
    ZolImages::releaseAll();
    ZolFont::largeFont = nullptr;
    return result;
}

int run (const Options& options)
{
    std::vector<std::unique_ptr<ZolAudioProcessor>> processors;
    for (int group : options.groups)
    {
        processors.emplace_back (ZolAudioProcessor::createInstance());
        auto& parameters = processors.back()->getInstanceParameters();
        parameters.setValue (ZOL::PluginInstance::Group, group, juce::sendNotification);
        const int i = (int) processors.size() - 1;
        if (options.names[i].isNotEmpty())
            parameters.setValue (ZOL::PluginInstance::Name, options.names[i], juce::sendNotification);
        if (options.colours[i].isNotEmpty())
            parameters.setValue (ZOL::PluginInstance::Colour, options.colours[i], juce::sendNotification);
        parameters.setValue (ZOL::PluginInstance::Solo, options.solo[i] == "1", juce::sendNotification);
        parameters.setValue (ZOL::PluginInstance::Mute, options.mute[i] == "1", juce::sendNotification);
        parameters.setValue (ZOL::PluginInstance::Bypass, options.bypass[i] == "1", juce::sendNotification);
    }
    AsyncParameterListener::handlePendingChangesNow();
    for (auto& processor : processors)
        playTone (*processor);
    if (options.scatter)
        scatter (processors);

    // The stage reads these when the editor opens.
    const int stageGroup = options.showGroup != 0 ? options.showGroup : options.groups[options.editor];
    auto& stageSet = ZolGlobalProcessor::getInstance()->getGroup (stageGroup)->getParameters();
    if (options.room.isNotEmpty())
    {
        char code[5] = {};
        options.room.copyToUTF8 (code, sizeof (code));
        stageSet.setValue (ZOL::Room::RoomID, fourCC (code), juce::sendNotification);
    }
    if (options.seating >= 0)
        stageSet.setValue (ZOL::Room::SeatingPlan, options.seating, juce::sendNotification);
    if (options.zoom != 0)
        stageSet.setValue (ZOL::UserInterface::Zoom, options.zoom, juce::sendNotification);

    int result = 0;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (
            processors[(size_t) options.editor]->createEditor());
        auto& ui = dynamic_cast<ZolUserInterface&> (*editor);
        if (options.select >= 0 && options.select < (int) processors.size())
            ui.getSelection()->setSelectedInstance (
                &processors[(size_t) options.select]->getPluginInstance());
        if (options.showGroup != 0)
            ui.getGroupManager().selectGroup (options.showGroup);
        ui.setSize (options.width, options.height);
        AsyncParameterListener::handlePendingChangesNow();

        juce::Component* shown = &ui;
        if (options.stageOnly)
            shown = &ui.getStagePanel();
        else if (options.roomPanelHeight > 0)
        {
            shown = &ui.getGroupControls().getRoomSetup();
            shown->setSize (shown->getWidth(), options.roomPanelHeight);
        }
        const auto image = shown->createComponentSnapshot (shown->getLocalBounds());
        if (!writePng (image, options.out))
            result = 1;
        else if (!showsSomething (image))
        {
            std::cerr << "the editor drew nothing\n";
            result = 1;
        }
        else
            std::cout << "wrote " << options.out.getFullPathName() << " (" << image.getWidth() << " x "
                      << image.getHeight() << ")\n";

        if (options.layout != juce::File() && result == 0
            && !options.layout.replaceWithText (juce::JSON::toString (controlsLayout (ui))))
        {
            std::cerr << "cannot write " << options.layout.getFullPathName() << "\n";
            result = 1;
        }

        if (options.picker != juce::File() && result == 0)
            result = writePicker (ui, options.picker);
    }
    processors.clear();
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    Options options;
    if (!parse (args, options))
    {
        std::cerr << "usage: lumaris_editor_snapshot --groups 1,1,3 --editor 0 --size 1350x800 --out file.png"
                     " [--show-group 3] [--room CoHB] [--seating 2] [--zoom 50] [--room-panel-height 180]"
                     " [--scatter 1] [--stage-only 1] [--layout layout.json]\n"
                     "       lumaris_editor_snapshot --sheet --out widgets.png\n";
        return 2;
    }

    // The instances keep their settings under the home folder: never the user's.
    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getFile().getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = options.sheet ? drawSheet (options) : run (options);
    }
    home.getFile().deleteRecursively();
    return result;
}

// Builds instances in chosen groups, plays a tone through them, opens one instance's editor at a chosen
// size and writes what it shows to a PNG: for looking at the editor's panels while they are built.
//
//   lumaris_editor_snapshot --groups 1,1,3 --editor 0 --size 1350x800 --out editor.png [--show-group 3]
//       [--room CoHB] [--seating 2] [--zoom 50] [--room-panel-height 180]
//       [--scatter 1]   (names, colours and places across the stage; every other instance two sources)
//       [--stage-only 1] (writes the stage panel alone)  [--column-only 1] (the group column alone)
//       [--technique 1] (the shown group's microphone technique by number, its mixer set up for it)
//       [--mixer-gains 0,-6,0] [--mixer-pans 0,0.5,1] [--mixer-solo 0,1,0] [--mixer-mute 1,0,0]
//       [--orchestra 1] (an orchestra in group 1, instead of --groups: one named, coloured instance per
//                        section, seated in the areas of the group's seating plan, Orchestra Medium
//                        unless --seating says otherwise)
//
// --room, --seating and --zoom set the shown group's room code, seating plan and stage zoom first;
// --technique writes the group's microphones and a mixer of one channel per capsule, which the
// --mixer-* lists then change channel by channel;
// --room-panel-height draws only the room set-up panel, at that height.
//
// Per instance, comma-separated in the order of --groups: --names Violins,Violas  --colours ffed1c24,ff00aeef
// --solo 0,1  --mute 1,0  --bypass 0,0; --select 2 selects the third instance in the editor;
// --picker picker.png also opens the selected row's colour picker and writes its call-out.
// --layout layout.json also writes where the controls a user aims at lie in the editor, for scripts that
// drive a real editor with the pointer.
//
// --module speaker,direct,early,output draws those modules of the --editor instance on their own, side
// by side at the widths the module strip gives them, after a tone went through the instance.
// --presets 1 fills the preset folder with a few dozen presets in nested folders, gives the instance the
// editor shows one of them and opens its preset browser from the "..." of its header;
// --preset Strings/Broken.zol2preset gives the instance another of them; --preferences 1 shows the
// preferences window.
//
// With --sheet it draws every widget of the editor's kit in every state instead (no instances):
//
//   lumaris_editor_snapshot --sheet --out widgets.png

#include "DispatchMessages.h"
#include "TemporaryHome.h"
#include "framework/AsyncParameterListener.h"
#include "parameters/FourCC.h"
#include "shell/Preset.h"
#include "shell/PresetManager.h"
#include "processor/ZolAudioProcessor.h"
#include "processor/ZolGlobalProcessor.h"
#include "parameters/ZolPluginParameters.h"
#include "rooms/SeatingPlan.h"
#include "rooms/ZolSeatingPlans.h"
#include "scene/MicrophoneArray.h"
#include "scene/MicrophoneMixerParameters.h"
#include "scene/MicrophoneSetup.h"
#include "scene/SoundSourceArray.h"
#include "ui/theme/ZolFont.h"
#include "ui/theme/ZolImages.h"
#include "ui/presets/ZolPresetMenu.h"
#include "ui/ZolToolbar.h"
#include "ui/ZolUserInterface.h"
#include "ui/list/ZolInstanceListHeaderComponent.h"
#include "ui/panels/MicrophoneMixerComponent.h"
#include "ui/panels/MicrophoneSetupComponent.h"
#include "ui/panels/OutputControls.h"
#include "ui/panels/ZolInstanceHeaderComponent.h"
#include "ui/panels/ZolModulesComponent.h"
#include "ui/list/ZolListComponent.h"
#include "ui/panels/RoomSetupComponent.h"
#include "ui/panels/ZolGlobalControlsComponent.h"
#include "ui/stage/StageComponent.h"

#include "ModuleSheet.h"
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
    juce::StringArray modules;
    int seating = -1, zoom = 0, roomPanelHeight = 0;
    bool scatter = false, stageOnly = false, columnOnly = false, presets = false, preferences = false,
         orchestra = false;
    int technique = 0;
    juce::StringArray mixerGains, mixerPans, mixerSolo, mixerMute;
    juce::String preset{"Strings/Violins/Long.zol2preset"};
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
        else if (key == "--orchestra")
            options.orchestra = value.getIntValue() != 0;
        else if (key == "--stage-only")
            options.stageOnly = value.getIntValue() != 0;
        else if (key == "--column-only")
            options.columnOnly = value.getIntValue() != 0;
        else if (key == "--technique")
            options.technique = value.getIntValue();
        else if (key == "--mixer-gains" || key == "--mixer-pans" || key == "--mixer-solo"
                 || key == "--mixer-mute")
        {
            auto& list = key == "--mixer-gains"  ? options.mixerGains
                         : key == "--mixer-pans" ? options.mixerPans
                         : key == "--mixer-solo" ? options.mixerSolo
                                                 : options.mixerMute;
            list = juce::StringArray::fromTokens (value, ",", "");
        }
        else if (key == "--presets")
            options.presets = value.getIntValue() != 0;
        else if (key == "--preset")
            options.preset = value;
        else if (key == "--preferences")
            options.preferences = value.getIntValue() != 0;
        else if (key == "--show-group")
            options.showGroup = value.getIntValue();
        else if (key == "--size")
        {
            options.width = value.upToFirstOccurrenceOf ("x", false, false).getIntValue();
            options.height = value.fromFirstOccurrenceOf ("x", false, false).getIntValue();
        }
        else if (key == "--room-panel-height")
            options.roomPanelHeight = value.getIntValue();
        else if (key == "--module")
            options.modules = juce::StringArray::fromTokens (value, ",", "");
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

/** Gives the group the technique's microphones and a mixer set up for them, mixer first, as the
    editor's technique chooser does; then the listed channel values. */
void setMicrophones (PluginParameters& group, const Options& options)
{
    const auto& technique = MicrophoneSetup::forId (options.technique);
    MicrophoneArray array;
    array.loadFromVar (group.getValue<juce::var> (ZOL::Microphone::Setup));
    technique.setup (array);

    MicrophoneMixerParameters mixer;
    mixer.readFromPluginParameters (group);
    technique.setupMixer (mixer);
    for (int i = 0; i < mixer.channels.size(); ++i)
    {
        auto& channel = mixer.channels.getReference (i);
        if (options.mixerGains[i].isNotEmpty())
            channel.gainDb = options.mixerGains[i].getFloatValue();
        if (options.mixerPans[i].isNotEmpty())
            channel.pan = options.mixerPans[i].getFloatValue();
        channel.solo = channel.solo || options.mixerSolo[i] == "1";
        channel.mute = channel.mute || options.mixerMute[i] == "1";
    }
    mixer.writeToPluginParameters (group, juce::sendNotification);
    group.setValue (ZOL::Microphone::Setup, array.toVar(), juce::sendNotification);
}

/** A preset folder as a user's grows: families, their sections and the sections' articulations, a few
    presets straight in a family folder and a file that is no preset. */
void makeDemoPresets (const juce::File& folder)
{
    struct Section
    {
        const char* family;
        const char* section;
        juce::StringArray presets;
    };
    const Section sections[] = {
        {"Strings", "Violins", {"Long", "Short", "Pizzicato", "Tremolo", "Spiccato", "Con Sordino"}},
        {"Strings", "Violas", {"Long", "Short", "Pizzicato"}},
        {"Strings", "Cellos", {"Long", "Short", "Pizzicato", "Col Legno"}},
        {"Strings", "Basses", {"Long", "Short"}},
        {"Brass", "Horns", {"Long", "Stopped", "Cuivre"}},
        {"Brass", "Trumpets", {"Solo", "Section"}},
        {"Brass", "Low Brass", {"Trombones", "Tuba"}},
        {"Woodwinds", "Flutes", {"Solo", "Piccolo"}},
        {"Woodwinds", "Reeds", {"Oboe", "Clarinet", "Bassoon"}},
        {"Percussion", "Timpani", {"Rolls", "Hits"}},
        {"Choir", "Mixed", {"Aah", "Ooh"}},
    };
    Preset preset;
    preset.setFileExtension (PresetManager::fileExtension);
    for (const auto& s : sections)
        for (const auto& name : s.presets)
        {
            preset.instrument = juce::String (s.section) + ", " + name.toLowerCase();
            preset.library = "Orchestral Sketches, Vol. 2";
            preset.microphonePosition = "Decca tree, 3 m above the conductor";
            auto file =
                folder.getChildFile (s.family).getChildFile (s.section).getChildFile (name + ".zol2preset");
            preset.saveToFile (file);
        }
    for (const auto* name : {"Full Section", "Soft Pad", "Chamber Ensemble"})
    {
        preset.instrument = name;
        auto file = folder.getChildFile ("Strings").getChildFile (juce::String (name) + ".zol2preset");
        preset.saveToFile (file);
    }
    folder.getChildFile ("Strings").getChildFile ("Read me.txt").replaceWithText ("not listed");
    folder.getChildFile ("Strings").getChildFile ("Broken.zol2preset").replaceWithText ("not a preset");
}

/** Opens the preset browser from the header's own "..." as a click does, and waits until the browser has
    listed the folders and chosen the instance's preset. */
bool openPresetMenu (ZolInstanceHeaderComponent& header, const juce::File& preset)
{
    header.showPresetMenu();
    auto* menu = header.getPresetMenu();
    if (menu == nullptr)
        return false;
    return dispatchMessagesUntil (
        [&]
        {
            return !menu->isListing()
                   && (menu->getColumn (3).getSelectedFile() == preset
                       || menu->getColumn (2).getSelectedFile() == preset);
        });
}

/** The sections of an orchestra, seated area by area in the order a seating plan lists its areas: the
    strings' fan, woodwinds, brass, percussion, harps. */
struct Section
{
    const char* names;
    const char* colour;
};
const Section orchestraSections[] = {{"Violins 1,Violins 2,Violas,Cellos,Basses", "ffd9534f"},
                                     {"Flutes,Oboes,Clarinets,Bassoons", "ff5cb85c"},
                                     {"Horns,Trumpets,Trombones,Tuba", "fff0ad4e"},
                                     {"Timpani,Percussion", "ff5bc0de"},
                                     {"Harp", "ff9b59b6"}};

/** Stage points for count players in a seating area: along an arc through a fan (an area much wider
    than deep, whose round edge faces the front), else along the area's longer side; a point that falls
    outside the area goes to the area's centre. */
std::vector<juce::Point<float>> seatsIn (const juce::Path& area, int count)
{
    const auto b = area.getBounds();
    std::vector<juce::Point<float>> seats;
    for (int j = 0; j < count; ++j)
    {
        const float along = ((float) j + 0.5f) / (float) count; // along the arc
        juce::Point<float> p;
        if (b.getWidth() > 2.0f * b.getHeight())
        {
            const float angle = juce::MathConstants<float>::pi * along;
            p = {b.getCentreX() - 0.62f * 0.5f * b.getWidth() * std::cos (angle),
                 b.getY() + 0.62f * b.getHeight() * std::sin (angle)};
        }
        else
        {
            // Four or more in two staggered rows, so that their name plates do not meet.
            const int rows = count >= 4 ? 2 : 1, columns = (count + rows - 1) / rows;
            const float across = ((float) (j / rows) + 0.5f) / (float) columns,
                        deep = ((float) (j % rows) + 0.5f) / (float) rows;
            p = b.getWidth() >= b.getHeight()
                    ? juce::Point<float>{b.getX() + across * b.getWidth(), b.getY() + deep * b.getHeight()}
                    : juce::Point<float>{b.getX() + deep * b.getWidth(), b.getY() + across * b.getHeight()};
        }
        seats.push_back (area.contains (p) ? p : b.getCentre());
    }
    return seats;
}

/** One instance per section player group, named, coloured by section and seated by the plan. */
void seatOrchestra (std::vector<std::unique_ptr<ZolAudioProcessor>>& processors, int planId)
{
    SeatingPlan plan;
    ZolSeatingPlans::getPlanForID (planId).setup (plan);
    size_t next = 0;
    for (int a = 0; a < plan.getNumAreas() && a < (int) std::size (orchestraSections); ++a)
    {
        const auto names = juce::StringArray::fromTokens (orchestraSections[a].names, ",", "");
        const auto seats = seatsIn (plan.getArea (a).path, names.size());
        for (int j = 0; j < names.size() && next < processors.size(); ++j, ++next)
        {
            auto& parameters = processors[next]->getInstanceParameters();
            parameters.setValue (ZOL::PluginInstance::Name, names[j], juce::sendNotification);
            parameters.setValue (ZOL::PluginInstance::Colour, orchestraSections[a].colour,
                                 juce::sendNotification);
            SoundSourceArray array;
            array.makeSingleSoundSource (Directivity{SoundSourceArray::defaultDirectivity});
            array.position = {seats[(size_t) j].x, seats[(size_t) j].y, SoundSourceArray::defaultPosition.z};
            parameters.setValue (ZOL::SoundSource::Setup, array.toVar(), juce::sendNotification);
        }
    }
}

/** Scrolls the stage so that the middle of the seating plan's areas and the microphones sits at the
    view's centre. */
void centreViewOnOrchestra (StageComponent& stage, int planId)
{
    SeatingPlan plan;
    ZolSeatingPlans::getPlanForID (planId).setup (plan);
    juce::Rectangle<float> areas;
    for (int a = 0; a < plan.getNumAreas(); ++a)
        areas =
            a == 0 ? plan.getArea (a).path.getBounds() : areas.getUnion (plan.getArea (a).path.getBounds());
    // The microphones in front of the stage too.
    const auto microphones = MicrophoneArray::defaultPosition;
    areas = areas.getUnion ({microphones.x, microphones.y, 0.0f, 0.0f});
    auto& canvas = stage.getCanvas();
    const auto ppm = canvas.getPixelsPerMetre();
    const juce::Point<int> middle (canvas.getCentreLine() + (int) (areas.getCentreX() * ppm),
                                   canvas.getFrontLine() - (int) (areas.getCentreY() * ppm));
    auto& viewport = stage.getViewport();
    viewport.setViewPosition (middle
                              - juce::Point<int> (viewport.getViewWidth(), viewport.getViewHeight()) / 2);
}

int orchestraSize()
{
    int n = 0;
    for (const auto& section : orchestraSections)
        n += juce::StringArray::fromTokens (section.names, ",", "").size();
    return n;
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
    add ("room.gain", room.getGainKnob());
    add ("room.drywet", room.getDryWetKnob());
    add ("stage", ui.getStagePanel());
    auto& microphones = ui.getGroupControls().getMicrophoneSetup();
    add ("technique", microphones.getChooser());
    add ("technique.next", microphones.getChooser().getNextArrow());
    add ("micsetup.x", microphones.getPositionControls().xSlider);
    add ("micsetup.angle", microphones.getPositionControls().angleSlider);
    auto& mixer = ui.getGroupControls().getMixer();
    for (int strip = 0; strip < mixer.getNumStrips(); ++strip)
    {
        add ("mixer." + juce::String (strip + 1) + ".fader", mixer.getStrip (strip)->getGainFader());
        add ("mixer." + juce::String (strip + 1) + ".pan", mixer.getStrip (strip)->getPanKnob());
    }
    if (auto* strip = ui.getInstanceControls().getControls())
    {
        auto& modules = strip->getModules();
        auto& header = modules.getHeader();
        add ("header.presets", header.getPresetMenuButton());
        add ("header.save", header.getSaveButton());
        add ("output", modules.getOutput());
        add ("output.fader", modules.getOutput().getGainFader());
        add ("speaker.x", modules.getSoundSourceSetup().getPositionControls().xSlider);
        // Where the browser's columns lie once "..." opens it; listed here over an empty folder.
        const juce::TemporaryFile folder;
        folder.getFile().createDirectory();
        std::unique_ptr<ZolPresetMenu> menu;
        ZolPresetMenu::showOrHide (menu, header.getPluginInstance(), header.getPresetMenuButton(),
                                   folder.getFile());
        if (menu != nullptr)
        {
            add ("presets", *menu);
            for (int column = 1; column <= 3; ++column)
                add ("presets.column." + juce::String (column), menu->getColumn (column));
        }
        menu.reset();
        folder.getFile().deleteRecursively();
    }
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
    return result;
}

/** The modules of one instance, after a tone: the output module links its meters when built, so it
    has to exist while the tone plays. */
int drawModules (const Options& options, ZolAudioProcessor& processor)
{
    auto sheet = ModuleSheet::create (processor, options.modules);
    if (sheet == nullptr)
    {
        std::cerr << "--module names speaker, direct, early or output\n";
        return 2;
    }
    playTone (processor);
    sheet->updateMeters();
    const auto image = sheet->createComponentSnapshot (sheet->getLocalBounds());
    if (!writePng (image, options.out))
        return 1;
    if (!showsSomething (image))
    {
        std::cerr << "the modules drew nothing\n";
        return 1;
    }
    std::cout << "wrote " << options.out.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << ")\n";
    return 0;
}

int run (Options options)
{
    constexpr int mediumOrchestra = 2, orchestraZoom = 30;
    if (options.orchestra)
    {
        options.groups.clear();
        for (int i = orchestraSize(); --i >= 0;)
            options.groups.add (1);
        options.editor = 0;
        if (options.seating < 0)
            options.seating = mediumOrchestra;
        if (options.zoom == 0)
            options.zoom = orchestraZoom;
    }
    std::vector<std::unique_ptr<ZolAudioProcessor>> processors;
    for (int group : options.groups)
    {
        processors.emplace_back (ZolAudioProcessor::createInstance (&ZolUserInterface::create));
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
    if (!options.modules.isEmpty())
    {
        if (options.scatter)
            scatter (processors);
        const int result = drawModules (options, *processors[(size_t) options.editor]);
        processors.clear();
        return result;
    }
    for (auto& processor : processors)
        playTone (*processor);
    if (options.scatter)
        scatter (processors);
    if (options.orchestra)
        seatOrchestra (processors, options.seating);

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
    if (options.technique != 0)
        setMicrophones (stageSet, options);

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
        if (options.orchestra)
            centreViewOnOrchestra (ui.getStagePanel(), options.seating);

        if (options.presets)
        {
            auto* strip = ui.getInstanceControls().getControls();
            if (strip == nullptr)
            {
                std::cerr << "the editor shows no instance to open the preset browser of\n";
                return 1;
            }
            auto& header = strip->getModules().getHeader();
            makeDemoPresets (ui.getContext().getPresetFolder());
            const auto preset = ui.getContext().getPresetFolder().getChildFile (options.preset);
            header.getPluginInstance().getParameters().setValue (
                ZOL::PluginInstance::Preset, preset.getFullPathName(), juce::sendNotification);
            if (!openPresetMenu (header, preset))
            {
                std::cerr << "the preset browser did not choose the instance's preset\n";
                return 1;
            }
        }
        if (options.preferences)
            ui.getPreferencesWindow().setVisible (true);

        juce::Component* shown = &ui;
        if (options.stageOnly)
            shown = &ui.getStagePanel();

        else if (options.roomPanelHeight > 0)
        {
            shown = &ui.getGroupControls().getRoomSetup();
            shown->setSize (shown->getWidth(), options.roomPanelHeight);
        }
        // The column's frames are translucent: it is cut from the whole window, over the window's background.
        const auto area = options.columnOnly ? ui.getGroupControls().getBounds() : shown->getLocalBounds();
        const auto image = shown->createComponentSnapshot (area);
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
        std::cerr
            << "usage: lumaris_editor_snapshot --groups 1,1,3 --editor 0 --size 1350x800 --out file.png"
               " [--show-group 3] [--room CoHB] [--seating 2] [--zoom 50] [--room-panel-height 180]"
               " [--scatter 1] [--stage-only 1] [--column-only 1] [--technique 1]"
               " [--presets 1] [--preset path] [--preferences 1] [--orchestra 1] [--layout layout.json]"
               " [--mixer-gains 0,-6,0] [--mixer-pans 0,0.5,1] [--mixer-solo 0,1,0] [--mixer-mute 1,0,0]\n"
               "       lumaris_editor_snapshot --groups 1 --module speaker,direct,early,output --out m.png\n"
               "       lumaris_editor_snapshot --sheet --out widgets.png\n";
        return 2;
    }

    // The instances keep their settings under the home folder: never the user's.
    const TemporaryHome home;

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = options.sheet ? drawSheet (options) : run (options);
    }
    return result;
}

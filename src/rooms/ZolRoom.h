#pragma once

#include "parameters/FourCC.h"
#include "rooms/SeatingPlanPreset.h"
#include "rooms/ZolRoomImage.h"
#include "geometry/RoomGeometry.h"
#include "geometry/StageDimensions.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

class ReverbChannelSetup;
struct EarlyReflectionRule;
struct ReflectionRenderSet;
struct ReflectionParameters;

/** One built-in room: a stateless singleton whose values are constants of its class. Safe to call from
    any thread; the editor, the render pipeline and the frame hand-over call it on the message thread. */
class ZolRoom
{
public:
    virtual ~ZolRoom() = default;

    virtual const char* getName() const = 0;

    /** The four-character code stored in a group's room parameter. */
    virtual int getID() const = 0;

    /** A new geometry on every call; surface ids index the room's wall tables. */
    virtual RoomGeometry getRoomGeometry() const = 0;

    /** Configures one early-reflection channel: one reflector with the room's wall responses, or none
        for a room without reflections. The double, int and bool are not used by any room. Render set-up,
        message thread. */
    virtual void setupReverb (ReverbChannelSetup& channel, double setupValue, int channelIndex,
                              bool removeTransients) const;

    /** Early-reflection taps, one inner list per reflector of the channel (none without reflections).
        Message thread. */
    virtual std::vector<std::vector<ReflectionParameters>> getDelays (const ReflectionRenderSet* set,
                                                                      double setupValue, int setIndex) const;

    /** The constants of the room's early reflections; null for a room without reflections. */
    virtual const EarlyReflectionRule* getEarlyReflectionRule() const { return nullptr; }

    /** A new picture for the stage; the caller owns it. Decodes the picture anew on every call. */
    virtual std::unique_ptr<ZolRoomImage> createImage() const = 0;

    /** Limits of sound-source and microphone positions. */
    virtual StageDimensions getStageDimensions() const = 0;

    /** The area the stage picture covers: width, depth, 0, and how far it reaches in front of y = 0. */
    virtual StageDimensions getViewArea() const = 0;

    /** The chooser icon, decoded anew on every call. */
    virtual juce::Image getIcon() const = 0;

    /** Three lines for the chooser. */
    virtual const char* getDescription() const = 0;

    /** Whether the room can hold a seating plan; tested on the plan's id. */
    virtual bool canAccomodateSeating (const SeatingPlanPreset& plan) const;

protected:
    constexpr ZolRoom() = default;
};

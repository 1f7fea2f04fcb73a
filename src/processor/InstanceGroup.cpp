#include "processor/InstanceGroup.h"
#include "processor/ZolPluginParameters.h"

InstanceGroup::InstanceGroup (ZolGlobalSettings&)
{
    for (auto* descriptor : { &ZOL::Room::RoomID, &ZOL::Room::SeatingPlan, &ZOL::MicrophoneMixer::Parameters,
                              &ZOL::Microphone::Setup, &ZOL::Global::OutputGain, &ZOL::Global::DryWet,
                              &ZOL::UserInterface::Size, &ZOL::UserInterface::Zoom, &ZOL::UserInterface::ViewPosition })
        parameters.registerParameter (*descriptor);

    // Every instance of a group carries the same block: apply it once, not once per instance.
    parameters.getSaver().setSkipIfUnchanged (true);
}

InstanceGroup::~InstanceGroup() = default;

#include "processor/InstanceGroup.h"
#include "parameters/ZolPluginParameters.h"
#include "processor/ZolGlobalSettings.h"

InstanceGroup::InstanceGroup (ZolGlobalSettings& settings)
{
    for (auto* descriptor :
         {&ZOL::Room::RoomID, &ZOL::Room::SeatingPlan, &ZOL::MicrophoneMixer::Parameters,
          &ZOL::Microphone::Setup, &ZOL::Global::OutputGain, &ZOL::Global::DryWet, &ZOL::UserInterface::Size,
          &ZOL::UserInterface::Zoom, &ZOL::UserInterface::ViewPosition})
        parameters.registerParameter (*descriptor);

    // Renders the group's scene once at once, then every 250 ms when something changed.
    pipeline = std::make_unique<RoomRenderPipeline> (parameters, settings);

    // Every instance of a group carries the same block: apply it once, not once per instance.
    parameters.getSaver().setSkipIfUnchanged (true);
}

InstanceGroup::~InstanceGroup()
{
    pipeline.reset();
}

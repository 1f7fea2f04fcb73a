/*
 * Forces JUCE's desktop singleton into being under the message-thread lock, so its first-time
 * set-up happens here rather than later, and only when an X display exists.
 */
#include "plugin/DesktopPreparation.h"

#include "framework/ScopedMessageThreadLock.h"

#include <juce_gui_basics/juce_gui_basics.h>

void DesktopPreparation::prepare()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr
        || juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return;

    const ScopedMessageThreadLock messageThreadLock;
    // Made once per process; later calls find it.
    juce::Desktop::getInstance();
}

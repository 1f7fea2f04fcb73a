/*
 * Wraps editor writes of one parameter in host change gestures. A drag opens and closes at most
 * one gesture, and the destructor closes one still open. A write outside a drag makes its own
 * gesture around its single value.
 */
#include "ui/HostFaderWriter.h"

HostFaderWriter::HostFaderWriter (PluginParameters& set, const Parameter& d)
    : parameters (set), descriptor (d)
{
}

HostFaderWriter::~HostFaderWriter()
{
    dragEnded();
}

void HostFaderWriter::dragStarted()
{
    if (dragging)
        return;
    dragging = true;
    parameters.beginChangeGesture (descriptor);
}

void HostFaderWriter::dragEnded()
{
    if (!dragging)
        return;
    dragging = false;
    parameters.endChangeGesture (descriptor);
}

void HostFaderWriter::write (double value)
{
    const bool ownGesture = !dragging;
    if (ownGesture)
        parameters.beginChangeGesture (descriptor);
    parameters.setValueFromEditor (descriptor, value);
    if (ownGesture)
        parameters.endChangeGesture (descriptor);
}

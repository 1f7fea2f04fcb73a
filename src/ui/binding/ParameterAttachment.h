#pragma once

#include "parameters/Parameter.h"

class ParameterBinding;

/** One control bound to one parameter through a binding, as JUCE's attachments bind a control to a
    host parameter: the binding refreshes the control with every refresh of its panel, and the control's
    user edits go through the binding. Binding a control is one member in its panel. Message thread. */
class ParameterAttachment
{
public:
    ParameterAttachment (ParameterBinding& binding, const Parameter& descriptor);
    virtual ~ParameterAttachment();

    /** Shows the stored value without notification. */
    virtual void refresh() = 0;

protected:
    ParameterBinding& binding;
    const Parameter& descriptor;

    JUCE_DECLARE_NON_COPYABLE (ParameterAttachment)
};

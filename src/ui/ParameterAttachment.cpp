/*
 * Registers itself with its binding for one descriptor when built and unregisters when destroyed,
 * so the binding must outlive it.
 */
#include "ui/ParameterAttachment.h"
#include "ui/ParameterBinding.h"

ParameterAttachment::ParameterAttachment (ParameterBinding& b, const Parameter& d)
    : binding (b), descriptor (d)
{
    binding.addAttachment (*this, descriptor);
}

ParameterAttachment::~ParameterAttachment()
{
    binding.removeAttachment (*this);
}

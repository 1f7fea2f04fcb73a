/*
 * Ties an attachment's registration to its lifetime: built, it joins its binding; destroyed, it
 * leaves.
 */
#include "ui/binding/ParameterAttachment.h"
#include "ui/binding/ParameterBinding.h"

ParameterAttachment::ParameterAttachment (ParameterBinding& b, const Parameter& d)
    : binding (b), descriptor (d)
{
    binding.addAttachment (*this, descriptor);
}

ParameterAttachment::~ParameterAttachment()
{
    binding.removeAttachment (*this);
}

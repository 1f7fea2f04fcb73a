/*
 * The output meter's id is already "OLev" without any table fill.
 */
#include "processor/ZolPluginParameters.h"

#include <gtest/gtest.h>

TEST (ParameterTable, OutputLevelMeterIdExistsBeforeFill)
{
    EXPECT_EQ (ZOL::Metering::OutputLevel, "OLev");
}

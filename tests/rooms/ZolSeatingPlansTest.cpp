/*
 * Checks the seating plan presets: their ids, names and area counts, lookup by id with a fallback
 * to None, and where several plans' shapes land in stage coordinates. Each preset's setup fills a
 * SeatingPlan with areas, each a path with a colour. The shape tests read path bounds, point
 * containment, path elements and colours after each setup.
 */
#include "rooms/ZolSeatingPlans.h"
#include "rooms/SeatingPlan.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SeatingPlans, IdsNamesAndAreaCounts)
{
    struct Row
    {
        SeatingPlanPreset* plan;
        int id;
        const char* name;
        int areas;
    };
    // Ids 0 to 6, in order. The names are what getName returns; SmallOrchestra, for instance, is
    // "Chamber Orchestra".
    const Row rows[] = {
        {&ZolSeatingPlans::None::instance, 0, "None", 0},
        {&ZolSeatingPlans::LargeOrchestra::instance, 1, "Orchestra Large", 5},
        {&ZolSeatingPlans::MediumOrchestra::instance, 2, "Orchestra Medium", 5},
        {&ZolSeatingPlans::SmallOrchestra::instance, 3, "Chamber Orchestra", 4},
        {&ZolSeatingPlans::OrchestraChoir::instance, 4, "Orchestra + Choir", 6},
        {&ZolSeatingPlans::Choir::instance, 5, "Choir", 2},
        {&ZolSeatingPlans::BigBand::instance, 6, "Big Band", 3},
    };

    SeatingPlan plan;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.plan->getID(), row.id);
        EXPECT_EQ (row.plan->getName(), row.name);
        EXPECT_EQ (&ZolSeatingPlans::getPlanForID (row.id), row.plan);

        // Whatever the plan held before, setup replaces it; twice leaves one copy.
        ZolSeatingPlans::OrchestraChoir::instance.setup (plan);
        row.plan->setup (plan);
        row.plan->setup (plan);
        EXPECT_EQ (plan.getNumAreas(), row.areas);
        for (int i = 0; i < plan.getNumAreas(); ++i)
            EXPECT_FALSE (plan.getArea (i).path.isEmpty());
    }

    // Any id without a plan maps to None rather than failing.
    for (const int other : {7, -1, 1000})
        EXPECT_EQ (&ZolSeatingPlans::getPlanForID (other), &ZolSeatingPlans::None::instance);
}

TEST (SeatingPlans, ShapesLandWhereTheStageExpectsThem)
{
    SeatingPlan plan;

    // Orchestra Large: a half ellipse of radii 9 and 6 into the stage, with a hole of radii 1 and 2/3.
    ZolSeatingPlans::LargeOrchestra::instance.setup (plan);
    // The fan spans x from -9 to 9 and y from 0 to 6. Points (0, 0.5) and (0.5, 0.3) fall inside
    // the hole of radii 1 and 2/3, while (0, 0.8) lies just beyond it.
    const auto& fan = plan.getArea (0).path;
    const auto fanBounds = fan.getBounds();
    EXPECT_NEAR (fanBounds.getX(), -9.0f, 1e-3);
    EXPECT_NEAR (fanBounds.getRight(), 9.0f, 1e-3);
    EXPECT_NEAR (fanBounds.getY(), 0.0f, 1e-3);
    EXPECT_NEAR (fanBounds.getBottom(), 6.0f, 1e-3);
    EXPECT_TRUE (fan.contains (0.0f, 3.0f));
    EXPECT_TRUE (fan.contains (0.0f, 0.8f));
    EXPECT_TRUE (fan.contains (-1.2f, 0.1f));
    EXPECT_FALSE (fan.contains (0.0f, 0.5f)) << "inside the hole";
    EXPECT_FALSE (fan.contains (0.5f, 0.3f)) << "inside the hole";
    EXPECT_FALSE (fan.contains (0.0f, -0.5f)) << "in front of the front line";
    EXPECT_EQ (plan.getArea (0).colour.getARGB(), 0x4C008000u);
    EXPECT_EQ (plan.getArea (3).colour.getARGB(), 0x66FFFF00u);

    // Orchestra Medium shrinks toward (0, -5) by 0.86: (-3, 7, 6, 2.5) becomes (-2.58, 5.32, 5.16, 2.15).
    ZolSeatingPlans::MediumOrchestra::instance.setup (plan);
    const auto woodwinds = plan.getArea (1).path.getBounds();
    // The y value traced: -5 + (7 + 5) × 0.86 = 5.32.
    EXPECT_NEAR (woodwinds.getX(), -2.58f, 1e-4);
    EXPECT_NEAR (woodwinds.getY(), 5.32f, 1e-4);
    EXPECT_NEAR (woodwinds.getWidth(), 5.16f, 1e-4);
    EXPECT_NEAR (woodwinds.getHeight(), 2.15f, 1e-4);

    // Orchestra + Choir ends with the choir block, opaque.
    ZolSeatingPlans::OrchestraChoir::instance.setup (plan);
    EXPECT_EQ (plan.getArea (5).colour.getARGB(), 0xFF0000FFu);
    EXPECT_NEAR (plan.getArea (5).path.getBounds().getBottom(), 14.1f, 1e-4);

    // Choir: rows of circles of radius 16 about (0, -7) and (0, -7.2); the second grows 1.18 about (0, -9.2).
    ZolSeatingPlans::Choir::instance.setup (plan);
    // The first row reaches -7 + 16 = 9. The second row reaches -7.2 + 16 = 8.8, and growing it by
    // 1.18 about -9.2 gives 18 × 1.18 - 9.2 = 12.04.
    EXPECT_NEAR (plan.getArea (0).path.getBounds().getBottom(), 9.0f, 1e-3);
    EXPECT_NEAR (plan.getArea (1).path.getBounds().getBottom(), (8.8f + 9.2f) * 1.18f - 9.2f, 1e-3);
    EXPECT_NEAR (plan.getArea (0).path.getBounds().getCentreX(), 0.0f, 1e-3);

    // Big Band: the piano outline stretched into (-6, 0.5, 2.5, 1.6), its start (0, 300) at (-6, 0.5).
    ZolSeatingPlans::BigBand::instance.setup (plan);
    const auto& piano = plan.getArea (2).path;
    const auto pianoBounds = piano.getBounds();
    EXPECT_NEAR (pianoBounds.getX(), -6.0f, 1e-4);
    EXPECT_NEAR (pianoBounds.getY(), 0.5f, 1e-4);
    EXPECT_NEAR (pianoBounds.getRight(), -3.5f, 1e-4);
    EXPECT_NEAR (pianoBounds.getBottom(), 2.1f, 1e-4);
    // The first path element must start a sub-path at the box's corner (-6, 0.5), so the outline
    // is placed by its start point as well as rescaled.
    juce::Path::Iterator it (piano);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.elementType, juce::Path::Iterator::startNewSubPath);
    EXPECT_NEAR (it.x1, -6.0f, 1e-4);
    EXPECT_NEAR (it.y1, 0.5f, 1e-4);
    ASSERT_TRUE (it.next());
    // Source y runs from 300 to 150 across the box's 1.6 m, so each unit is 1.6 / 150 m and y is
    // flipped: 300 maps to 0.5 and 150 to 2.1.
    EXPECT_NEAR (it.y1, 0.5f + 150.0f * (1.6f / 150.0f), 1e-4) << "(0, 150) mirrored lands on the far edge";
    EXPECT_EQ (plan.getArea (2).colour.getARGB(), 0xFF000000u);

    // None clears the Big Band areas set just before.
    ZolSeatingPlans::None::instance.setup (plan);
    EXPECT_EQ (plan.getNumAreas(), 0);
}

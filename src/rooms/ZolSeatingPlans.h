/*
 * Declares seven SeatingPlanPreset subclasses, each with one public static instance. setup fills a
 * SeatingPlan owned by the caller, and getPlanForID turns a stored id back into one of these
 * instances. Rooms test the ids from getID in canAccomodateSeating, so changing an id changes
 * which rooms accept that plan.
 */
#pragma once

#include "rooms/SeatingPlanPreset.h"

/** The seven seating plans, ids 0 to 6. Each is a stateless singleton; message thread only. */
namespace ZolSeatingPlans
{
// The empty plan: id 0, and what getPlanForID returns for any id it does not know.
class None : public SeatingPlanPreset
{
public:
    static None instance;
    int getID() const override;
    juce::String getName() override;
    void setup (SeatingPlan& plan) override;
};

class LargeOrchestra : public SeatingPlanPreset
{
public:
    static LargeOrchestra instance;
    int getID() const override;
    juce::String getName() override;
    void setup (SeatingPlan& plan) override;
};

class MediumOrchestra : public SeatingPlanPreset
{
public:
    static MediumOrchestra instance;
    int getID() const override;
    juce::String getName() override;
    void setup (SeatingPlan& plan) override;
};

class SmallOrchestra : public SeatingPlanPreset
{
public:
    static SmallOrchestra instance;
    int getID() const override;
    juce::String getName() override;
    void setup (SeatingPlan& plan) override;
};

class OrchestraChoir : public SeatingPlanPreset
{
public:
    static OrchestraChoir instance;
    int getID() const override;
    juce::String getName() override;
    void setup (SeatingPlan& plan) override;
};

class Choir : public SeatingPlanPreset
{
public:
    static Choir instance;
    int getID() const override;
    juce::String getName() override;
    void setup (SeatingPlan& plan) override;
};

// Id 6, and the only plan that has risers and a piano outline.
class BigBand : public SeatingPlanPreset
{
public:
    static BigBand instance;
    int getID() const override;
    juce::String getName() override;
    void setup (SeatingPlan& plan) override;
};

/** The plan of a stored plan id: 1 to 6 give those plans, anything else "None". */
SeatingPlanPreset& getPlanForID (int storedPlanId);
} // namespace ZolSeatingPlans

/*
 * Parses the command line, then either lists the checks, stops with exit code 2 on unknown check
 * names or missing paths, or runs one mode. The modes are impulse response, saved-state render,
 * damaged scene, editor session and transparent LV2 state. The first whose option is set runs, and
 * the others are ignored; with none set, all checks run.
 */
#include "TestHost.h"

int main (int argc, char** argv)
{
    const auto options = testhost::Options::parse (argc, argv);
    if (options.list)
    {
        testhost::listChecks (std::cout);
        return 0;
    }
    if (!testhost::optionsNameKnownChecks (options, std::cerr))
        return 2;

    // Created only after the list and check-name steps, so those two work without JUCE's GUI
    // setup.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    if (options.vst3Bundle.isEmpty() || options.lv2Folder.isEmpty() || options.lv2Uri.isEmpty())
    {
        std::cerr << "usage: lumaris_testhost --vst3 <bundle> --lv2 <folder with the .lv2> --uri <uri> "
                     "[--only VST3|LV2] [--checks NAME] [--instances N] [--long] [--session 1,1,3]\n"
                     "       [--damaged-scene NAME|list]\n"
                     "       lumaris_testhost --list\n";
        return 2;
    }
    if (options.impulseResponseFile.isNotEmpty())
        return testhost::writeImpulseResponse (options);
    if (options.renderStateFile.isNotEmpty())
        return testhost::renderSavedState (options);
    if (options.damagedScene.isNotEmpty())
        return testhost::playDamagedScene (options);
    if (options.sessionGroups.isNotEmpty())
        return testhost::runEditorSession (options);
    if (options.jalvStateFolder.isNotEmpty())
        return testhost::writeTransparentLv2State (options);
    return testhost::runAll (options);
}

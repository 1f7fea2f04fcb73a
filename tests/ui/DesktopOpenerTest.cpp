#include "ui/DesktopOpener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Where the openers are looked for: only what could run, only in absolute folders, in the order a desktop
// would choose them, each once.
TEST (DesktopOpenerTest, FindsTheOpenersThatCanRunInOrder)
{
    juce::TemporaryFile temporary;
    const auto root = temporary.getFile();
    ASSERT_TRUE (root.createDirectory());
    const auto place = [&] (const char* file, bool executable)
    {
        const auto made = root.getChildFile (file);
        ASSERT_TRUE (made.getParentDirectory().createDirectory());
        ASSERT_TRUE (made.replaceWithText ("#!/bin/sh\n"));
        ASSERT_TRUE (made.setExecutePermission (executable));
    };
    place ("xdg-open", true); // in the working directory
    place ("a/xdg-open", true);
    // Not runnable, so the firefox found is b's, after a's xdg-open.
    place ("a/firefox", false);
    place ("b/firefox", true);
    // A folder named like an opener: c's runnable chromium is the one expected.
    ASSERT_TRUE (root.getChildFile ("b/chromium").createDirectory());
    place ("c/chromium", true);
    place ("own/mine", true);
    const auto in = [&] (const char* file)
    { return root.getChildFile (file).getFullPathName().toStdString(); };
    struct Case
    {
        const char* what;
        std::string path;
        const char* browsers;
        std::vector<std::string> openers;
    };
    const std::string mine = in ("own/mine");
    // The entry with an argument is passed over, so firefox comes last, from the usual names,
    // after chromium.
    const std::string browsers = "mine:" + mine + ":firefox %s:chromium";
    const Case cases[]{
        {"files that cannot run passed over",
         in ("a") + ":" + in ("b") + ":" + in ("c"),
         nullptr,
         {in ("a/xdg-open"), in ("b/firefox"), in ("c/chromium")}},
        {"the working directory never searched", ":a:" + in ("b"), nullptr, {in ("b/firefox")}},
        {"$BROWSER's first, each once, none with arguments",
         in ("b") + ":" + in ("c"),
         browsers.c_str(),
         {mine, in ("c/chromium"), in ("b/firefox")}},
    };
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    // Here root's own xdg-open and the relative "a" would resolve if searched, which the second
    // case rules out.
    root.setAsCurrentWorkingDirectory();
    for (const auto& c : cases)
        EXPECT_EQ (DesktopOpener::findOpeners (c.path.c_str(), c.browsers), c.openers) << c.what;
    workingDirectory.setAsCurrentWorkingDirectory();
}

#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

/** Points the user's home and configuration folders at a fresh temporary folder for the test's
    lifetime, so that settings and presets never touch the real home. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        folder.getFile().createDirectory();
        saved = {read ("HOME"), read ("XDG_CONFIG_HOME")};
        setenv ("HOME", getFolder().getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", getFolder().getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        setenv ("HOME", saved.first.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", saved.second.c_str(), 1);
        folder.getFile().deleteRecursively();
    }

    juce::File getFolder() const { return folder.getFile(); }

    juce::File settingsFile() const
    {
        return getFolder().getChildFile (".config/quillon-audio/Lumaris2.settings");
    }

private:
    static std::string read (const char* name)
    {
        const char* value = getenv (name);
        return value != nullptr ? value : "";
    }

    juce::TemporaryFile folder;
    std::pair<std::string, std::string> saved;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};

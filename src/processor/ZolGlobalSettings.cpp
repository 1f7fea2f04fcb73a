#include "processor/ZolGlobalSettings.h"

juce::PropertiesFile::Options ZolGlobalSettings::getOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = settingsName;
    options.filenameSuffix = "settings";
    options.folderName = makerFolderName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = saveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File ZolGlobalSettings::getSettingsFile()
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE would put the folder straight into the home directory; keep it with the other settings.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (makerFolderName)
        .getChildFile (juce::String (settingsName) + "." + getOptions().filenameSuffix);
#else
    return getOptions().getDefaultFile();
#endif
}

juce::File ZolGlobalSettings::getSharedDataDirectory()
{
#if JUCE_LINUX || JUCE_BSD
    // The common documents folder is /opt here, which users cannot write to.
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (makerFolderName);
#else
    return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory)
        .getChildFile (makerFolderName);
#endif
}

ZolGlobalSettings::ZolGlobalSettings()
    : file (std::make_unique<SettingsFile> (getSettingsFile(), saveDelayMs))
{
    // A first run (no file, or one set up by another version) starts with morphing on. Nothing is
    // written until a setting really changes, so merely loading the plug-in leaves no files behind.
    if (file->getValue (versionKey) == pluginVersion)
        erMorphing = file->getBoolValue (morphingKey, true);
    else
        erMorphing = true;
}

ZolGlobalSettings::~ZolGlobalSettings()
{
    file.reset(); // saves pending changes
}

void ZolGlobalSettings::setERMorphing (bool shouldMorph)
{
    if (shouldMorph == erMorphing.load())
        return;

    erMorphing = shouldMorph;
    sendChangeMessage();
    file->setValue (versionKey, pluginVersion);
    file->setValue (morphingKey, shouldMorph);
    file->setNeedsToBeSaved (true);
}

juce::File ZolGlobalSettings::getPresetDirectory() const
{
    return getSharedDataDirectory().getChildFile ("Presets");
}

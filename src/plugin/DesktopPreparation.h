#pragma once

/** Sets up JUCE's desktop (its X connection, the display list and the dark-mode watch) when a host
    creates an instance, before any instance of the process renders.

    The first time JUCE's X11 code does this it starts child processes (gsettings, for the theme and
    the display scale). A fork write-protects every page of the host's process, so each page an audio
    thread writes afterwards costs it a page fault: left to the first editor's open, that fell on the
    audio thread of every playing instance, several hundred faults within a few blocks. */
class DesktopPreparation
{
public:
    /** Any thread; holds MessageThreadLock while it works. Does nothing without a message manager
        or without an X display to connect to, where no editor can open. */
    static void prepare();
};

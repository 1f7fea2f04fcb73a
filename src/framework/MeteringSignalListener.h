#pragma once

/** Answers a four-character signal sent to its parameter set (PluginParameters::sendSignal). A
    listener destroyed before its set removes itself from the set first. */
class MeteringSignalListener
{
public:
    virtual ~MeteringSignalListener() = default;

    /** The sender's thread (the message thread); hand longer work to another thread. */
    virtual void signalReceived() = 0;

    /** The four-character code this listener answers to. */
    virtual int getSignalId() const = 0;
};

#pragma once

// What the scheduling pass needs to know of the archive engine.
class TArchiveEngineState
{
public:
    virtual ~TArchiveEngineState() = default;
    // An archive operation is under way.
    virtual bool Busy() const = 0;
    // A cancel was requested in the last operation.
    virtual bool Cancelled() const = 0;
};

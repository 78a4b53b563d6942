#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

// Paces the size measurement of a source list: every step runs on the UI thread (the owner's SizeStep)
// while this thread waits for it. The thread itself never touches the list.
class TSizeThread final : public QThread
{
    Q_OBJECT
public:
    TSizeThread();
    ~TSizeThread() override;

    // Created paused; Resume starts the steps.
    void Resume();
    void Pause();
    // Asks the loop to end; returns at once (the caller may be inside the very step the thread waits for).
    void Stop();
    bool Paused() const;
    bool Stopping() const;

Q_SIGNALS:
    // Connected blocking-queued to the owner: the thread waits until the step has returned.
    void StepRequested();

protected:
    void run() override;

private:
    mutable QMutex FMutex;
    QWaitCondition FWake;
    bool FPaused = true;
    bool FStop = false;
};

#include "ui/main/TSizeThread.h"

TSizeThread::TSizeThread() = default;

TSizeThread::~TSizeThread()
{
    Stop();
    wait();
}

void TSizeThread::Resume()
{
    QMutexLocker lock(&FMutex);
    FPaused = false;
    FWake.wakeAll();
}

void TSizeThread::Pause()
{
    QMutexLocker lock(&FMutex);
    FPaused = true;
}

void TSizeThread::Stop()
{
    QMutexLocker lock(&FMutex);
    FStop = true;
    FWake.wakeAll();
}

bool TSizeThread::Paused() const
{
    QMutexLocker lock(&FMutex);
    return FPaused;
}

bool TSizeThread::Stopping() const
{
    QMutexLocker lock(&FMutex);
    return FStop;
}

void TSizeThread::run()
{
    for (;;) {
        {
            QMutexLocker lock(&FMutex);
            while (FPaused && !FStop)
                FWake.wait(&FMutex);
            if (FStop)
                return;
        }
        Q_EMIT StepRequested();
        // A step that found nothing to do has paused the job; a receiver that is gone returns at once,
        // so give the owner a moment before asking again.
        QThread::yieldCurrentThread();
    }
}

/*
 * Supplies a real clock whose pauses keep events flowing, and a fixed clock that adds each
 * requested pause to pausedMs_ and also waits for real only when realPauses_ is set.
 */
#include "Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kivora {

namespace {
void waitProcessingEvents(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // Runs at least once, so even a pause of 0 ms still processes pending events.
    do {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (timer.elapsed() <= milliseconds)
            QThread::msleep(5);
    } while (timer.elapsed() <= milliseconds);
}
} // namespace

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

void SystemClock::pause(int milliseconds) {
    waitProcessingEvents(milliseconds);
}

FixedClock::FixedClock(QDateTime start) : current_(std::move(start)) {}

void FixedClock::pause(int milliseconds) {
    pausedMs_ += milliseconds;
    if (realPauses_)
        waitProcessingEvents(milliseconds);
}

} // namespace kivora

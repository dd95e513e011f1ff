/*
 * Implements the real-time clock; pause keeps the event loop running, processing events for up to
 * 20 ms at a time with 5 ms sleeps in between, until the time has passed.
 */
#include "SystemClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kivora {

void waitProcessingEvents(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    do {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (timer.elapsed() <= milliseconds)
            QThread::msleep(5);
    } while (timer.elapsed() <= milliseconds);
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

void SystemClock::pause(int milliseconds) {
    waitProcessingEvents(milliseconds);
}

} // namespace kivora

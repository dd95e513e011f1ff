/*
 * Records each pause's length and waits for real only when real pauses are switched on.
 */
#include "FixedClock.h"

#include "platform/SystemClock.h"

namespace kivora {

FixedClock::FixedClock(QDateTime start) : current_(std::move(start)) {}

void FixedClock::pause(int milliseconds) {
    pausedMs_ += milliseconds;
    if (realPauses_)
        waitProcessingEvents(milliseconds);
}

} // namespace kivora

#pragma once

#include <QDate>
#include <QDateTime>

namespace kivora {

// Today's date, the current time and the fixed pauses of the program. The system clock
// lives in the platform layer; tests use a clock they can set and whose pauses cost nothing.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
    // Waits while the user interface keeps processing events.
    virtual void pause(int milliseconds) = 0;
};

} // namespace kivora

#pragma once

#include "store/base/Clock.h"

namespace kivora {

// Waits the given time while the event loop keeps running (when there is one).
void waitProcessingEvents(int milliseconds);

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    void pause(int milliseconds) override;
};

} // namespace kivora

#pragma once

#include "store/base/Clock.h"

namespace kivora {

// A clock that stands still unless moved; pauses are skipped unless real pauses are asked for.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(14, 30, 5)));
    QDateTime now() const override { return current_; }
    void pause(int milliseconds) override;
    void set(const QDateTime& moment) { current_ = moment; }
    void setToday(const QDate& date) { current_.setDate(date); }
    void advanceSeconds(int seconds) { current_ = current_.addSecs(seconds); }
    void setRealPauses(bool real) { realPauses_ = real; }
    int pausedMilliseconds() const { return pausedMs_; }

private:
    QDateTime current_;
    bool realPauses_ = false;
    int pausedMs_ = 0;
};

} // namespace kivora

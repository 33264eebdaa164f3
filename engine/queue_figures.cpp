#include "queue_figures.h"

#include <algorithm>

std::optional<double> _WORK_FIGURES::seconds_left() const {
    if (work_seconds < TIME_LEFT_MIN_WORK_SECONDS || media_done <= 0 || media_total <= 0)
        return std::nullopt;
    const double rate = media_done / work_seconds;
    return std::max(0.0, media_total - media_done) / rate;
}

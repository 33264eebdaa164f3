#pragma once

// Probes many sources at once, on threads of their own (one per core), and hands the jobs
// back in the order of the names: probing is most of the time a long list takes to come
// back. A source that is not a regular file (a pipe, a device, a socket) is refused before
// it is opened, whose open would wait for a writer; one that does not open and probe within
// the time limit is given up. FFmpeg only, no Qt.

#include "media_probe.h"
#include "output_profiles.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TSourceProber {
public:
    static constexpr std::chrono::milliseconds DEFAULT_TIME_LIMIT{8000};

    // Starts at once; each source becomes a job under `profile` as job creation makes it.
    // `on_result`, when given, is called on a probing thread after each result is there.
    TSourceProber(std::vector<std::string> sources, const OutputProfile* profile,
                  std::string default_output_dir,
                  std::chrono::milliseconds time_limit = DEFAULT_TIME_LIMIT,
                  std::function<void()> on_result = {});
    // Stops probing and interrupts the probes under way; one held in the system (a file
    // system that does not answer) is left behind to end on its own, so this never waits
    // long. `on_result` is not called once this has returned.
    ~TSourceProber();
    TSourceProber(const TSourceProber&) = delete;
    TSourceProber& operator=(const TSourceProber&) = delete;

    // The result of the next source in order once it is probed; none while it is not yet. A
    // source that is not there gives a result without a job or message; one refused or given
    // up gives `not_opened` with the reason. A probe held past its time limit is given up
    // here (ask again a while later: nothing is reported for it).
    std::optional<_PROBE_RESULT> take_next();

private:
    struct shared_state;
    std::shared_ptr<shared_state> state_;
};

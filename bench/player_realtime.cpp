// Plays one file through the preview panel for a while and reports, every 10 seconds, how
// far the picture on screen trails the audio clock, the pictures shown per second and how
// late a 10 ms user-interface timer ran; at the end the CPU time used.
//
// Usage: kivo_player_realtime <file> [seconds]

#include "Kivovideoplayer.h"
#include "player_bench.h"
#include "player_snapshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Totals of one reporting period, with lags in seconds. A fresh one replaces it after each report,
// and only the picture count is carried over, as the next period's starting point.
struct Window {
    double lag_sum = 0.0;
    double lag_max = 0.0;
    int samples = 0;
    int pictures_at_start = 0;
    qint64 ui_late_max_ms = 0;
};

} // namespace

int main(int argc, char** argv) {
    return kivo::bench::measure_playing(argc, argv, 60, [](const char* file, int seconds) {
        const PlayerSnapshot opened = player_snapshot();
        std::printf("file %s, audio %s, panel 640x360, audio driver %s\n", file,
                    opened.audio_open ? "open" : "not open", std::getenv("SDL_AUDIODRIVER"));
        std::printf("%8s %14s %14s %10s %14s\n", "time (s)", "mean lag (ms)", "max lag (ms)",
                    "pictures/s", "UI late (ms)");

        const double cpu_start = kivo::bench::cpu_seconds();
        QElapsedTimer wall;
        wall.start();
        Window window;
        double first_mean = 0.0;
        double last_mean = 0.0;
        int finished_windows = 0;

        // Both timers fire on this thread, inside the event loop run below, so their lambdas can
        // share the locals by reference without a lock.
        QTimer sampler;
        sampler.setInterval(100);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const PlayerSnapshot snapshot = player_snapshot();
            // Positive while the picture trails the clock: position 12.50 and picture time 12.46
            // give 0.04, reported as 40.0 ms.
            const double lag = snapshot.position - snapshot.picture_time;
            window.lag_sum += lag;
            // The maximum starts at 0, so a period in which the picture was never behind reports
            // 0.0.
            window.lag_max = std::max(window.lag_max, lag);
            ++window.samples;
            // 100 samples at 100 ms make a period of about 10 s, hence the division by 10.0 below:
            // 250 new pictures are reported as 25.0 per second.
            if (window.samples == 100) {
                const double mean = window.lag_sum / window.samples;
                // The first period's mean is kept and the last one's overwritten each time. A run
                // too short to finish a period leaves both at 0 and reports a growth of 0.0.
                if (finished_windows == 0)
                    first_mean = mean;
                last_mean = mean;
                ++finished_windows;
                std::printf("%8.0f %14.1f %14.1f %10.1f %14lld\n", wall.elapsed() / 1000.0,
                            mean * 1000, window.lag_max * 1000,
                            (snapshot.pictures_shown - window.pictures_at_start) / 10.0,
                            static_cast<long long>(window.ui_late_max_ms));
                std::fflush(stdout);
                window = Window{};
                window.pictures_at_start = snapshot.pictures_shown;
            }
        });
        // A user-interface timer that should fire every 10 ms; its lateness is the window's.
        QElapsedTimer since_tick;
        since_tick.start();
        QTimer ui_probe;
        ui_probe.setInterval(10);
        QObject::connect(&ui_probe, &QTimer::timeout, [&] {
            // restart() returns the time since the previous tick and starts counting anew: a gap
            // of 37 ms is 27 ms late. An early tick gives a negative number, which loses against
            // the 0 the period starts with.
            window.ui_late_max_ms = std::max(window.ui_late_max_ms, since_tick.restart() - 10);
        });
        sampler.start();
        ui_probe.start();
        // The extra half second leaves room for the sample that completes the last period, due
        // right at the end when `seconds` is a multiple of 10.
        QTimer::singleShot(seconds * 1000 + 500, qApp, &QCoreApplication::quit);
        QApplication::exec();

        // Both times are taken before the player closes, so that its shutdown is not counted.
        const double cpu = kivo::bench::cpu_seconds() - cpu_start;
        const double elapsed = wall.elapsed() / 1000.0;
        player_close();
        std::printf("lag growth (last 10 s mean - first 10 s mean): %.1f ms\n",
                    (last_mean - first_mean) * 1000);
        std::printf("CPU: %.1f s in %.1f s = %.0f%% of one core\n", cpu, elapsed,
                    100.0 * cpu / elapsed);
        return 0;
    });
}

// Measures the CPU the preview player uses when it has nothing to do: paused in the middle
// of a file, and standing at the end of the file. Each phase lasts `seconds`.
//
// Usage: kivo_player_idle <file> [seconds]

#include "Kivovideoplayer.h"
#include "player_bench.h"
#include "player_snapshot.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

// Runs the event loop for `milliseconds`.
void run_for(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void measure(const char* phase, int seconds) {
    const double cpu_start = kivo::bench::cpu_seconds();
    QElapsedTimer wall;
    wall.start();
    run_for(seconds * 1000);
    const double cpu = kivo::bench::cpu_seconds() - cpu_start;
    std::printf("%-22s CPU %.2f s in %.1f s = %.1f%% of one core\n", phase, cpu,
                wall.elapsed() / 1000.0, 100.0 * cpu / (wall.elapsed() / 1000.0));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    return kivo::bench::measure_playing(argc, argv, 10, [](const char* file, int seconds) {
        std::printf("file %s, audio driver %s\n", file, std::getenv("SDL_AUDIODRIVER"));
        run_for(1000);
        measure("playing", seconds);
        player_toggle_pause();
        run_for(500);
        measure("paused", seconds);
        player_toggle_pause();
        const int duration = player_duration_seconds();
        player_seek_seconds(duration > 2 ? duration - 2 : 0);
        run_for(4000);
        measure("at the end of the file", seconds);
        player_close();
        return 0;
    });
}

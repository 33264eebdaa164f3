// Measures the CPU the preview player uses when it has nothing to do: paused in the middle
// of a file, and standing at the end of the file. Each phase lasts `seconds`.
//
// Usage: kivo_player_idle <file> [seconds]

#include "Kivovideoplayer.h"
#include "player_panel.h"
#include "player_snapshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for `milliseconds`.
void run_for(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void measure(const char* phase, int seconds) {
    const double cpu_start = cpu_seconds();
    QElapsedTimer wall;
    wall.start();
    run_for(seconds * 1000);
    const double cpu = cpu_seconds() - cpu_start;
    std::printf("%-22s CPU %.2f s in %.1f s = %.1f%% of one core\n", phase, cpu,
                wall.elapsed() / 1000.0, 100.0 * cpu / (wall.elapsed() / 1000.0));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s <file> [seconds]\n", argv[0]);
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QApplication application(argc, argv);
    TPlayerPanel panel;
    panel.resize(640, 360);
    panel.show();
    QCoreApplication::processEvents();

    if (!kivo::player::player_open(argv[1], 0, 0)) {
        std::fprintf(stderr, "cannot play %s\n", argv[1]);
        return 1;
    }
    std::printf("file %s, audio driver %s\n", argv[1], std::getenv("SDL_AUDIODRIVER"));
    run_for(1000);
    measure("playing", seconds);
    kivo::player::player_toggle_pause();
    run_for(500);
    measure("paused", seconds);
    kivo::player::player_toggle_pause();
    const int duration = kivo::player::player_duration_seconds();
    kivo::player::player_seek_seconds(duration > 2 ? duration - 2 : 0);
    run_for(4000);
    measure("at the end of the file", seconds);
    kivo::player::player_close();
    return 0;
}

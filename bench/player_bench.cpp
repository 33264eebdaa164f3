/*
 * Reads the command line, sets up the application and the panel, opens the file and passes control
 * to the caller's measurement, whose result is returned. The application and the panel are locals
 * of measure_playing, so they last exactly as long as the measurement needs them.
 */
#include "player_bench.h"

#include "Kivovideoplayer.h"
#include "player_panel.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace kivo::bench {
namespace {

int seconds_to_measure(int argc, char** argv, int default_seconds) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s <file> [seconds]\n", argv[0]);
        return 0;
    }
    return argc > 2 ? std::atoi(argv[2]) : default_seconds;
}

bool play_in_panel(TPlayerPanel& panel, const char* file) {
    panel.resize(640, 360);
    panel.show();
    // Handles the events that showing the panel has queued before the player opens the file.
    QCoreApplication::processEvents();
    if (!player_open(file, 0, 0)) {
        std::fprintf(stderr, "cannot play %s\n", file);
        return false;
    }
    return true;
}

} // namespace

int measure_playing(int argc, char** argv, int default_seconds, const Measure& measure) {
    const int seconds = seconds_to_measure(argc, argv, default_seconds);
    if (seconds <= 0)
        return 2;
    // The last argument keeps a driver already set in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QApplication application(argc, argv);
    TPlayerPanel panel;
    if (!play_in_panel(panel, argv[1]))
        return 1;
    return measure(argv[1], seconds);
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // 2 s 300000 us of user time and 1 s 900000 us of system time give 3 + 1.2 = 4.2.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace kivo::bench

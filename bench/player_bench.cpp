#include "player_bench.h"

#include "Kivovideoplayer.h"
#include "player_panel.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace kivo::bench {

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
    QCoreApplication::processEvents();
    if (!player_open(file, 0, 0)) {
        std::fprintf(stderr, "cannot play %s\n", file);
        return false;
    }
    return true;
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace kivo::bench

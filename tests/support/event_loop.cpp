#include "event_loop.h"

#include <QObject>
#include <QTest>
#include <QTimer>

namespace kivo::test {

bool turn_event_loop(int rounds) {
    for (int round = 0; round < rounds; ++round) {
        QObject marker; // a round that does not end takes its call with it
        bool reached = false;
        QTimer::singleShot(0, &marker, [&reached] { reached = true; });
        if (!QTest::qWaitFor([&reached] { return reached; }, 60000))
            return false;
    }
    return true;
}

} // namespace kivo::test

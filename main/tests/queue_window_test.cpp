// The window while a queue runs and when it has ended: the end line and the desktop's
// notification, the time left and the main gauge, the selected job's result at once, and
// the running row kept in view.

#include "media_fixtures.h"
#include "status_cell_delegate.h"
#include "video_list_view.h"
#include "window_test_support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTextEdit>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>

using namespace kivo::test;

namespace {

// What a notification daemon would do with the window's messages: keep them.
class TFakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct note {
        QString application, summary, body;
    };
    QList<note> received;

public slots:
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    uint Notify(const QString& application, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int) {
        received.push_back({application, summary, body});
        return uint(received.size());
    }
};

// An output the job cannot open: its folder would be a file.
std::string unopenable_output(const QString& home) {
    const QString file = home + QStringLiteral("/plain");
    QFile(file).open(QIODevice::WriteOnly);
    return (file + QStringLiteral("/out.wav")).toStdString();
}

QRegularExpressionMatch time_left_match(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^Time left: (\\d\\d):(\\d\\d):(\\d\\d) for this job, "
                       "(\\d\\d):(\\d\\d):(\\d\\d) for the queue$"));
    return pattern.match(text);
}

int seconds_of(const QRegularExpressionMatch& match, int first) {
    return match.captured(first).toInt() * 3600 + match.captured(first + 1).toInt() * 60 +
           match.captured(first + 2).toInt();
}

} // namespace

class TQueueWindowTest : public TWindowTestCase {
    Q_OBJECT

private:
    QProcess bus;
    TFakeNotifications notifications;

    // A call to the notification service and its answer, on the bus connection the window
    // uses: what the window sent before has been delivered, and answered, once it is back.
    void bus_round_trip() {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
        QDBusPendingCallWatcher answer(QDBusConnection::sessionBus().asyncCall(call));
        QSignalSpy answered(&answer, &QDBusPendingCallWatcher::finished);
        QVERIFY(answered.wait(30000));
        // The window hears the answer to its own call first: let it act on it.
        QCoreApplication::processEvents();
    }

    // One job that converts, one that fails and one the user stops.
    void run_three_kinds_of_results() {
        one_job_at_a_time();
        choose_profile("WAV Format");
        add({sound_only(), sound_only(), long_clip()});
        copy_text(job_at(1)->output_file_name, unopenable_output(home).c_str());
        driver().press("ConvertBtn");
        QTRY_VERIFY_WITH_TIMEOUT(job_at(2)->state == JOB_CONVERTING, 20000);
        driver().press("ConvertStopBtn");
        wait_for_end();
    }

    // The width of the text drawn into the status cell of the row: the columns with pixels
    // far from the cell's background.
    int status_ink_width(int row) {
        TVideoListView* list = driver().list();
        const QRect cell =
            list->visualRect(list->model()->index(row, COLUMN_STATUS)).adjusted(2, 2, -2, -2);
        const QImage image = list->viewport()->grab().toImage();
        const QColor background = image.pixelColor(cell.topLeft());
        const auto far = [&](const QColor& seen) {
            return std::abs(seen.red() - background.red()) +
                       std::abs(seen.green() - background.green()) +
                       std::abs(seen.blue() - background.blue()) >
                   150;
        };
        int left = cell.right(), right = cell.left() - 1;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (far(image.pixelColor(x, y))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    }

private slots:
    void initTestCase() {
        // A session bus of the test's own, with a notification service the test plays.
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
        QVERIFY2(bus.waitForStarted(5000), "dbus-daemon (Debian's dbus package) is missing");
        QVERIFY(bus.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        QDBusConnection service =
            QDBusConnection::connectToBus(address, QStringLiteral("notification-service"));
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                       &notifications, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
        sound_only();
        long_clip();
    }

    void cleanupTestCase() {
        bus.kill();
        bus.waitForFinished();
    }

    void init() {
        start_window();
        notifications.received.clear();
    }

    // "1 converted, 1 failed, 1 stopped in ...", kept by hints and selections, until the next
    // start; the stopped row reads "Stopped".
    void queue_end_line_counts_each_result() {
        run_three_kinds_of_results();
        static const QRegularExpression end_line(
            QStringLiteral("^1 converted, 1 failed, 1 stopped in 00:00:\\d\\d$"));
        const QString line = driver().queue_text();
        QVERIFY2(end_line.match(line).hasMatch(), qPrintable(line));

        QStatusTipEvent hint(QStringLiteral("Add Video Files ..."));
        QApplication::sendEvent(form.get(), &hint);
        select_rows({1});
        select_rows({});
        QCOMPARE(driver().queue_text(), line);

        form->resize(1400, 800);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QFont bold = driver().list()->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const struct {
            int row;
            const char* word;
        } cells[] = {{0, "Success"}, {1, "Fail"}, {2, "Stopped"}};
        for (const auto& cell : cells) {
            QCOMPARE(result_word(job_at(cell.row)->error_code), QString::fromLatin1(cell.word));
            const int expected = metrics.boundingRect(QString::fromLatin1(cell.word)).width();
            QVERIFY2(std::abs(status_ink_width(cell.row) - expected) <= 4, cell.word);
        }

        // The next start begins afresh.
        driver().press("UnselectAll1");
        driver().check_row(2, true);
        driver().press("ConvertBtn");
        QVERIFY(driver().queue_text().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(job_at(2)->state == JOB_CONVERTING, 20000);
        driver().press("ConvertStopBtn");
        wait_for_end();
        QCOMPARE(driver().queue_text().left(34),
                 QStringLiteral("0 converted, 0 failed, 1 stopped i"));
    }

    // The desktop hears of the end only when the user is not looking at the window; without a
    // service nothing is said at all.
    void the_desktop_is_told_when_the_window_is_not_active() {
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        add({sound_only()});
        driver().press("ConvertBtn");
        wait_for_end();
        bus_round_trip();
        QVERIFY(notifications.received.isEmpty());

        QWidget elsewhere;
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        QVERIFY(!form->isActiveWindow());
        driver().press("ConvertBtn");
        wait_for_end();
        QTRY_COMPARE(notifications.received.size(), 1);
        QCOMPARE(notifications.received[0].summary, QStringLiteral("Conversion finished"));
        QCOMPARE(notifications.received[0].body, driver().queue_text());
        QVERIFY(notifications.received[0].body.startsWith(QStringLiteral("1 converted")));

        QDBusConnection service(QStringLiteral("notification-service"));
        QVERIFY(service.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
        driver().press("ConvertBtn");
        wait_for_end();
        bus_round_trip();
        QCOMPARE(notifications.received.size(), 1);
        QVERIFY(boxes.empty());
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    // The selected job's summary and result line follow it as it ends, whatever the end, and
    // stay when the queue ends after it.
    void the_selected_jobs_result_shows_at_once() {
        run_three_kinds_of_results();
        const struct {
            int selected;
            std::vector<int> checked;
            QString line;
            QColor colour;
        } cases[] = {
            {0, {0}, QStringLiteral("The Video converting has been successufully done!"), Qt::blue},
            {1, {1}, QStringLiteral("ERROR: Could not open output file. Not a directory"), Qt::red},
            {0,
             {0, 1},
             QStringLiteral("The Video converting has been successufully done!"),
             Qt::blue},
            {2,
             {2},
             QStringLiteral("ERROR: The video converting was cancelled by the user"),
             Qt::red},
        };
        for (const auto& c : cases) {
            for (int row = 0; row < 3; ++row)
                driver().list()->row(row)->setCheckState(
                    COLUMN_NAME, std::count(c.checked.begin(), c.checked.end(), row)
                                     ? Qt::Checked
                                     : Qt::Unchecked);
            select_rows({c.selected});
            // Each case's colour differs from the one before: the end has to set it again.
            driver().clear_status();
            driver().press("ConvertBtn");
            if (c.selected == 2) {
                QTRY_VERIFY_WITH_TIMEOUT(job_at(2)->state == JOB_CONVERTING, 20000);
                driver().press("ConvertStopBtn");
            }
            wait_for_end();
            QCOMPARE(driver().status_text(), c.line);
            QVERIFY(driver().status_style().contains(c.colour.name()));
            QVERIFY(driver().summary()->toPlainText().startsWith(QStringLiteral("Summary:")));
        }
    }

    // Time left shows once the rate is known, for the running job and the whole queue; the
    // main gauge holds the queue's share.
    void time_left_and_the_queues_share() {
        one_job_at_a_time();
        choose_profile("MP4 - H.265/HEVC Video");
        add({long_clip(), long_clip()});
        driver().press("ConvertBtn");
        QTRY_VERIFY_WITH_TIMEOUT(time_left_match(driver().queue_text()).hasMatch(), 60000);
        const QString shown = driver().queue_text();
        const QRegularExpressionMatch left = time_left_match(shown);
        QVERIFY2(left.hasMatch(), qPrintable(shown));
        QCOMPARE(driver().main_gauge()->maximum(), 1000);
        QCOMPARE(driver().main_gauge()->format(), QStringLiteral("%p%"));
        // Of two equal jobs, the first one under way has done less than half the queue, the
        // second more.
        const int running = job_at(0)->state == JOB_CONVERTING ? 0 : 1;
        QCOMPARE(int(job_at(running)->state), int(JOB_CONVERTING));
        QVERIFY(driver().main_gauge()->value() > running * 500);
        QVERIFY(driver().main_gauge()->value() <= (running + 1) * 500);
        // During the first job the queue has all of the second still to do.
        if (running == 0)
            QVERIFY(seconds_of(left, 1) < seconds_of(left, 4));
        driver().press("ConvertStopBtn");
        wait_for_end();
    }

    // A job that fails at once converted none of its media: it must not make the queue look
    // faster than the job that is left, which is all the queue still has to do.
    void a_failed_job_does_not_shorten_the_time_left() {
        one_job_at_a_time();
        choose_profile("MP4 - H.265/HEVC Video");
        add({long_clip(), long_clip()});
        copy_text(job_at(0)->output_file_name, unopenable_output(home).c_str());
        job_at(1)->video_speed = "veryslow"; // still converting after the first seconds
        driver().press("ConvertBtn");
        QTRY_VERIFY_WITH_TIMEOUT(time_left_match(driver().queue_text()).hasMatch(), 60000);
        const QString shown = driver().queue_text();
        const QRegularExpressionMatch left = time_left_match(shown);
        QCOMPARE(job_at(0)->error_code, int(RESULT_OUTPUT_OPEN));
        QVERIFY2(seconds_of(left, 4) >= seconds_of(left, 1), qPrintable(shown));
        driver().press("ConvertStopBtn");
        wait_for_end();
    }

    // Two jobs at once, one quick (sound to WAV) and one slow: the queue cannot end before
    // the slow job does, however fast the other went.
    void the_queue_takes_as_long_as_its_slowest_running_job() {
        driver().menu("JobsAtOnce1")->actions().at(3)->trigger();
        QCOMPARE(driver().jobs_at_once(), 2);
        choose_profile("MP4 - H.265/HEVC Video");
        add({long_clip()});
        job_at(0)->video_speed = "veryslow"; // still converting after the first seconds
        choose_profile("WAV Format");
        add({long_clip()});
        select_rows({0});
        driver().press("ConvertBtn");
        QTRY_VERIFY_WITH_TIMEOUT(time_left_match(driver().queue_text()).hasMatch(), 60000);
        const QString shown = driver().queue_text();
        const QRegularExpressionMatch left = time_left_match(shown);
        QCOMPARE(int(job_at(0)->state), int(JOB_CONVERTING));
        QVERIFY2(seconds_of(left, 4) >= seconds_of(left, 1), qPrintable(shown));
        driver().press("ConvertStopBtn");
        wait_for_end();
    }

    // The row that starts converting is scrolled into view until the user scrolls away.
    void the_running_row_stays_in_view() {
        one_job_at_a_time();
        choose_profile("WAV Format");
        add(std::vector<std::string>(30, sound_only()));
        form->resize(900, 500);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        TVideoListView* list = driver().list();
        QScrollBar* scroll = list->verticalScrollBar();
        QVERIFY(scroll->maximum() > 0);
        driver().press("ConvertBtn");
        wait_for_end();
        const QRect last = list->visualItemRect(list->row(29));
        QVERIFY(list->viewport()->rect().intersects(last));

        // Started from the top, the list follows the queue down until the user scrolls it
        // back there: it stays where the user left it.
        scroll->setValue(0);
        bool scrolled_away = false;
        connect(scroll, &QScrollBar::valueChanged, this, [&](int value) {
            if (!scrolled_away && value > 0) {
                scrolled_away = true;
                QTimer::singleShot(0, scroll, [scroll] { scroll->setValue(0); });
            }
        });
        driver().press("ConvertBtn");
        wait_for_end();
        QVERIFY(scrolled_away);
        QCOMPARE(scroll->value(), 0);
    }
};

int main(int argc, char* argv[]) {
    return run_window_test<TQueueWindowTest>(argc, argv);
}

#include "queue_window_test.moc"

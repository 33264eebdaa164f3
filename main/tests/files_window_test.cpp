// Files from anywhere: folders dropped or given to the program add their media files, the
// program opens what it is given, the desktop entry offers it for media files, and "All
// Supported Files" shows today's containers.

#include "job_list_store.h"
#include "media_fixtures.h"
#include "open_video_filters.h"
#include "program_instance.h"
#include "source_files.h"
#include "video_list_view.h"
#include "window_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QMap>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

using namespace kivo::test;

namespace {

// A folder as a user has one: media at two depths, names that sort by their numbers, an
// upper-case extension, a text file, a hidden folder and a link back up.
QStringList make_media_tree(const QString& top) {
    QDir().mkpath(top + QStringLiteral("/b"));
    QDir().mkpath(top + QStringLiteral("/a"));
    QDir().mkpath(top + QStringLiteral("/.hidden"));
    const QString clip = QString::fromStdString(clip_with_audio());
    const QStringList media = {top + QStringLiteral("/a/clip2.avi"),
                               top + QStringLiteral("/a/clip10.avi"),
                               top + QStringLiteral("/b/CLIP.MKV"), top + QStringLiteral("/z.mp3")};
    for (const QString& file : media)
        QFile::copy(media.indexOf(file) == 3 ? QString::fromStdString(sound_only()) : clip, file);
    QFile::copy(clip, top + QStringLiteral("/.hidden/clip.avi"));
    QFile notes(top + QStringLiteral("/notes.txt"));
    notes.open(QIODevice::WriteOnly);
    notes.write("not media");
    QFile::link(top, top + QStringLiteral("/b/loop"));
    return media;
}

QStringList saved_sources(const QByteArray& contents) {
    QStringList sources;
    for (const QJsonValue& job :
         QJsonDocument::fromJson(contents).object().value(QStringLiteral("jobs")).toArray())
        sources << job.toObject().value(QStringLiteral("source")).toString();
    return sources;
}

QByteArray read_all(const QString& file) {
    QFile input(file);
    return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
}

} // namespace

class TFilesWindowTest : public TWindowTestCase {
    Q_OBJECT

private slots:
    void initTestCase() {
        clip_with_audio();
        sound_only();
    }

    void a_dropped_folder_adds_its_media_files_in_name_order() {
        const QString top = home + QStringLiteral("/dropped");
        const QStringList media = make_media_tree(top);
        const QString single = QString::fromStdString(sound_only());
        QCOMPARE(expand_source_paths({single, top}), QStringList{single} + media);

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(top)});
        QWidget* target = driver().list()->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QStringList rows;
        for (int row = 0; row < driver().list()->row_count(); ++row)
            rows << driver().row_text(row, COLUMN_NAME);
        QCOMPARE(rows, media);
        QVERIFY(boxes.empty());
    }

    // The program itself, given files and folders as a file manager gives them: they become
    // jobs (and are in the saved list a moment later).
    void the_program_opens_the_files_and_folders_it_is_given() {
        form.reset();
        const QString top = home + QStringLiteral("/given");
        const QStringList media = make_media_tree(top + QStringLiteral("/folder"));
        const QString single = QString::fromStdString(sound_only());
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(KIVO_PROGRAM_PATH), {single, top + QStringLiteral("/folder")});
        QVERIFY(program.waitForStarted(10000));
        const QString saved = TJobListStore::default_file();
        QTRY_COMPARE_WITH_TIMEOUT(saved_sources(read_all(saved)).size(), 5, 60000);
        program.kill();
        program.waitForFinished();
        QCOMPARE(saved_sources(read_all(saved)), QStringList{single} + media);
    }

    // "Open with" while the window is open: the second start hands its files (relative names
    // made absolute) to the running window and ends; one window saves the list.
    void a_second_start_hands_its_files_to_the_running_window() {
        form.reset();
        QProcess running;
        running.setProcessChannelMode(QProcess::ForwardedChannels);
        running.start(QStringLiteral(KIVO_PROGRAM_PATH), {});
        QVERIFY(running.waitForStarted(10000));
        // The running program answers (a killed one may have left its socket behind).
        const auto answers = [] {
            QLocalSocket probe;
            probe.connectToServer(TProgramInstance::socket_name());
            return probe.waitForConnected(100);
        };
        QTRY_VERIFY_WITH_TIMEOUT(answers(), 30000);

        const QString folder = home + QStringLiteral("/second");
        QDir().mkpath(folder);
        QFile::copy(QString::fromStdString(sound_only()), folder + QStringLiteral("/song.wav"));
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.setWorkingDirectory(folder);
        second.start(QStringLiteral(KIVO_PROGRAM_PATH), {QStringLiteral("song.wav")});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        const QString saved = TJobListStore::default_file();
        QTRY_COMPARE_WITH_TIMEOUT(saved_sources(read_all(saved)),
                                  QStringList{folder + QStringLiteral("/song.wav")}, 30000);
        QCOMPARE(running.state(), QProcess::Running);
        running.kill();
        running.waitForFinished();
    }

    // "Exec" takes the files (%F) and "MimeType" names the types of the files the program
    // reads, so that a file manager offers it in "Open with".
    void the_desktop_entry_offers_the_program_for_media_files() {
        const QString file = QStringLiteral(KIVO_SOURCE_DIR "/data/kivo-video-converter.desktop");
        QMap<QString, QString> entry;
        for (const QByteArray& line : read_all(file).split('\n'))
            if (const qsizetype equals = line.indexOf('='); equals > 0)
                entry.insert(QString::fromUtf8(line.left(equals)),
                             QString::fromUtf8(line.mid(equals + 1)));
        QVERIFY(entry.value(QStringLiteral("Exec")).endsWith(QStringLiteral(" %F")));
        const QStringList listed =
            entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QMimeDatabase types;
        for (const char* extension :
             {"mkv",  "webm", "mp4", "m4v",  "mov",  "avi", "mpg", "vob", "ts",
              "m2ts", "mts",  "flv", "ogv",  "3gp",  "3g2", "wmv", "asf", "wma",
              "rm",   "rmvb", "dv",  "wav",  "aiff", "au",  "mp3", "mp2", "m4a",
              "aac",  "ac3",  "ogg", "opus", "flac", "mka", "wv",  "mxf"}) {
            bool offered = false;
            for (const QMimeType& type :
                 types.mimeTypesForFileName(QStringLiteral("clip.") + QLatin1String(extension))) {
                QStringList names = type.allAncestors();
                names << type.name() << type.aliases();
                offered |= std::any_of(names.begin(), names.end(),
                                       [&](const QString& name) { return listed.contains(name); });
            }
            QVERIFY2(offered, extension);
        }
        // The desktop's own check of the entry.
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {file});
        QVERIFY2(validate.waitForFinished(30000), "desktop-file-validate (desktop-file-utils)");
        QVERIFY2(validate.exitCode() == 0 && validate.readAll().trimmed().isEmpty(),
                 qPrintable(QString::fromUtf8(validate.readAll())));
    }

    // The first filter shows today's containers; the seed's filters stay as they were.
    void all_supported_files_shows_todays_containers() {
        const QStringList filters = driver().open_dialog()->nameFilters();
        QCOMPARE(filters.size(), 26);
        QVERIFY(filters[0].startsWith(QStringLiteral("All Supported Files (")));
        QCOMPARE(filters[25], QStringLiteral("All Files (*)"));
        QVERIFY(QString::fromLatin1(open_video_filters()[0].patterns)
                    .startsWith(QStringLiteral(
                        "*.mpg;*.mpeg;*.mpa;*.dat;*.vob;*.wma;*.wmv;*.asf;*.wav;*.au;*.aiff;*.rm;"
                        "*.ra;*.ram;*.rmvb;*.yuv;*.m4v;*.h261;*.h264;*.h261;*.ac3;*.nut;*.mp4;"
                        "*.m4a;*.aac;*.ogg;*.mp3;*.mp2;*.mjpg;*.mjpeg;*.swf;*.mov;*.qt;*.dv;"
                        "*.dif;*.avi;*.gif;*.3gp;*.3g2;*.psp;")));
        const QString inside = filters[0].section(QLatin1Char('('), 1).chopped(1);
        const QStringList patterns = inside.split(QLatin1Char(' '));
        for (const char* name :
             {"film.mkv", "clip.webm", "old.flv", "tv.ts", "disc.m2ts", "camera.MTS", "raw.m4v",
              "theora.ogv", "phone.3gp", "voice.opus", "album.flac", "film.mpg", "song.mka"})
            QVERIFY2(QDir::match(patterns, QString::fromLatin1(name)), name);
        QVERIFY(!QDir::match(patterns, QStringLiteral("notes.txt")));
    }
};

int main(int argc, char* argv[]) {
    return run_window_test<TFilesWindowTest>(argc, argv);
}

#include "files_window_test.moc"

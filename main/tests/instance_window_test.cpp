// The window is never held: a source whose open would wait (a pipe) neither freezes the
// adding nor stops the restore or the quitting; a running window that does not answer keeps
// its socket and its saved list; and names with any bytes reach the window from a second
// start and convert.

#include "job_list_store.h"
#include "program_instance.h"
#include "source_files.h"
#include "video_list_view.h"
#include "window_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocalSocket>
#include <QProcess>
#include <QStatusBar>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>

using namespace kivo::test;
namespace fs = std::filesystem;

namespace {

// A FIFO nobody writes to: opening it for reading waits for ever.
std::string make_fifo(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    fs::remove(path);
    if (::mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + path);
    return path;
}

std::string copy_of(const std::string& fixture, const std::string& copy) {
    fs::create_directories(fs::path(copy).parent_path());
    fs::copy_file(fixture, copy, fs::copy_options::overwrite_existing);
    return copy;
}

// The identity of the file at `path` (its inode), 0 when there is none.
ino_t inode_of(const QString& path) {
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

bool answers_on_socket() {
    QLocalSocket probe;
    probe.connectToServer(TProgramInstance::socket_name());
    return probe.waitForConnected(100);
}

// The program itself, started as a file manager starts it, with this test's home.
struct program_run {
    QProcess process;

    void start(const QStringList& arguments = {}) {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(KIVO_PROGRAM_PATH), arguments);
        QVERIFY(process.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(answers_on_socket(), 30000);
    }
    ~program_run() {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGCONT);
        process.kill();
        process.waitForFinished();
    }
};

QStringList saved_sources() {
    QStringList sources;
    TJobListStore store;
    for (const QJsonObject& job : store.load().jobs)
        sources << QString::fromStdString(record_of(job).source);
    return sources;
}

} // namespace

class TInstanceWindowTest : public TWindowTestCase {
    Q_OBJECT

private:
    std::string sources() const { return (home + QStringLiteral("/sources")).toStdString(); }

    // A saved list of a clip and, after it, a FIFO where a clip was.
    std::pair<std::string, std::string> save_a_clip_and_a_fifo() {
        const std::string clip = copy_of(clip_with_audio(), sources() + "/clip.avi");
        const std::string fifo = copy_of(clip_with_audio(), sources() + "/pipe.avi");
        add({clip, fifo});
        [&] { QVERIFY(form->close()); }();
        form.reset();
        make_fifo(fifo);
        return {clip, fifo};
    }

private slots:
    void initTestCase() {
        clip_with_audio();
        sound_only();
    }

    // The FIFO's row says why it is not a job, the files after it arrive, and the window
    // turns its events while they are probed.
    void a_fifo_among_the_added_files_never_holds_the_window() {
        const std::string fifo = make_fifo(sources() + "/pipe.avi");
        const std::string first = copy_of(clip_with_audio(), sources() + "/first.avi");
        const std::string second = copy_of(sound_only(), sources() + "/second.wav");
        bool adding = false;
        bool answered_while_adding = false;
        QMetaObject::invokeMethod(
            form.get(), [&] { answered_while_adding = adding; }, Qt::QueuedConnection);
        adding = true;
        QCOMPARE(form->add_files({QString::fromStdString(fifo), QString::fromStdString(first),
                                  QString::fromStdString(second)}),
                 2);
        adding = false;
        QVERIFY(answered_while_adding);
        QVERIFY(boxes.empty());

        QCOMPARE(driver().list()->row_count(), 3);
        TJobItem* refused = driver().row(0);
        QVERIFY(refused->source_missing());
        QCOMPARE(refused->text(COLUMN_NAME), QString::fromStdString(fifo));
        QCOMPARE(refused->text(COLUMN_STATUS), QStringLiteral("Unreadable"));
        QCOMPARE(refused->text(COLUMN_TARGET), QString::fromUtf8(driver().current_profile()->name));
        QVERIFY2(refused->toolTip(COLUMN_NAME).startsWith(QStringLiteral("Not a regular file")),
                 qPrintable(refused->toolTip(COLUMN_NAME)));
        for (int row : {1, 2})
            QCOMPARE(job_at(row)->input_file_count, 1);
        select_rows({0});
        QVERIFY(driver().status_text().contains(QStringLiteral("Not a regular file")));
    }

    // A FIFO in the saved list: the restore goes past it, and the clip is back.
    void a_fifo_in_the_saved_list_never_stops_the_restore() {
        const auto [clip, fifo] = save_a_clip_and_a_fifo();
        form = std::make_unique<TKIVOVideoForm>();
        driver().wait_for_restore();
        QVERIFY(driver().list()->row_count() >= 1);
        QCOMPARE(driver().row_text(0, COLUMN_NAME), QString::fromStdString(clip));
        QCOMPARE(job_at(0)->input_file_count, 1);
        for (int row = 1; row < driver().list()->row_count(); ++row)
            QVERIFY(driver().row(row)->source_missing());
    }

    // The program over that list ends when it is told to, saving the list as it goes.
    void the_program_ends_when_told_to_with_a_fifo_in_its_list() {
        const auto [clip, fifo] = save_a_clip_and_a_fifo();
        program_run program;
        program.start();
        QVERIFY(::kill(pid_t(program.process.processId()), SIGTERM) == 0);
        QVERIFY(program.process.waitForFinished(60000));
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process.exitCode(), 0);
        QVERIFY(saved_sources().contains(QString::fromStdString(clip)));
    }

    // A running window that does not answer (stopped here) holds the list: a second start
    // leaves its socket alone and, after waiting, works without the list.
    void a_window_that_does_not_answer_keeps_its_socket_and_list() {
        form.reset();
        program_run first;
        first.start();
        const ino_t socket = inode_of(TProgramInstance::socket_name());
        QVERIFY(socket != 0);
        QVERIFY(::kill(pid_t(first.process.processId()), SIGSTOP) == 0);

        TProgramInstance second;
        QCOMPARE(second.begin({}, std::chrono::milliseconds(1500)),
                 TProgramInstance::start::without_list);
        QCOMPARE(inode_of(TProgramInstance::socket_name()), socket);

        // The window of such a start says so, and never writes the list.
        const QByteArray saved_before = [] {
            QFile saved(TJobListStore::default_file());
            return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
        }();
        TKIVOVideoForm alone(nullptr, TKIVOVideoForm::saved_list::none);
        const auto* said =
            alone.statusBar()->findChild<QLabel*>(QStringLiteral("NoSavedListPanel"));
        QVERIFY(said);
        QVERIFY(said->text().contains(QStringLiteral("not saved")));
        TWindowDriver(alone).add({sound_only()});
        QVERIFY(alone.close());
        QFile saved(TJobListStore::default_file());
        QCOMPARE(saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray(), saved_before);

        // Going on again, the first window still answers on its socket.
        QVERIFY(::kill(pid_t(first.process.processId()), SIGCONT) == 0);
        TProgramInstance third;
        QCOMPARE(third.begin({}), TProgramInstance::start::handed_over);
    }

    // A socket left by a killed program, whose lock has no holder, is replaced.
    void a_stale_socket_is_replaced() {
        form.reset();
        {
            program_run killed;
            killed.start();
            killed.process.kill();
            killed.process.waitForFinished();
        }
        QVERIFY(inode_of(TProgramInstance::socket_name()) != 0);
        QVERIFY(!answers_on_socket());
        TProgramInstance next;
        QCOMPARE(next.begin({}), TProgramInstance::start::list_owner);
        // A new socket in its place: the file system may give it the stale one's inode.
        QVERIFY(answers_on_socket());
    }

    // Every name comes back to its bytes; one in UTF-8 reads as itself.
    void names_keep_their_bytes_in_the_window() {
        const struct {
            QByteArray bytes;
            bool utf8;
        } cases[] = {
            {"/plain/clip.avi", true},
            {"/caf\xc3\xa9/\xe2\x82\xac \xf0\x9f\x8e\xac.mkv", true},
            {"/two\nlines.wav", true},
            {"/caf\xe9.wav", false},          // Latin-1
            {"/\xc0\xaf.avi", false},         // an overlong '/'
            {"/\xed\xa0\x80.avi", false},     // a surrogate, encoded
            {"/\xf4\x90\x80\x80.avi", false}, // past U+10FFFF
            {"/cut\xe2\x82", false},          // a character cut at the end
            {"/\xff\xfe\x80\xbf", false},     // bytes that never start one
            {"/\xe9\xc3\xa9\xe9", false},     // valid between invalid
        };
        for (const auto& name : cases) {
            const QString path = path_from_bytes(name.bytes);
            QCOMPARE(path_bytes(path), name.bytes);
            QCOMPARE(path == QString::fromUtf8(name.bytes), name.utf8);
            QVERIFY(!path.contains(QChar::ReplacementCharacter));
        }
        QCOMPARE(path_from_bytes("/\xe9\xc3\xa9"), QStringLiteral("/") + QChar(0xDCE9) + u'\u00e9');
    }

    // Names with a newline and with bytes that are not UTF-8 reach the running window from
    // a second start, become jobs and convert.
    void names_with_any_bytes_are_handed_over_and_convert() {
        TProgramInstance instance;
        QCOMPARE(instance.begin({}), TProgramInstance::start::list_owner);
        connect(&instance, &TProgramInstance::files_received, form.get(),
                &TKIVOVideoForm::open_files);
        driver().wait_for_restore();
        const std::string folder = sources() + "/odd";
        const std::vector<std::string> names = {folder + "/two\nlines.wav",
                                                folder + "/caf\xe9.wav"};
        for (const std::string& name : names)
            copy_of(sound_only(), name);

        // A shell gives the program the bytes as they are; the names are relative.
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.setWorkingDirectory(QString::fromStdString(folder));
        second.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("exec \"$0\" \"$(printf 'two\\nlines.wav')\" "
                                     "\"$(printf 'caf\\351.wav')\""),
                      QStringLiteral(KIVO_PROGRAM_PATH)});
        QVERIFY(second.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(driver().list()->row_count(), 2, 30000);
        for (int row = 0; row < 2; ++row)
            QCOMPARE(std::string(job_at(row)->input_files[0]->url), names[row]);
        QVERIFY(boxes.empty());

        driver().press("ConvertBtn");
        wait_for_end();
        for (int row = 0; row < 2; ++row) {
            const _JOB_BLOCK* job = job_at(row);
            QCOMPARE(int(job->error_code), int(RESULT_SUCCESS));
            const fs::path output(job->output_file_name);
            QCOMPARE(output.stem().string(), fs::path(names[row]).stem().string());
            QVERIFY(fs::file_size(output) > 0);
        }
    }
};

int main(int argc, char* argv[]) {
    return run_window_test<TInstanceWindowTest>(argc, argv);
}

#include "instance_window_test.moc"

/*
 * Turns names and row numbers into live controls of the window under test and acts on them through
 * Qt's own calls, so the window's slots run as they would for a user. Control lookups go through
 * find, row access through list() and row(), and state queries through form_.state(), read afresh
 * at each call. Nothing is cached here, so a driver can be made for a single call. The waits run
 * the event loop until the window or its converter reports, and a failed check inside a helper
 * returns from that helper only.
 */
#include "window_driver.h"

#include "KIVOCodecLogForm.h"
#include "converter_thread.h"
#include "player_console.h"
#include "settings_pages.h"
#include "video_list_view.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

namespace kivo::test {

namespace {

// Long enough for a slow machine's conversion or restore; only a hang reaches it.
constexpr int HANG_LIMIT_MS = 180000;

} // namespace

// Searches the form's whole object tree for a child with both this name and this type, so a
// control of another type under the same name counts as missing. A miss records a test failure,
// yet null still goes back to the caller.
template <typename Control> Control* TWindowDriver::find(const char* name) const {
    auto* control = form_.findChild<Control*>(QString::fromLatin1(name));
    if (!control)
        QTest::qFail(qPrintable(QStringLiteral("no control named %1").arg(name)), __FILE__,
                     __LINE__);
    return control;
}

QAction* TWindowDriver::action(const char* name) const {
    return find<QAction>(name);
}

QMenu* TWindowDriver::menu(const char* name) const {
    return find<QMenu>(name);
}

TVideoListView* TWindowDriver::list() const {
    return find<TVideoListView>("VideoListView");
}

TOutputPageControl* TWindowDriver::pages() const {
    return find<TOutputPageControl>("OutputPageControl");
}

QComboBox* TWindowDriver::profiles() const {
    return find<QComboBox>("OutputProfileComboBox");
}

QTextEdit* TWindowDriver::summary() const {
    return find<QTextEdit>("VideoInfoRichEdit");
}

QLabel* TWindowDriver::status_panel() const {
    return find<QLabel>("TotalStatusPanel");
}

QLabel* TWindowDriver::queue_panel() const {
    return find<QLabel>("QueueStatusPanel");
}

QLabel* TWindowDriver::capacity_text() const {
    return find<QLabel>("CapacityText");
}

QProgressBar* TWindowDriver::main_gauge() const {
    return find<QProgressBar>("MainGauge");
}

TPlayerConsole* TWindowDriver::console() const {
    return find<TPlayerConsole>("ControlPanel");
}

QToolBar* TWindowDriver::tool_bar() const {
    return find<QToolBar>("ToolBar");
}

QSplitter* TWindowDriver::list_splitter() const {
    return find<QSplitter>("bsSkinSplitter2");
}

QFileDialog* TWindowDriver::open_dialog() const {
    return find<QFileDialog>("OpenVideoDialog");
}

QFileDialog* TWindowDriver::folder_dialog() const {
    return find<QFileDialog>("VideoSelectDirectoryDialog");
}

void TWindowDriver::press(const char* name) {
    QAction* entry = action(name);
    QVERIFY(entry);
    // Triggering a disabled action does nothing, so without this check a test would carry on as if
    // the entry had been used.
    QVERIFY2(entry->isEnabled(), name);
    entry->trigger();
}

void TWindowDriver::click(const char* name) {
    QPushButton* button = find<QPushButton>(name);
    QVERIFY(button);
    QVERIFY2(button->isEnabled(), name);
    button->click();
}

void TWindowDriver::add(const std::vector<std::string>& paths) {
    QStringList files;
    for (const std::string& path : paths)
        files << QString::fromStdString(path);
    form_.add_files(files);
}

TJobItem* TWindowDriver::row(int index) const {
    return list()->row(index);
}

_JOB_BLOCK* TWindowDriver::job_at(int index) const {
    return row(index)->job();
}

QString TWindowDriver::row_text(int index, int column) const {
    return row(index)->text(column);
}

void TWindowDriver::check_row(int index, bool checked) {
    row(index)->setCheckState(COLUMN_NAME, checked ? Qt::Checked : Qt::Unchecked);
}

// Replaces the selection instead of adding to it: after {0, 2} a call with {1} leaves row 1 alone
// selected, and an empty list leaves none.
void TWindowDriver::select_rows(std::initializer_list<int> rows) {
    list()->clearSelection();
    for (int index : rows)
        row(index)->setSelected(true);
}

void TWindowDriver::choose_profile(const char* name) {
    QComboBox* combo = profiles();
    // MatchStartsWith without the case flag ignores case, and the first matching line wins, so the
    // name must be long enough to tell profiles apart. No match gives -1, which the next check
    // catches.
    const int wanted = combo->findText(QString::fromLatin1(name), Qt::MatchStartsWith);
    QVERIFY2(wanted >= 0, name);
    combo->setCurrentIndex(wanted);
}

void TWindowDriver::choose_jobs_at_once(int jobs) {
    for (QAction* entry : menu("JobsAtOnce1")->actions())
        if (!entry->isSeparator() && entry->data().toInt() == jobs) {
            entry->trigger();
            QCOMPARE(jobs_at_once(), jobs);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no entry for %1 jobs at once").arg(jobs)));
}

QString TWindowDriver::status_text() const {
    return status_panel()->text();
}

QString TWindowDriver::status_style() const {
    return status_panel()->styleSheet();
}

QString TWindowDriver::queue_text() const {
    return queue_panel()->text();
}

void TWindowDriver::clear_status() {
    QStatusTipEvent tip{QString()};
    // sendEvent delivers at once, so the window has handled the hint when this returns.
    QApplication::sendEvent(&form_, &tip);
}

// Opens the log, copies its text and closes it again. An empty log gives one empty line, not an
// empty list, because split keeps empty parts; the empty list means that no log window was found.
QStringList TWindowDriver::codec_log_lines() {
    press("ViewCodecLogs1");
    auto* log = find<TKIVOVideoLogForm>("KIVOVideoLogForm");
    if (!log)
        return {};
    const QStringList lines = log->VideoCodecMemo->toPlainText().split(QLatin1Char('\n'));
    log->close();
    return lines;
}

// A run exists exactly as long as the state holds a converter; converter() is null otherwise.
bool TWindowDriver::converting() const {
    return form_.state().converter != nullptr;
}

const TVideoConverterThread* TWindowDriver::converter() const {
    return form_.state().converter;
}

_JOB_BLOCK* TWindowDriver::current_job() const {
    return form_.state().current_job;
}

const OutputProfile* TWindowDriver::current_profile() const {
    return form_.state().profile;
}

int TWindowDriver::jobs_at_once() const {
    return form_.state().jobs_at_once;
}

QString TWindowDriver::skin_name() const {
    return form_.state().skin_name;
}

QString TWindowDriver::row_gauge_skin() const {
    return form_.state().row_gauge_skin;
}

QString TWindowDriver::default_output_dir() const {
    return form_.state().default_output_dir;
}

bool TWindowDriver::restoring() const {
    return form_.state().restoring_job_list;
}

void TWindowDriver::wait_for_end() {
    if (!converting())
        return;
    // The spy counts only what is emitted after its creation. No events are processed between the
    // check above and wait(), which then runs the loop.
    QSignalSpy ended(&form_, &TKIVOVideoForm::queue_ended);
    QVERIFY2(ended.wait(HANG_LIMIT_MS), "the queue did not end");
    QVERIFY(!converting());
}

void TWindowDriver::wait_for_restore() {
    QSignalSpy restored(&form_, &TKIVOVideoForm::job_list_restored);
    QVERIFY2(restored.wait(HANG_LIMIT_MS), "the saved list did not come back");
    QVERIFY(!restoring());
}

void TWindowDriver::wait_until_paused() {
    // The polling below calls through converter(), so a run must be under way.
    QVERIFY(converting());
    QTRY_VERIFY_WITH_TIMEOUT(converter()->pause_taken(), HANG_LIMIT_MS);
}

// Counts from the moment of the call: with looks = 3, jobs that stand at 7 and 9 must reach 10 and
// 12, and the slowest decides. Needs a running converter, as both the first reading and the
// polling ask it.
void TWindowDriver::wait_for_held_looks(const std::vector<const _JOB_BLOCK*>& jobs, int looks) {
    std::vector<uint64_t> before;
    for (const _JOB_BLOCK* job : jobs)
        before.push_back(converter()->job_pause_looks(job));
    const auto looked = [&] {
        for (std::size_t i = 0; i < jobs.size(); ++i)
            if (converter()->job_pause_looks(jobs[i]) < before[i] + looks)
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(looked(), HANG_LIMIT_MS);
}

} // namespace kivo::test

/*
 * Compares the codec log window with a log each test owns and fills itself. Lines enter through
 * append_codec_log_line, the form copies them when it is built and again when Timer1Timer runs,
 * and shown() reads the result back from VideoCodecMemo. A test that needs a refresh at a known
 * moment calls Timer1Timer directly; the hidden window and the writer thread rely on the running
 * timer instead. The log is declared before the form, so it outlives the form that reads it.
 */
#include "KIVOCodecLogForm.h"
#include "codec_log.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Lines carry their own newline. Block 0 takes lines without being opened first; other blocks come
// from open_codec_log_block.
void add_lines(_CODEC_LOG& log, std::initializer_list<const char*> lines, std::size_t block = 0) {
    for (const char* line : lines)
        append_codec_log_line(log, block, line);
}

void clear_log(_CODEC_LOG& log) {
    clear_codec_log(log);
}

// Text blocks are joined by newlines, so the newline that ends the last log line does not show:
// "third\n" reads back as "third".
QString shown(const TKIVOVideoLogForm& form) {
    return form.VideoCodecMemo->toPlainText();
}

// Marks the first shown line, so a test can tell an append from a full copy.
void mark_first_line(TKIVOVideoLogForm& form) {
    // The cursor edits the document itself, so the read-only memo does not block it. The star
    // exists only in the window, never in the log, so a full copy would wipe it out.
    QTextCursor cursor(form.VideoCodecMemo->document()->firstBlock());
    cursor.insertText("*");
}

} // namespace

class codec_log_form_test : public QObject {
    Q_OBJECT
private slots:
    void opening_shows_every_line_so_far();
    void new_lines_are_appended_only();
    void a_cleared_log_is_copied_in_full();
    void a_log_cleared_and_refilled_is_copied_in_full();
    void stays_and_refreshes_while_hidden();
    void mirrors_a_log_written_by_another_thread();
    void the_last_line_is_in_view();
    void each_jobs_lines_stay_together_in_job_order();
};

void codec_log_form_test::opening_shows_every_line_so_far() {
    _CODEC_LOG log;
    add_lines(log, {"[mpeg4 @ 0x1] first\n", "[mp2 @ 0x2] second\n", "third\n"});
    TKIVOVideoLogForm form(nullptr, log);
    QCOMPARE(form.windowTitle(), QString("Codec Logs"));
    QCOMPARE(form.Timer1->interval(), 500);
    QVERIFY(form.Timer1->isActive());
    QVERIFY(form.VideoCodecMemo->isReadOnly());
    QCOMPARE(shown(form), QString("[mpeg4 @ 0x1] first\n[mp2 @ 0x2] second\nthird"));
    // The caret belongs at the start of the last line: block 2 of three, counted from 0, with no
    // empty block after it.
    const QTextCursor caret = form.VideoCodecMemo->textCursor();
    QCOMPARE(caret.blockNumber(), 2);
    QCOMPARE(caret.positionInBlock(), 0);
}

void codec_log_form_test::new_lines_are_appended_only() {
    _CODEC_LOG log;
    TKIVOVideoLogForm form(nullptr, log);
    QCOMPARE(shown(form), QString());
    add_lines(log, {"a\n", "b\n"});
    form.Timer1Timer();
    QCOMPARE(shown(form), QString("a\nb"));
    mark_first_line(form);
    add_lines(log, {"c\n"});
    form.Timer1Timer();
    QCOMPARE(shown(form), QString("*a\nb\nc"));
    QCOMPARE(form.VideoCodecMemo->textCursor().blockNumber(), 2);
    // A refresh with nothing new must leave both the text and the star alone.
    form.Timer1Timer();
    QCOMPARE(shown(form), QString("*a\nb\nc"));
}

void codec_log_form_test::a_cleared_log_is_copied_in_full() {
    _CODEC_LOG log;
    add_lines(log, {"old 1\n", "old 2\n", "old 3\n"});
    TKIVOVideoLogForm form(nullptr, log);
    clear_log(log);
    form.Timer1Timer();
    QCOMPARE(shown(form), QString());
    add_lines(log, {"new 1\n"});
    form.Timer1Timer();
    QCOMPARE(shown(form), QString("new 1"));

    // Here the window shows three lines when the log is cleared and gets one line before the next
    // refresh, so the form never meets the empty log.
    add_lines(log, {"new 2\n", "new 3\n"});
    form.Timer1Timer();
    clear_log(log);
    add_lines(log, {"next run\n"});
    form.Timer1Timer();
    QCOMPARE(shown(form), QString("next run"));
}

void codec_log_form_test::a_log_cleared_and_refilled_is_copied_in_full() {
    // A new conversion may write more lines than the last one before the next refresh.
    _CODEC_LOG log;
    add_lines(log, {"run 1 a\n", "run 1 b\n"});
    TKIVOVideoLogForm form(nullptr, log);
    clear_log(log);
    // Two lines are shown and the log now has three. Judged by count alone this is one new line,
    // which would give "run 1 a", "run 1 b", "run 2 c".
    add_lines(log, {"run 2 a\n", "run 2 b\n", "run 2 c\n"});
    form.Timer1Timer();
    QCOMPARE(shown(form), QString("run 2 a\nrun 2 b\nrun 2 c"));
}

void codec_log_form_test::stays_and_refreshes_while_hidden() {
    _CODEC_LOG log;
    QWidget owner;
    // QPointer turns null when its object is deleted, so the check after close() proves that
    // closing only hides the form.
    QPointer<TKIVOVideoLogForm> form = new TKIVOVideoLogForm(&owner, log);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QVERIFY(form->close());
    QVERIFY(form);
    QVERIFY(!form->isVisible());
    add_lines(log, {"while hidden\n"});
    // Nothing calls Timer1Timer here, so the text can only arrive through the timer; the minute is
    // a ceiling, not a wait.
    QTRY_COMPARE_WITH_TIMEOUT(shown(*form), QString("while hidden"), 60000);
    form->show();
    QCOMPARE(shown(*form), QString("while hidden"));
}

void codec_log_form_test::mirrors_a_log_written_by_another_thread() {
    _CODEC_LOG log;
    TKIVOVideoLogForm form(nullptr, log);
    // A short interval lets refreshes fall between the writer's appends.
    form.Timer1->setInterval(5);
    std::atomic<bool> done = false;
    std::thread writer([&log, &done] {
        for (int line = 0; line < 2000; ++line) {
            append_codec_log_line(log, 0, "line " + std::to_string(line) + "\n");
        }
        done = true;
    });
    // The wait runs the event loop, so the timer keeps copying while the thread writes. The flag
    // is set after the last append, and the direct refresh after join() therefore finds all 2000
    // lines.
    QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
    writer.join();
    form.Timer1Timer();
    QCOMPARE(form.VideoCodecMemo->blockCount(), 2000);
    QCOMPARE(form.VideoCodecMemo->document()->lastBlock().text(), QString("line 1999"));
    QCOMPARE(form.VideoCodecMemo->document()->findBlockByNumber(1000).text(), QString("line 1000"));
}

void codec_log_form_test::the_last_line_is_in_view() {
    _CODEC_LOG log;
    for (int line = 0; line < 300; ++line)
        append_codec_log_line(log, 0, "[mpeg4 @ 0x55] frame " + std::to_string(line) + "\n");
    TKIVOVideoLogForm form(nullptr, log);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QScrollBar* bar = form.VideoCodecMemo->verticalScrollBar();
    // Without a scroll range the next comparison would pass as 0 == 0.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    form.VideoCodecMemo->verticalScrollBar()->setValue(0);
    add_lines(log, {"one more\n"});
    form.Timer1Timer();
    QCOMPARE(bar->value(), bar->maximum());
}

void codec_log_form_test::each_jobs_lines_stay_together_in_job_order() {
    // Three jobs set up at once: their lines arrive mixed, between refreshes and within one.
    _CODEC_LOG log;
    const std::size_t one = open_codec_log_block(log, "one.avi");
    const std::size_t two = open_codec_log_block(log, "two.avi");
    // Only the second block has a line when the window opens, so later lines of the first block
    // must go in above it.
    add_lines(log, {"[mpeg4 @ 0x1] a\n"}, two);
    TKIVOVideoLogForm form(nullptr, log);
    QCOMPARE(shown(form), QString("two.avi: [mpeg4 @ 0x1] a"));
    mark_first_line(form);
    add_lines(log, {"[mp2 @ 0x2] b\n", "c\n"}, one);
    form.Timer1Timer();
    const std::size_t three = open_codec_log_block(log, "three.avi");
    add_lines(log, {"d\n"}, three);
    add_lines(log, {"e\n"}, two);
    add_lines(log, {"f\n"}, one);
    form.Timer1Timer();
    // The star still stands before the first line of two.avi, which shows that the lines above it
    // were inserted without copying the text anew.
    QCOMPARE(shown(form), QString("one.avi: [mp2 @ 0x2] b\n"
                                  "one.avi: c\n"
                                  "one.avi: f\n"
                                  "*two.avi: [mpeg4 @ 0x1] a\n"
                                  "two.avi: e\n"
                                  "three.avi: d"));
    // A full copy gives the same text.
    TKIVOVideoLogForm fresh(nullptr, log);
    QCOMPARE(shown(fresh), QString(shown(form)).remove('*'));
}

QTEST_MAIN(codec_log_form_test)
#include "codec_log_form_test.moc"

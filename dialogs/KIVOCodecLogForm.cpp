/*
 * Keeps a text box in step with the shared log by polling it. Each timer step compares the line
 * count of every block with the count already shown and copies only the new lines; a log that was
 * cleared or became shorter is copied from scratch. The shown_ members describe what the text box
 * holds, so its text must change only through insert_lines and replace_lines. Those two read the
 * log without locking it and rely on Timer1Timer holding the lock.
 */
#include "KIVOCodecLogForm.h"

#include "codec_log.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <mutex>

namespace {

// Each log line keeps its line feed; the text box adds its own.
QString without_line_end(const std::string& line) {
    // Strips every trailing line end, not just one: "abc\r\n" keeps 3 bytes, and a line of nothing
    // but line feeds becomes an empty one.
    std::size_t length = line.size();
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        --length;
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(length));
}

} // namespace

TKIVOVideoLogForm::TKIVOVideoLogForm(QWidget* owner, _CODEC_LOG& codec_log)
    : QWidget(owner, Qt::Window), codec_log_(codec_log) {
    setObjectName("KIVOVideoLogForm");
    setWindowTitle("Codec Logs");
    resize(471, 371);

    VideoCodecMemo = new QPlainTextEdit;
    VideoCodecMemo->setObjectName("VideoCodecMemo");
    VideoCodecMemo->setReadOnly(true);
    VideoCodecMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    VideoCodecMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    VideoCodecMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font("Arial");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(14);
    VideoCodecMemo->setFont(font);
    // Black on white under every skin, so that the library's messages stay readable.
    VideoCodecMemo->setStyleSheet("QPlainTextEdit { color: black; background: white; }");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(VideoCodecMemo);

    // The centring uses the form's own size, so it has to follow the resize above. Without an
    // owner the primary screen is used, and without any screen the form is not moved.
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TKIVOVideoLogForm::Timer1Timer);
    Timer1->start();
    // Fills the box at once instead of after the first half second.
    Timer1Timer();
}

void TKIVOVideoLogForm::Timer1Timer() {
    // Held to the end of the step, because `blocks` is a reference into the log and the helpers
    // read it as well.
    std::lock_guard guard(codec_log_.lock);
    const std::vector<_CODEC_LOG_BLOCK>& blocks = codec_log_.blocks;
    // The generation catches a log that was cleared and has since grown at least as long as
    // before, which the counts cannot tell. Comparing the number of blocks first ensures that
    // blocks[b] exists in the loop below.
    bool shrunk = codec_log_.generation != shown_generation_ || blocks.size() < shown_lines_.size();
    for (std::size_t b = 0; !shrunk && b < shown_lines_.size(); ++b)
        shrunk = blocks[b].lines.size() < shown_lines_[b];
    if (shrunk) {
        replace_lines();
        return;
    }
    // Each block's new lines go at the end of that block's lines, which is the end of the
    // text only for the last block that grew.
    bool changed = false;
    // Line index just past the shown lines of the current block. With 3 and 2 lines shown and one
    // new line in each block, the first goes in at 3, block_end becomes 4, and the second goes in
    // at 6.
    std::size_t block_end = 0;
    shown_lines_.resize(blocks.size(), 0);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const std::size_t shown = shown_lines_[b];
        block_end += shown;
        if (blocks[b].lines.size() == shown)
            continue;
        // Repainting stops at the first change only, so a step without news leaves the box and its
        // scroll position alone.
        if (!changed)
            VideoCodecMemo->setUpdatesEnabled(false);
        changed = true;
        insert_lines(block_end, b, shown);
        block_end += blocks[b].lines.size() - shown;
    }
    if (changed) {
        show_last_line();
        VideoCodecMemo->setUpdatesEnabled(true);
    }
}

void TKIVOVideoLogForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    show_last_line();
}

// `at` must be where the block's shown lines end, and at least one line must be new: an empty text
// would still open a paragraph that shown_total_ does not count.
void TKIVOVideoLogForm::insert_lines(std::size_t at, std::size_t block, std::size_t first) {
    const _CODEC_LOG_BLOCK& source = codec_log_.blocks[block];
    const QString tag =
        source.job_name.empty() ? QString() : QString::fromStdString(source.job_name) + ": ";
    QStringList added;
    for (std::size_t index = first; index < source.lines.size(); ++index)
        added << tag + without_line_end(source.lines[index]);
    const QString text = added.join('\n');
    QTextDocument* document = VideoCodecMemo->document();
    if (shown_total_ == 0) {
        // The first line goes into the empty document's own first block.
        VideoCodecMemo->setPlainText(text);
    } else if (at == shown_total_) {
        VideoCodecMemo->appendPlainText(text);
    } else if (at == 0) {
        QTextCursor(document->firstBlock()).insertText(text + '\n');
    } else {
        // Paragraph numbers serve as line indexes here. For `at` 3 the cursor goes to the end of
        // paragraph 2, and the leading line feed opens the new paragraph 3.
        QTextCursor cursor(document->findBlockByNumber(static_cast<int>(at) - 1));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText('\n' + text);
    }
    shown_lines_[block] = source.lines.size();
    shown_total_ += static_cast<std::size_t>(added.size());
}

void TKIVOVideoLogForm::replace_lines() {
    VideoCodecMemo->setUpdatesEnabled(false);
    VideoCodecMemo->clear();
    // The counts are reset before any insertion, since insert_lines chooses its way of inserting
    // by shown_total_.
    shown_lines_.assign(codec_log_.blocks.size(), 0);
    shown_total_ = 0;
    shown_generation_ = codec_log_.generation;
    std::size_t block_end = 0;
    for (std::size_t b = 0; b < codec_log_.blocks.size(); ++b) {
        if (!codec_log_.blocks[b].lines.empty())
            insert_lines(block_end, b, 0);
        block_end = shown_total_;
    }
    show_last_line();
    VideoCodecMemo->setUpdatesEnabled(true);
}

// Going back to the start of the last line keeps the left edge in view; at the end of a long
// unwrapped line the box would scroll sideways.
void TKIVOVideoLogForm::show_last_line() {
    QTextCursor cursor = VideoCodecMemo->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    VideoCodecMemo->setTextCursor(cursor);
    VideoCodecMemo->ensureCursorVisible();
}

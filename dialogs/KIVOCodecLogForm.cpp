#include "KIVOCodecLogForm.h"

#include "codec_log.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <mutex>

namespace {

// Each log line keeps its line feed; the text box adds its own.
QString without_line_end(const std::string& line) {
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

    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TKIVOVideoLogForm::Timer1Timer);
    Timer1->start();
    Timer1Timer();
}

void TKIVOVideoLogForm::Timer1Timer() {
    std::lock_guard guard(codec_log_.lock);
    const std::size_t log_lines = codec_log_.lines.size();
    const bool same_start =
        shown_lines_ == 0 ||
        (shown_lines_ <= log_lines && codec_log_.lines[shown_lines_ - 1] == last_shown_line_);
    if (shown_lines_ < log_lines && same_start)
        append_lines(shown_lines_);
    else if (shown_lines_ > log_lines || !same_start)
        replace_lines();
}

void TKIVOVideoLogForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    show_last_line();
}

void TKIVOVideoLogForm::append_lines(std::size_t first) {
    QStringList added;
    for (std::size_t index = first; index < codec_log_.lines.size(); ++index)
        added << without_line_end(codec_log_.lines[index]);
    VideoCodecMemo->setUpdatesEnabled(false);
    // The first line goes into the empty document's own first block.
    if (first == 0)
        VideoCodecMemo->setPlainText(added.join('\n'));
    else
        VideoCodecMemo->appendPlainText(added.join('\n'));
    shown_lines_ = codec_log_.lines.size();
    last_shown_line_ = codec_log_.lines.back();
    show_last_line();
    VideoCodecMemo->setUpdatesEnabled(true);
}

void TKIVOVideoLogForm::replace_lines() {
    VideoCodecMemo->setUpdatesEnabled(false);
    VideoCodecMemo->clear();
    shown_lines_ = 0;
    last_shown_line_.clear();
    VideoCodecMemo->setUpdatesEnabled(true);
    if (!codec_log_.lines.empty())
        append_lines(0);
}

void TKIVOVideoLogForm::show_last_line() {
    QTextCursor cursor = VideoCodecMemo->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    VideoCodecMemo->setTextCursor(cursor);
    VideoCodecMemo->ensureCursorVisible();
}

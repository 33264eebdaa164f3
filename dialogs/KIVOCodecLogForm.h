#pragma once

// "Codec Logs": mirrors the shared codec log into a read-only text box twice a second.
// Not modal; closing it only hides it, and it keeps refreshing while hidden, so showing it
// again costs nothing. Its owner (the main window) keeps the log and deletes the window.

#include <QWidget>
#include <string>

class QPlainTextEdit;
class QTimer;
struct _CODEC_LOG;

class TKIVOVideoLogForm : public QWidget {
    Q_OBJECT
public:
    TKIVOVideoLogForm(QWidget* owner, _CODEC_LOG& codec_log);

    QPlainTextEdit* VideoCodecMemo;
    QTimer* Timer1;

public slots:
    // One refresh step; the main window also calls it right after clearing the log.
    void Timer1Timer();

protected:
    // Filled while hidden, the text box was scrolled for a size it did not have yet.
    void showEvent(QShowEvent* event) override;

private:
    void append_lines(std::size_t first);
    void replace_lines();
    void show_last_line();

    _CODEC_LOG& codec_log_;
    std::size_t shown_lines_ = 0;
    // The last mirrored line, to notice a log that was cleared and refilled past the
    // shown length between two refreshes.
    std::string last_shown_line_;
};

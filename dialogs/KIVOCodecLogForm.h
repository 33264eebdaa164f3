#pragma once

// "Codec Logs": mirrors the shared codec log into a read-only text box twice a second, one
// job's lines after another's, each line tagged with its job's name. Not modal; closing it only
// hides it, and it keeps refreshing while hidden, so showing it again costs nothing. Its owner (the
// main window) keeps the log and deletes the window.

#include <QWidget>
#include <cstdint>
#include <vector>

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
    // Puts the lines of `block` from `first` on into the text box at `at`, a line index.
    void insert_lines(std::size_t at, std::size_t block, std::size_t first);
    void replace_lines();
    void show_last_line();

    _CODEC_LOG& codec_log_;
    std::vector<std::size_t> shown_lines_; // per block of the log
    std::size_t shown_total_ = 0;
    uint64_t shown_generation_ = 0; // a log cleared and refilled since is copied afresh
};

#pragma once

// Driving the main window as a user does: pressing its buttons and menu entries by name,
// adding files, checking and selecting rows, reading the rows, the summary and the status
// bar, and waiting for what the window reports (the queue's end, the restored list, a pause
// that holds). The controls are found by their object names; what the window holds beyond
// them is read from its state.

#include "KivoVideoMain.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QFileDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTextEdit;
class QToolBar;
class TJobItem;
class TOutputPageControl;
class TPlayerConsole;
class TVideoConverterThread;
class TVideoListView;
struct OutputProfile;

namespace kivo::test {

class TWindowDriver {
public:
    explicit TWindowDriver(TKIVOVideoForm& form) : form_(form) {}

    // The window's own controls, by object name; a missing one fails the test.
    QAction* action(const char* name) const;
    QMenu* menu(const char* name) const;
    TVideoListView* list() const;
    TOutputPageControl* pages() const;
    QComboBox* profiles() const;
    QTextEdit* summary() const;
    QLabel* status_panel() const;
    QLabel* queue_panel() const;
    QLabel* capacity_text() const;
    QProgressBar* main_gauge() const;
    TPlayerConsole* console() const;
    QToolBar* tool_bar() const;
    QSplitter* list_splitter() const; // between job list and summary
    QFileDialog* open_dialog() const;
    QFileDialog* folder_dialog() const;

    // Presses the tool bar button or menu entry, which must be enabled.
    void press(const char* name);
    // Clicks a push button of the settings pages ("GotoFolderBtn").
    void click(const char* name);

    void add(const std::vector<std::string>& paths);
    TJobItem* row(int index) const;
    _JOB_BLOCK* job_at(int index) const;
    QString row_text(int index, int column) const;
    void check_row(int index, bool checked);
    void select_rows(std::initializer_list<int> rows);
    // Picks the profile line that starts with `name`, as a click in the list does.
    void choose_profile(const char* name);
    // "Jobs at once": the entry of that many jobs, 0 for "Automatic".
    void choose_jobs_at_once(int jobs);

    QString status_text() const;
    // The style the status text is drawn in: its colour.
    QString status_style() const;
    QString queue_text() const;
    // A hint with no text, as the mouse over a control without one gives.
    void clear_status();
    // The codec log window's lines, opened from the Tools menu.
    QStringList codec_log_lines();

    // What the window holds beyond its controls.
    bool converting() const;
    const TVideoConverterThread* converter() const;
    _JOB_BLOCK* current_job() const;
    const OutputProfile* current_profile() const;
    int jobs_at_once() const;
    QString skin_name() const;
    QString row_gauge_skin() const;
    QString default_output_dir() const;
    bool restoring() const;

    // Returns once the converter has ended and the window has shown how; at once when none
    // runs. The limit only catches a hang.
    void wait_for_end();
    // Returns once the saved list is back; call it before the event loop has turned.
    void wait_for_restore();
    // Returns once the pause holds `runs` running jobs: from then on none writes.
    // Until the converter says the pause has taken effect: no running job writes.
    void wait_until_paused();
    // Until the held loop of each job has looked at the pause `looks` more times: a stretch
    // of the pause that the jobs have seen.
    void wait_for_held_looks(const std::vector<const _JOB_BLOCK*>& jobs, int looks);

private:
    template <typename Control> Control* find(const char* name) const;

    TKIVOVideoForm& form_;
};

} // namespace kivo::test

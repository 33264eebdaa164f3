#pragma once

// The main window: tool bar, main menu, job list with the summary of the selected source,
// preview panel and player console, output profile and settings pages, status bar. It owns
// the jobs (through their rows), the converter thread and the codec log.

#include "codec_log.h"
#include "main_window_converter_owner.h"
#include "opt_block.h"
#include "output_profiles.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <unordered_set>

class QAction;
class QComboBox;
class QFileDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTextEdit;
class QTimer;
class QToolBar;
class TKIVOVideoLogForm;
class QUrl;
class TOutputPageControl;
class TPlayerConsole;
class TPlayerPanel;
class TSourceProber;
struct _PROBE_RESULT;
class TVideoConverterThread;

class TJobItem;
class TJobListStore;
class TVideoListView;

// The product's web page and support mail address.
inline constexpr const char* KIVO_HOME_PAGE = "https://kivosoft.example.com/";
inline constexpr const char* KIVO_SUPPORT_ADDRESS = "support@kivosoft.example.com";
inline constexpr const char* KIVO_HELP_FILE = "kivovideoconverter.html";
inline constexpr const char* KIVO_TITLE = "KIVO AVI WMV MOV VOB to WMA Converter";

// What the window holds beyond its controls, as a copy to read.
struct _MAIN_WINDOW_STATE {
    const TVideoConverterThread* converter = nullptr; // while a queue runs
    _JOB_BLOCK* current_job = nullptr;                // of the first selected row
    const OutputProfile* profile = nullptr;           // the profile list's line
    int jobs_at_once = 0;                             // 0: automatic
    QString skin_name;
    QString row_gauge_skin;
    QString default_output_dir;
    bool restoring_job_list = false;
};

class TKIVOVideoForm final : public QMainWindow {
    Q_OBJECT
public:
    // Whether the window restores and saves the user's job list; `none` when another
    // window holds it (its status bar then says so).
    enum class saved_list { kept, none };

    explicit TKIVOVideoForm(QWidget* parent = nullptr, saved_list list = saved_list::kept);
    ~TKIVOVideoForm() override;
    TKIVOVideoForm(const TKIVOVideoForm&) = delete;
    TKIVOVideoForm& operator=(const TKIVOVideoForm&) = delete;

    // Makes a job of each file in turn, one message box per file that cannot be one (a row
    // that says why for one that is not a regular file or is not read in time); returns the
    // number of jobs made. Many files show a progress dialog whose Cancel ends the run. The
    // files are probed on threads of their own while the window turns its events.
    int add_files(const QStringList& paths);
    // Files and folders the program was given to open: they become jobs after the saved
    // list has been restored, so that the list keeps its order.
    void open_files(const QStringList& paths);

    _MAIN_WINDOW_STATE state() const;

    // Stops a conversion, saves the list and ends the program without asking: the desktop
    // session is ending.
    void end_without_asking();

signals:
    // The converter has ended and the window shows how the queue went.
    void queue_ended();
    // The saved job list is back in the window, as far as it could be read.
    void job_list_restored();

public slots:
    void NewBtnClick();
    void DeleteBtnClick();
    // "Clear Finished": removes the jobs that have been converted (whatever their result).
    void ClearFinished1Click();
    // "Clear List": removes every job but those converting, after asking.
    void ClearList1Click();
    void SelectAll1Click();
    void UnselectAll1Click();
    void ConvertBtnClick();
    void PauseConvertingBtnClick();
    void ConvertStopBtnClick();
    void VideoListViewSelectItem();
    void VideoPopupMenuPopup();
    void OutputProfileComboBoxChange();
    void Skin1Click();
    void Chooseoutputfilename1Click();
    void GotoFolderBtnClick();
    void Help2Click();
    void Home1Click();
    void Support1Click();
    void About1Click();
    void ViewCodecLogs1Click();
    void PSPVideoTransfer1Click();
    void Exit1Click();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The converter's view of the list, the rows and the status bar.
    friend class TMainWindowConverterOwner;

    // Controls, named as their objects.
    QToolBar* ToolBar = nullptr;
    QAction* NewBtn = nullptr;
    QAction* DeleteBtn = nullptr;
    QAction* ConvertStopBtn = nullptr;
    QAction* PauseConvertingBtn = nullptr;
    QAction* ConvertBtn = nullptr;
    QAction* HelpBtn = nullptr;

    QAction* Open1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* StartConverting1 = nullptr;
    QAction* PauseConverting1 = nullptr;
    QAction* StopConverting1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* ClearFinished1 = nullptr;
    QAction* ClearList1 = nullptr;
    QAction* SelectAll1 = nullptr;
    QAction* UnselectAll1 = nullptr;
    QAction* Skin1 = nullptr;
    QAction* Chooseoutputfilename1 = nullptr;
    QMenu* JobsAtOnce1 = nullptr; // "Automatic", then 1 to the number of cores
    QAction* ViewCodecLogs1 = nullptr;
    QAction* PSPVideoTransfer1 = nullptr;
    QAction* Help2 = nullptr;
    QAction* Support1 = nullptr;
    QAction* Home1 = nullptr;
    QAction* About1 = nullptr;

    QMenu* VideoPopupMenu = nullptr;
    QAction* AddVideoFiles1 = nullptr;
    QMenu* ChooseVideoStream1 = nullptr;
    QMenu* ChooseAudioStream1 = nullptr;
    QAction* StartEncoding1 = nullptr;
    QAction* Pause1 = nullptr;
    QAction* Stop1 = nullptr;
    QAction* Delete2 = nullptr;
    QAction* ClearFinished2 = nullptr;
    QAction* ClearList2 = nullptr;
    QAction* SelectAll2 = nullptr;
    QAction* UnselectAll2 = nullptr;

    QSplitter* bsSkinSplitter1 = nullptr; // upper and lower area, fixed
    QSplitter* bsSkinSplitter2 = nullptr; // job list and summary, movable
    QSplitter* bsSkinSplitter3 = nullptr; // player column and settings, fixed
    TVideoListView* VideoListView = nullptr;
    QTextEdit* VideoInfoRichEdit = nullptr;
    TPlayerPanel* Panel1 = nullptr;
    TPlayerConsole* ControlPanel = nullptr; // the player console, with its menu entries
    QLabel* OutputProfileLabel = nullptr;
    QComboBox* OutputProfileComboBox = nullptr;
    TOutputPageControl* OutputPageControl = nullptr;
    QLabel* TotalStatusPanel = nullptr;
    // The queue's time left while it runs, then how it ended, until the next start.
    QLabel* QueueStatusPanel = nullptr;
    QLabel* CapacityText = nullptr;
    QProgressBar* MainGauge = nullptr;
    QFileDialog* OpenVideoDialog = nullptr;
    QFileDialog* VideoSelectDirectoryDialog = nullptr;

    // State of the window.
    _JOB_BLOCK* current_job = nullptr;
    std::unique_ptr<TVideoConverterThread> converter_thread;
    QString row_gauge_skin;
    QString skin_name;
    char default_output_dir[TEXT_SIZE] = {};
    int jobs_at_once = 0; // jobs converted at once; 0 automatic
    _CODEC_LOG codec_log;
    log_handler saved_log_handler = nullptr;
    std::unique_ptr<TKIVOVideoLogForm> log_window; // made on first use

    // Start-up and persisted settings.
    void load_skin();
    void store_skin_name(const QString& name);
    void load_default_output_dir();
    void store_default_output_dir(const QString& directory);
    // "JobsAtOnce": 0 (automatic) or 1 to the number of cores; another value counts as the
    // nearest of these.
    void load_jobs_at_once();
    void store_jobs_at_once(int jobs);
    // "WindowGeometry", "ListSplitter" (between job list and summary) and "ColumnWidths":
    // read at start-up over the designed layout, written when the window closes.
    void load_window_layout();
    void store_window_layout();
    // "ProfileName": the profile chosen last, for the jobs added next.
    void load_last_profile();
    void store_last_profile();
    // "PreviewVolume" (0 to 100) and "PreviewMuted" of the player console.
    void load_preview_volume();
    void store_preview_volume(int percent, bool muted);

    // Profiles.
    void fill_profile_list();
    const OutputProfile* current_profile() const;

    // Jobs.
    // The row of a probed file; returns why the file cannot be a job, or nothing.
    QString add_probed(const QString& path, _PROBE_RESULT made);
    // The row of a file refused before it was opened, or given up: it says why.
    void add_unreadable_row(const QString& path, const QString& reason);
    // A row for a job without a source to convert, marked `status`, keeping `saved` for the
    // next start; its tooltips begin with `reason`.
    void add_unopened_row(const QJsonObject& saved, const QString& status, const QString& reason);

    // The saved job list. Every change (rows, check boxes, settings, results) saves it a
    // moment later; a restore goes on in steps between the window's events.
    void job_list_changed();
    void save_job_list();
    bool restoring_job_list() const { return !restore_queue_.isEmpty(); }
    void fill_row(_JOB_BLOCK* job);
    void show_summary(_JOB_BLOCK* job);
    void clear_summary();
    // With a row selected whose source was gone at start-up: says so in the summary.
    void show_missing_source();
    void show_job_settings(_JOB_BLOCK* job);
    void set_pages_enabled(bool enabled);
    void update_player_controls();

    // Conversion.
    void update_command_buttons();
    void conversion_finished();
    // Repaints the job's row and, when it is the selected one, whether its settings can change.
    void refresh_job(_JOB_BLOCK* job);
    // The text of `TotalStatusPanel` (hint, progress or result line) and its colour, which
    // stays until set again; an invalid colour is the skin's own.
    void show_status_text(const QString& text);
    void set_status_colour(const QColor& colour);
    // The whole queue, as the converter reports it: the main gauge shows its share done and
    // `QueueStatusPanel` the time left of the running job and of the queue.
    void show_queue_figures(const _QUEUE_FIGURES& figures);
    // "8 converted, 1 failed, 1 stopped in 00:02:14": how the last queue ended.
    QString queue_end_text() const;

    void create_actions();
    void create_menus();
    void create_tool_bar();
    void create_central_area();
    void create_status_bar();
    void create_popup_menu();
    void create_jobs_at_once_menu(QMenu* option);
    void FormCreate();
    // The start-up size: wide enough that no settings page scrolls, as far as the screen allows.
    void resize_to_fit_pages();
    // Asks a running conversion to stop and keeps the event loop turning until it has ended.
    void stop_conversion_and_wait();
    void fill_stream_menu(QMenu* menu, int media_type);
    // Whether the job may leave the list: not while the converter holds it.
    bool may_remove(const _JOB_BLOCK* job) const;
    // Takes the rows out of the list and destroys their jobs; the selection handler runs once.
    void remove_rows(const QList<TJobItem*>& rows);
    // Hands `url` to the desktop; says so, naming `shown`, when no program takes it.
    void open_on_desktop(const QUrl& url, const QString& shown);
    // Keeps a row that has started converting in view, as long as the list stands where the
    // window last put it (the user has not scrolled away).
    void follow_running_row(const _JOB_BLOCK* job);

    // The job list at start-up, from the saved list.
    void restore_job_list();
    void restore_some_jobs();
    // Its job made again from its source; none when the source is gone or could not be read.
    void restore_job(const QJsonObject& saved, _PROBE_RESULT probed);
    TJobItem* add_row(std::unique_ptr<_JOB_BLOCK> job, bool checked);
    // Whether the window may close now: asks when jobs convert or checked ones wait.
    bool may_close();

    std::unique_ptr<TMainWindowConverterOwner> converter_owner_;
    std::unique_ptr<TJobListStore> job_list_store_;
    QTimer* job_list_save_timer_ = nullptr;
    QElapsedTimer first_unsaved_change_;
    QList<QJsonObject> restore_queue_;             // saved jobs not restored yet, in list order
    std::unique_ptr<TSourceProber> source_prober_; // their sources, in the same order
    QStringList files_after_restore_;
    const saved_list saved_list_;
    bool ending_without_asking_ = false;
    bool save_refused_ = false;                      // the list could not be written; said once
    _QUEUE_FIGURES queue_figures_;                   // the last the running queue reported
    std::unordered_set<const _JOB_BLOCK*> run_jobs_; // the jobs the queue has started
    int followed_scroll_ = 0;                        // the list's position the window last gave it
};

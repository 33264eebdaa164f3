// The main window's jobs: adding files, the rows of the job list, the selection with its
// summary and settings, deleting, check marks and the stream-choice menus.

#include "KivoVideoMain.h"
#include "converter_thread.h"
#include "job_list_store.h"
#include "job_record.h"
#include "kivo_menu_item.h"
#include "media_probe.h"
#include "media_summary.h"
#include "message_box.h"
#include "player_console.h"
#include "settings_pages.h"
#include "source_files.h"
#include "source_prober.h"
#include "video_image_list.h"
#include "video_list_view.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTimer>
#include <cstring>

namespace {

// Files added at once from which on the adding shows its progress with a Cancel button.
constexpr int ADD_PROGRESS_MIN_FILES = 2;
// How often the adding asks whether a probe has run past its time limit.
constexpr int GIVE_UP_CHECK_MS = 250;

// The first input of the job, or null when there is no job or no input. The job keeps ownership,
// so the pointer must not outlive it.
const AVFormatContext* job_source(const _JOB_BLOCK* job) {
    return job && job->input_file_count > 0 ? job->input_files[0].get() : nullptr;
}

} // namespace

// Jobs.

void TKIVOVideoForm::NewBtnClick() {
    if (OpenVideoDialog->exec() != QDialog::Accepted)
        return;
    add_files(OpenVideoDialog->selectedFiles());
}

// Returns how many files became jobs ready to convert. Unreadable and refused files are not
// counted: three paths, one of them unreadable and one refused, give 1.
int TKIVOVideoForm::add_files(const QStringList& paths) {
    std::unique_ptr<QProgressDialog> progress;
    if (paths.size() >= ADD_PROGRESS_MIN_FILES) {
        progress =
            std::make_unique<QProgressDialog>(QStringLiteral("Adding video files ..."),
                                              QStringLiteral("Cancel"), 0, int(paths.size()), this);
        progress->setObjectName(QStringLiteral("AddFilesProgress"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(400);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
    }
    // Probed on threads of their own: a file whose open waits (a pipe, a file system that
    // does not answer) must not hold the window, which keeps turning its events meanwhile.
    std::vector<std::string> sources;
    // Kept in the order of `paths`, because the loop below pairs each result it takes with
    // paths[index].
    for (const QString& path : paths)
        sources.push_back(path_bytes(path).toStdString());
    TSourceProber prober(std::move(sources), current_profile(), default_output_dir,
                         TSourceProber::DEFAULT_TIME_LIMIT, [] {
                             // An empty call, queued so that it may come from another thread. It
                             // does nothing itself, but its arrival ends the wait for events
                             // below, and take_next is asked again.
                             QMetaObject::invokeMethod(
                                 QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
                         });
    // Wakes the waiting below now and then to give up a probe that the system holds.
    QTimer give_up_check;
    give_up_check.start(GIVE_UP_CHECK_MS);
    int added = 0;
    for (qsizetype index = 0; index < paths.size(); ++index) {
        if (progress) {
            // Looked at once for each file, before its result is awaited. Rows added up to then
            // stay in the list.
            if (progress->wasCanceled())
                break;
            progress->setLabelText(
                QStringLiteral("Adding %1").arg(QFileInfo(paths[index]).fileName()));
            // Counts the files already dealt with: for three files the bar stands at 0, 1 and 2,
            // and the dialog goes when the function returns.
            progress->setValue(int(index));
        }
        std::optional<_PROBE_RESULT> probed;
        // Sleeps until an event comes instead of spinning. The window's own commands can run in
        // here and change the list, so the loop holds no row or job across the wait.
        while (!(probed = prober.take_next()))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Three outcomes: a file that could not be opened still gets a row, one that was opened
        // but refused gets a message and no row, and the rest are counted as added.
        if (probed->not_opened) {
            add_unreadable_row(paths[index], QString::fromUtf8(probed->message.c_str()));
        } else if (const QString refusal = add_probed(paths[index], std::move(*probed));
                   refusal.isEmpty()) {
            ++added;
        } else {
            // The progress dialog is window-modal: shown over the box (by its own timer
            // while the box waits) it would take the box's input. It stays away until the
            // next file, which shows it again once the adding has run long enough.
            if (progress) {
                // The reset stops the timer that would bring the dialog up by itself. With
                // auto-close off it does not hide the dialog, hence the second call.
                progress->reset();
                progress->hide();
            }
            show_message_box(this, QStringLiteral("ERROR"), refusal);
        }
        // Lets the window repaint and the converter's steps run between two files.
        QCoreApplication::processEvents();
    }
    return added;
}

void TKIVOVideoForm::add_unreadable_row(const QString& path, const QString& reason) {
    // Kept under the profile it was added with, should it become readable.
    _JOB_BLOCK job;
    if (const OutputProfile* profile = current_profile())
        copy_text(job.profile_name, profile->name);
    // The block above serves only to give job_record something to read: the row gets the fields of
    // a fresh job with the current profile's name, and then the path that could not be opened.
    _JOB_RECORD record = job_record(job);
    record.source = path_bytes(path).toStdString();
    add_unopened_row(saved_job(record, true), QStringLiteral("Unreadable"), reason);
}

// An empty answer means that the row was added; other text is the refusal to show. The result
// comes by value so that its job can be moved into the row.
QString TKIVOVideoForm::add_probed(const QString& path, _PROBE_RESULT made) {
    if (!made.job) {
        // A source that is gone by the time it is probed.
        if (made.message.empty())
            made.message = "Failed to open video file!";
        // Among many files the message alone would not tell which one was refused.
        const QString message = QString::fromUtf8(made.message.c_str()).trimmed();
        // The path goes on a second line unless the message already names it: "Failed to open
        // video file!" is followed by the path of the file.
        return message.contains(path) ? message : message + QLatin1Char('\n') + path;
    }
    add_row(std::move(made.job), true);
    return {};
}

// The item takes over the job and the tree takes over the item, so the returned pointer is good
// only until the row is deleted. Icon and check mark are set before the item enters the tree, when
// they cannot yet raise the tree's change signal.
TJobItem* TKIVOVideoForm::add_row(std::unique_ptr<_JOB_BLOCK> job, bool checked) {
    auto* row = new TJobItem(std::move(job));
    row->setIcon(COLUMN_NAME, video_image_list()[ROW_ICON_IDLE]);
    row->setCheckState(COLUMN_NAME, checked ? Qt::Checked : Qt::Unchecked);
    VideoListView->addTopLevelItem(row);
    fill_row(row->job());
    return row;
}

// Without an open source the name, type, duration and size cells keep what they had. Target,
// output file and status are written either way.
void TKIVOVideoForm::fill_row(_JOB_BLOCK* job) {
    TJobItem* row = job_row(job);
    if (!row)
        return;
    if (const AVFormatContext* source = job_source(job)) {
        row->setText(COLUMN_NAME, QString::fromUtf8(source->url ? source->url : ""));
        if (source->iformat)
            row->setText(COLUMN_TYPE, QString::fromUtf8(source->iformat->name));
        row->setText(COLUMN_DURATION,
                     source->duration == AV_NOPTS_VALUE
                         ? QStringLiteral("N/A")
                         : QString::fromStdString(summary_duration_text(source->duration)));
        for (unsigned index = 0; index < source->nb_streams; ++index) {
            const AVCodecParameters* stream = source->streams[index]->codecpar;
            if (stream->codec_type != AVMEDIA_TYPE_VIDEO)
                continue;
            // A width of 0 means that the picture size is not known. Otherwise the cell reads like
            // 1280x720.
            row->setText(COLUMN_SIZE,
                         stream->width == 0
                             ? QStringLiteral("N/A")
                             : QStringLiteral("%1x%2").arg(stream->width).arg(stream->height));
        }
    }
    row->setText(COLUMN_TARGET, QString::fromUtf8(job->profile_name));
    row->setText(COLUMN_OUTPUT_FILE, QFile::decodeName(job->output_file_name));
    row->setText(COLUMN_STATUS, QString());
    // Repeats the two long texts in full for columns too narrow to show them.
    row->setToolTip(COLUMN_NAME, row->text(COLUMN_NAME));
    row->setToolTip(COLUMN_OUTPUT_FILE, row->text(COLUMN_OUTPUT_FILE));
}

// Brings the pages, the summary and the player in line with the selection. It is also called
// directly by remove_rows, which holds back the list's signals while it deletes.
void TKIVOVideoForm::VideoListViewSelectItem() {
    _JOB_BLOCK* candidate = VideoListView->first_selected_job();
    set_pages_enabled(candidate != nullptr);
    if (candidate) {
        show_summary(candidate);
        show_job_settings(candidate);
    } else {
        current_job = nullptr;
        OutputPageControl->clear_current_job();
        clear_summary();
        // Has to come after clear_summary, which would wipe the reason it writes.
        show_missing_source();
    }
    // By now `current_job` is right on both paths: show_job_settings has set it to the candidate,
    // or it was made null above.
    ControlPanel->set_job(current_job);
    update_player_controls();
}

// Explains one row only: with several missing sources selected, the first in the selection is
// described, and with none the panel stays empty.
void TKIVOVideoForm::show_missing_source() {
    const QList<QTreeWidgetItem*> selected = VideoListView->selectedItems();
    const auto missing = std::find_if(selected.begin(), selected.end(), [](QTreeWidgetItem* row) {
        return static_cast<TJobItem*>(row)->source_missing();
    });
    if (missing == selected.end())
        return;
    // Why the row has no source to convert: its tooltips begin with the reason.
    const QString reason = (*missing)->toolTip(COLUMN_NAME).section(QLatin1Char('\n'), 0, 0);
    VideoInfoRichEdit->setPlainText(reason + QStringLiteral("\n\n  ") +
                                    (*missing)->text(COLUMN_NAME));
    set_status_colour(Qt::red);
    show_status_text(QStringLiteral("ERROR: ") + reason);
}

void TKIVOVideoForm::clear_summary() {
    VideoInfoRichEdit->clear();
    show_status_text(QString());
}

// Starts from an empty panel and an empty status text, so a job without summary lines leaves both
// blank and its result line is not asked for.
void TKIVOVideoForm::show_summary(_JOB_BLOCK* job) {
    clear_summary();
    const std::vector<_SUMMARY_LINE> lines = summary_lines(job);
    if (lines.empty())
        return;
    QTextCharFormat plain;
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setFontUnderline(true);
    QTextCursor cursor(VideoInfoRichEdit->document());
    bool first = true;
    for (const _SUMMARY_LINE& line : lines) {
        // A new block comes before each line except the first, so the text has no empty line at
        // its start or end.
        if (!first)
            cursor.insertBlock();
        first = false;
        cursor.insertText(QString::fromUtf8(line.text.c_str()), line.heading ? heading : plain);
    }
    // Leaves the view at the top, so that a long summary is read from its beginning.
    VideoInfoRichEdit->moveCursor(QTextCursor::Start);

    const _RESULT_LINE result = summary_result_line(job);
    if (result.shown) {
        set_status_colour(result.colour == status_colour::blue ? QColor(Qt::blue)
                                                               : QColor(Qt::red));
        show_status_text(QString::fromUtf8(result.text.c_str()));
    }
}

// While the pages are being filled `current_job` is null, so whatever that sets off cannot reach
// the former job through it. The new job becomes current only once its settings are shown.
void TKIVOVideoForm::show_job_settings(_JOB_BLOCK* job) {
    if (!job)
        return;
    current_job = nullptr;
    // The pages select the job's profile line through `job_profile_shown`.
    OutputPageControl->show_job_settings(job);
    current_job = job;
    // The converter reads a converting job's block: its profile cannot change meanwhile.
    OutputProfileComboBox->setEnabled(job->state != JOB_CONVERTING);
}

void TKIVOVideoForm::set_pages_enabled(bool enabled) {
    OutputPageControl->set_pages_enabled(enabled);
}

void TKIVOVideoForm::update_player_controls() {
    ControlPanel->update_player_controls(converter_thread != nullptr);
    const QList<QTreeWidgetItem*> selected = VideoListView->selectedItems();
    // One removable row in the selection is enough, even beside a converting one, which
    // DeleteBtnClick then leaves alone. With nothing selected the button is off, and both menu
    // entries follow it.
    DeleteBtn->setEnabled(
        std::any_of(selected.begin(), selected.end(), [this](QTreeWidgetItem* row) {
            return may_remove(static_cast<TJobItem*>(row)->job());
        }));
    Delete1->setEnabled(DeleteBtn->isEnabled());
    Delete2->setEnabled(DeleteBtn->isEnabled());
}

// Called again and again for a job, it acts once on each change. `run_jobs_` holds the jobs seen
// converting: the insert succeeds only the first time, and the erase finds the job only at its
// first finished call. For the states converting, converting, finished, finished, the row is
// followed on the first call and `ended` is true on the third.
void TKIVOVideoForm::refresh_job(_JOB_BLOCK* job) {
    bool ended = false;
    if (job->state == JOB_CONVERTING && run_jobs_.insert(job).second)
        follow_running_row(job);
    else if (job->state == JOB_FINISHED)
        ended = run_jobs_.erase(job) > 0;
    if (TJobItem* row = job_row(job)) {
        const QModelIndex first = VideoListView->indexFromItem(row, 0);
        VideoListView->update(first.siblingAtColumn(COLUMN_STATUS));
        // United, the two cells make one rectangle that also covers the cells lying between them.
        VideoListView->viewport()->update(VideoListView->visualRect(first).united(
            VideoListView->visualRect(first.siblingAtColumn(COLUMN_STATUS))));
    }
    if (job == current_job) {
        const bool editable = job->state != JOB_CONVERTING;
        // The enabled state of the profile box remembers how the pages were last shown. They are
        // therefore refreshed when the job starts to convert and when it stops, not at each
        // progress step between.
        if (editable != OutputProfileComboBox->isEnabled()) {
            set_pages_enabled(true);
            show_job_settings(job);
            update_player_controls();
        }
        // The selected job's result is shown as soon as it is known.
        if (ended)
            show_summary(job);
    }
    // Once for each job that ends, not for each redraw.
    if (ended)
        job_list_changed();
}

// The one test behind the Delete button and the three commands that remove rows. The job must not
// be null.
bool TKIVOVideoForm::may_remove(const _JOB_BLOCK* job) const {
    // The converter's job is held from the moment it is picked: the worker holds it between
    // its steps, before `state` says that it converts.
    const bool held_by_converter = converter_thread && converter_thread->current_job() == job;
    return job->state != JOB_CONVERTING && !held_by_converter;
}

// Does not ask may_remove itself: callers pass only rows that have passed it. An empty list
// changes nothing, not even the selection.
void TKIVOVideoForm::remove_rows(const QList<TJobItem*>& rows) {
    if (rows.isEmpty())
        return;
    {
        // Nothing may refer to a job while it goes; the selection is looked at once after.
        const QSignalBlocker quiet(VideoListView);
        // The window, the settings pages and the player each let go of their job first, since
        // deleting a row ends the job it owns.
        current_job = nullptr;
        OutputPageControl->clear_current_job();
        ControlPanel->set_job(nullptr);
        // Deleting an item also takes it out of the tree.
        for (TJobItem* row : rows)
            delete row;
    }
    // The signals are let through again by now, but those of the deletions were dropped, so the
    // new selection has to be looked at by hand.
    VideoListViewSelectItem();
}

// Rows are gathered first and deleted afterwards, because deleting during the walk would shift the
// indexes of the rows after it.
void TKIVOVideoForm::DeleteBtnClick() {
    QList<TJobItem*> removed;
    bool converting = false;
    for (int index = 0; index < VideoListView->row_count(); ++index) {
        TJobItem* row = VideoListView->row(index);
        if (!row->isSelected())
            continue;
        if (may_remove(row->job()))
            removed << row;
        else
            converting = true;
    }
    // Only a selection of nothing but the converting job has nothing to delete.
    if (removed.isEmpty() && converting) {
        show_message_box(this, QStringLiteral("ERROR"),
                         QStringLiteral("You can't delete this video when it is converting"));
        return;
    }
    remove_rows(removed);
}

// Being finished is not enough: the converter may still hold the job, so may_remove is asked as
// well. No question is put to the user.
void TKIVOVideoForm::ClearFinished1Click() {
    QList<TJobItem*> removed;
    for (int index = 0; index < VideoListView->row_count(); ++index)
        if (TJobItem* row = VideoListView->row(index);
            row->job()->state == JOB_FINISHED && may_remove(row->job()))
            removed << row;
    remove_rows(removed);
}

void TKIVOVideoForm::ClearList1Click() {
    QList<TJobItem*> removed;
    for (int index = 0; index < VideoListView->row_count(); ++index)
        if (TJobItem* row = VideoListView->row(index); may_remove(row->job()))
            removed << row;
    if (removed.isEmpty())
        return;
    // Counts only the rows that can go: of five with one converting, the question speaks of 4 and
    // the converting one stays.
    const QString question =
        removed.size() == 1 ? QStringLiteral("Do you want to remove the video from the list?")
                            : QStringLiteral("Do you want to remove all %1 videos from the list?")
                                  .arg(removed.size());
    if (show_message_box(this, QStringLiteral("Query"), question,
                         QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    remove_rows(removed);
}

// Sets the check marks, which the converter reads through row_checked, and leaves the selected
// rows as they are.
void TKIVOVideoForm::SelectAll1Click() {
    for (int index = 0; index < VideoListView->row_count(); ++index)
        VideoListView->row(index)->setCheckState(COLUMN_NAME, Qt::Checked);
}

void TKIVOVideoForm::UnselectAll1Click() {
    for (int index = 0; index < VideoListView->row_count(); ++index)
        VideoListView->row(index)->setCheckState(COLUMN_NAME, Qt::Unchecked);
}

// Builds both menus anew for the current job at each popup. They stay disabled when there is no
// open source or the job is converting.
void TKIVOVideoForm::VideoPopupMenuPopup() {
    for (QMenu* menu : {ChooseVideoStream1, ChooseAudioStream1}) {
        menu->setEnabled(false);
        // The entries hold a bare job pointer, which may outlive its job, so those of the last
        // popup are dropped first. The list walked is a copy, so deleting the actions does not
        // disturb it.
        qDeleteAll(menu->actions());
        menu->clear();
    }
    // A null `current_job` gives a null source, so the state is read only when there is a job.
    if (!job_source(current_job) || current_job->state == JOB_CONVERTING)
        return;
    fill_stream_menu(ChooseVideoStream1, AVMEDIA_TYPE_VIDEO);
    fill_stream_menu(ChooseAudioStream1, AVMEDIA_TYPE_AUDIO);
}

// Needs a current job with an open source, which the popup handler has checked. A choice is stored
// as the stream's index plus one, with 0 for none: for one video and two audio streams, the last
// is captioned "Audio #1" and stored as 3.
void TKIVOVideoForm::fill_stream_menu(QMenu* menu, int media_type) {
    const AVFormatContext* source = job_source(current_job);
    const bool video = media_type == AVMEDIA_TYPE_VIDEO;
    // A reference, so that the default picked below is stored in the job itself.
    int& choice = video ? current_job->video_stream_choice : current_job->audio_stream_choice;
    // Container formats with this flag have stream ids that mean something to a user, so the
    // caption shows the id in hexadecimal.
    const bool show_ids = source->iformat && (source->iformat->flags & AVFMT_SHOW_IDS);
    int number = 0;
    for (unsigned index = 0; index < source->nb_streams; ++index) {
        const AVStream* stream = source->streams[index];
        if (stream->codecpar->codec_type != media_type)
            continue;
        menu->setEnabled(true);
        const _STREAM_CODEC_NAME codec = stream_codec_name(stream->codecpar);
        const char* kind = video ? "Video" : "Audio";
        QString caption =
            show_ids ? QString::asprintf("%s #%d[0x%x]: %s", kind, number, stream->id, codec.name)
                     : QString::asprintf("%s #%d: %s", kind, number, codec.name);
        // Which of several tracks is which: their languages and their channels.
        QStringList details;
        // The language code "und" stands for undetermined and would tell the user nothing.
        if (const AVDictionaryEntry* language =
                av_dict_get(stream->metadata, "language", nullptr, 0);
            language && std::strcmp(language->value, "und") != 0)
            details << QString::fromUtf8(language->value);
        if (!video && stream->codecpar->ch_layout.nb_channels > 0) {
            char layout[64] = {};
            av_channel_layout_describe(&stream->codecpar->ch_layout, layout, sizeof layout);
            details << QString::fromUtf8(layout);
        }
        // An English stereo track gets a caption such as "Audio #1: aac (eng, stereo)".
        if (!details.isEmpty())
            caption += QStringLiteral(" (%1)").arg(details.join(QStringLiteral(", ")));
        auto* item = new TKIVOMenuItem(caption, menu);
        item->setCheckable(true);
        // While nothing is chosen, the first stream of this kind with a known codec becomes the
        // job's choice and gets the tick: at index 1 it is stored as 2. Later streams then find
        // `choice` set and leave it.
        if (choice == 0 && codec.known)
            choice = int(index) + 1;
        item->setChecked(choice == int(index) + 1);
        item->job = current_job;
        item->stream_index = int(index);
        // Runs later, on a click, so the source and the index are checked again. The stream's own
        // type decides which of the two choices is written, and the ticks are put right when the
        // next popup rebuilds the menu.
        connect(item, &QAction::triggered, this, [this, item] {
            const AVFormatContext* owner_source = job_source(item->job);
            if (!owner_source || item->stream_index >= int(owner_source->nb_streams))
                return;
            const AVMediaType type =
                owner_source->streams[item->stream_index]->codecpar->codec_type;
            if (type == AVMEDIA_TYPE_VIDEO)
                item->job->video_stream_choice = item->stream_index + 1;
            else if (type == AVMEDIA_TYPE_AUDIO)
                item->job->audio_stream_choice = item->stream_index + 1;
            job_list_changed();
        });
        menu->addAction(item);
        // Counts only the streams of this kind for the caption, while `index` counts all streams
        // and is what gets stored.
        ++number;
    }
}

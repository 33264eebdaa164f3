// The main window's persisted settings (skin, default output folder, jobs at once, its layout,
// the last profile) and its profile line.

#include "KivoVideoMain.h"
#include "job_admission.h"
#include "media_probe.h"
#include "player_console.h"
#include "settings_pages.h"
#include "skin_table.h"
#include "video_list_view.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>

namespace {
// Each caller gets its own object, opened on the same organisation and application names, so that
// loads and stores meet on the same keys.
QSettings program_settings() {
    return QSettings(QStringLiteral("KIVOSOFT"), QStringLiteral("KIVOMOVTOWMA"));
}
} // namespace

// Persisted settings.

void TKIVOVideoForm::load_skin() {
    // The pick by clock is only the fallback; a stored name replaces it when find_skin_name knows
    // it.
    QString name =
        default_skin_for_tick(static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
    const QString stored = program_settings().value(QStringLiteral("SkinName")).toString();
    if (const QString match = find_skin_name(stored.left(TEXT_SIZE)); !match.isEmpty())
        name = match;
    apply_skin(name);
    // Written back even when nothing was stored, so that the fallback picked by the clock is kept
    // for later starts instead of changing each time.
    store_skin_name(name);
}

// Saves the name and refreshes what the list draws with it; the window's own skin is set
// separately, by apply_skin.
void TKIVOVideoForm::store_skin_name(const QString& name) {
    QSettings settings = program_settings();
    settings.setValue(QStringLiteral("SkinName"), name);
    settings.sync();
    skin_name = name;
    row_gauge_skin = row_gauge_skin_for(name);
    // The rows already on screen were painted with the previous `row_gauge_skin`, so they need a
    // repaint.
    VideoListView->viewport()->update();
}

void TKIVOVideoForm::load_default_output_dir() {
    // Starts from the user's Movies folder, created when missing and dropped when a plain file has
    // its name.
    QString directory = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!directory.isEmpty()) {
        const QFileInfo place(directory);
        if (!place.exists())
            QDir().mkpath(directory);
        else if (!place.isDir())
            directory.clear();
    }
    // Tests that the key exists, not that its text is filled: a stored empty folder still replaces
    // the Movies folder.
    if (const QVariant stored = program_settings().value(QStringLiteral("outputing_path"));
        stored.isValid())
        directory = stored.toString();
    // Held as bytes in the file system's encoding; Chooseoutputfilename1Click turns it back with
    // decodeName.
    copy_text(default_output_dir, QFile::encodeName(directory).constData());
}

// Writes the setting only; the caller updates `default_output_dir` itself.
void TKIVOVideoForm::store_default_output_dir(const QString& directory) {
    QSettings settings = program_settings();
    settings.setValue(QStringLiteral("outputing_path"), directory);
    settings.sync();
}

// Must run before load_jobs_at_once, which ticks one of these entries. The data of an entry is its
// job count, with 0 for Automatic: four usable cores give Automatic, 1, 2, 3 and 4.
void TKIVOVideoForm::create_jobs_at_once_menu(QMenu* option) {
    JobsAtOnce1 = option->addMenu(QStringLiteral("Jobs at once"));
    JobsAtOnce1->setObjectName(QStringLiteral("JobsAtOnce1"));
    // An action group is exclusive by default, so ticking one entry clears the others.
    auto* choices = new QActionGroup(JobsAtOnce1);
    for (int jobs = 0; jobs <= usable_cores(); ++jobs) {
        QAction* choice =
            JobsAtOnce1->addAction(jobs == 0 ? QStringLiteral("Automatic") : QString::number(jobs));
        choice->setCheckable(true);
        choice->setData(jobs);
        choices->addAction(choice);
        // `triggered` comes from a user's choice and not from setChecked, so ticking the loaded
        // entry does not store it again.
        connect(choice, &QAction::triggered, this, [this, jobs] { store_jobs_at_once(jobs); });
        if (jobs == 0)
            JobsAtOnce1->addSeparator();
    }
}

void TKIVOVideoForm::load_jobs_at_once() {
    const int stored = program_settings().value(QStringLiteral("JobsAtOnce"), 0).toInt();
    // A count saved on a machine with more cores is cut for this run: 16 becomes 8 when 8 are
    // usable. The stored value stays 16 until the user picks an entry.
    jobs_at_once = std::clamp(stored, 0, usable_cores());
    // The separator is among the actions too, and its empty data would read as 0, the value of
    // Automatic.
    for (QAction* choice : JobsAtOnce1->actions())
        if (!choice->isSeparator() && choice->data().toInt() == jobs_at_once)
            choice->setChecked(true);
}

void TKIVOVideoForm::store_jobs_at_once(int jobs) {
    jobs_at_once = jobs;
    QSettings settings = program_settings();
    settings.setValue(QStringLiteral("JobsAtOnce"), jobs);
    settings.sync();
}

void TKIVOVideoForm::Chooseoutputfilename1Click() {
    VideoSelectDirectoryDialog->setDirectory(QFile::decodeName(default_output_dir));
    if (VideoSelectDirectoryDialog->exec() != QDialog::Accepted)
        return;
    const QStringList chosen = VideoSelectDirectoryDialog->selectedFiles();
    if (chosen.isEmpty())
        return;
    // Measured after encoding because the field holds bytes: a name with accented letters can take
    // more bytes than it has characters.
    const QByteArray directory = QFile::encodeName(chosen.first());
    // A folder whose name does not fit the field is refused rather than cut.
    if (directory.size() >= TEXT_SIZE)
        return;
    copy_text(default_output_dir, directory.constData());
    store_default_output_dir(chosen.first());
}

// Profiles.

void TKIVOVideoForm::fill_profile_list() {
    // Clearing and filling the box changes its current index. Unblocked, that would signal a
    // profile change, and OutputProfileComboBoxChange stores the current profile as the last one
    // used.
    const QSignalBlocker quiet(OutputProfileComboBox);
    OutputProfileComboBox->clear();
    // The table ends at the entry without a name. Items are added in table order, so an item's row
    // equals its profile's index, which load_last_profile relies on.
    for (const OutputProfile* profile = output_profiles; profile->name; ++profile)
        OutputProfileComboBox->addItem(
            QStringLiteral("%1 (*.%2)")
                .arg(QString::fromUtf8(profile->name), QString::fromUtf8(profile->extension)),
            QVariant::fromValue(static_cast<int>(profile - output_profiles)));
    if (OutputProfileComboBox->count() > 0)
        OutputProfileComboBox->setCurrentIndex(0);
}

// With nothing selected the item data is invalid, and the first profile stands in, so the result
// is never null.
const OutputProfile* TKIVOVideoForm::current_profile() const {
    const QVariant entry = OutputProfileComboBox->currentData();
    return entry.isValid() ? &output_profiles[entry.toInt()] : &output_profiles[0];
}

void TKIVOVideoForm::OutputProfileComboBoxChange() {
    const OutputProfile* profile = current_profile();
    // Stored before the early return, so the choice is remembered even when no job is selected or
    // the selected one is converting.
    store_last_profile();
    // A converting job keeps its settings: the profile serves the jobs created later.
    if (!current_job || current_job->state == JOB_CONVERTING)
        return;
    OutputPageControl->prepare_pages(profile);
    // The job takes the profile first; its row and the settings pages are then filled from the
    // changed job.
    apply_profile(profile, current_job, default_output_dir);
    fill_row(current_job);
    show_job_settings(current_job);
}

// The window's layout and the last profile.

void TKIVOVideoForm::load_window_layout() {
    // Each part is restored on its own: a missing value leaves that part of the layout as the
    // window was built.
    const QSettings settings = program_settings();
    if (const QByteArray geometry = settings.value(QStringLiteral("WindowGeometry")).toByteArray();
        !geometry.isEmpty())
        restoreGeometry(geometry);
    if (const QByteArray sizes = settings.value(QStringLiteral("ListSplitter")).toByteArray();
        !sizes.isEmpty())
        bsSkinSplitter2->restoreState(sizes);
    const QStringList widths = settings.value(QStringLiteral("ColumnWidths")).toStringList();
    // Stops at the shorter of the stored list and the current columns, so a list saved with
    // another column count still loads. A width of 0, from a hidden column or unreadable text, is
    // skipped.
    for (int column = 0; column < std::min<int>(widths.size(), COLUMN_COUNT); ++column)
        if (const int width = widths[column].toInt(); width > 0)
            VideoListView->setColumnWidth(column, width);
}

// Writes the three keys load_window_layout reads, with the widths in column order.
void TKIVOVideoForm::store_window_layout() {
    QSettings settings = program_settings();
    settings.setValue(QStringLiteral("WindowGeometry"), saveGeometry());
    settings.setValue(QStringLiteral("ListSplitter"), bsSkinSplitter2->saveState());
    QStringList widths;
    for (int column = 0; column < COLUMN_COUNT; ++column)
        widths << QString::number(VideoListView->columnWidth(column));
    settings.setValue(QStringLiteral("ColumnWidths"), widths);
    settings.sync();
}

// Looked up by name, so a saved choice survives a reordering of the profile table. An unknown name
// leaves the selection as it is. Needs fill_profile_list to have run.
void TKIVOVideoForm::load_last_profile() {
    const QString name = program_settings().value(QStringLiteral("ProfileName")).toString();
    if (const OutputProfile* profile = find_profile_by_name(name.toUtf8().constData())) {
        const QSignalBlocker quiet(OutputProfileComboBox);
        // The distance from the start of the table is the row in the box; signals are blocked
        // because nothing was chosen by the user.
        OutputProfileComboBox->setCurrentIndex(int(profile - output_profiles));
    }
}

void TKIVOVideoForm::store_last_profile() {
    QSettings settings = program_settings();
    settings.setValue(QStringLiteral("ProfileName"), QString::fromUtf8(current_profile()->name));
    settings.sync();
}

void TKIVOVideoForm::load_preview_volume() {
    const QSettings settings = program_settings();
    // Without a stored value the volume is 100 and not muted; a stored value outside the range is
    // brought to its nearer end, 130 to 100.
    const int percent =
        std::clamp(settings.value(QStringLiteral("PreviewVolume"), 100).toInt(), 0, 100);
    ControlPanel->set_volume(percent, settings.value(QStringLiteral("PreviewMuted")).toBool());
}

// Stores the percentage as given; the range is enforced on loading.
void TKIVOVideoForm::store_preview_volume(int percent, bool muted) {
    QSettings settings = program_settings();
    settings.setValue(QStringLiteral("PreviewVolume"), percent);
    settings.setValue(QStringLiteral("PreviewMuted"), muted);
    settings.sync();
}

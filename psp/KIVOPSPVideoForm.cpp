/*
 * Shows the videos of a local folder and of a memory stick side by side, and copies or deletes
 * them. Each side has a list widget, a vector of lengths and one of images, filled and cleared
 * together so that a row number fits all three; pictures and lengths arrive later by signal. A
 * copy becomes a queue of steps that copy_turn works off from zero-delay timers, which leaves the
 * event loop free for repaints and the Cancel button. command_running marks that time and holds
 * back a second copy and the removal of partial files. A timer watches the volumes and rebuilds
 * both lists when they change.
 */
#include "KIVOPSPVideoForm.h"

#include "psp_console_layout.h"
#include "psp_thumbnails.h"
#include "psp_video_item_delegate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

constexpr int DEVICE_CHECK_INTERVAL_MS = 1000;
constexpr int CHOOSE_FOLDER_ROLE = Qt::UserRole + 1; // the last entry of the drive list

// "/media/stick" becomes "/media/stick/", and a folder that already ends in a slash is left alone.
// An empty string becomes "/", so callers must rule out an empty folder first where that would
// matter.
QString with_trailing_slash(QString folder) {
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString volume_caption(const _PSP_VOLUME& volume) {
    const QString mount_point = QString::fromStdString(volume.mount_point);
    if (volume.label.empty())
        return mount_point;
    // Both values go into one arg() call, so a "%2" that happens to stand in the mount point is
    // not replaced in turn. Mount point "/media/psp" with label "GAMES" gives "/media/psp
    // (GAMES)".
    return QStringLiteral("%1 (%2)").arg(mount_point, QString::fromStdString(volume.label));
}

QPushButton* make_button(const QString& caption, const char* name, QWidget* parent, int x, int y,
                         int width = 75, int height = 25) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, width, height);
    // Push buttons in a QDialog are auto-default unless told otherwise, and pressing Enter would
    // then click one of them, which here could be Delete.
    button->setAutoDefault(false);
    return button;
}

QListWidget* make_video_list(const char* name, QWidget* parent, int x, int y, int width,
                             int height) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(x, y, width, height);
    // Ctrl and Shift extend the selection, so copying and deleting must walk all the rows and test
    // each for being selected.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

} // namespace

TPSPVideoForm::TPSPVideoForm(QWidget* parent, const QString& default_output_dir)
    : TPSPVideoForm(parent, default_output_dir, list_removable_volumes) {}

// Takes the source of the volume list as a parameter; the other constructor passes
// list_removable_volumes. The window flags give a title bar without a close button, so the dialog
// is left by its Close button or by Escape, and both end in done().
TPSPVideoForm::TPSPVideoForm(QWidget* parent, const QString& default_output_dir,
                             volume_lister volumes_source)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      choose_stick_folder([](QWidget* owner) {
          return QFileDialog::getExistingDirectory(owner, QStringLiteral("Choose Folder"),
                                                   QDir::homePath());
      }),
      local_folder(default_output_dir), list_volumes(std::move(volumes_source)) {
    create_controls();
    // The picture signals are connected before FormCreate, because FormCreate makes the first
    // listing and with it the first requests for pictures.
    connect(&local_pictures, &TListPictureMaker::picture_ready, this,
            [this](int row, const QImage& image, unsigned length) {
                show_picture(PSPVideoListBox, local_lengths, PSPImageList, row, image, length);
            });
    connect(&psp_pictures, &TListPictureMaker::picture_ready, this,
            [this](int row, const QImage& image, unsigned length) {
                show_picture(OnPSPListBox, psp_lengths, OnPSPImageList, row, image, length);
            });
    FormCreate();
}

TPSPVideoForm::~TPSPVideoForm() = default;

void TPSPVideoForm::create_controls() {
    setObjectName(QStringLiteral("PSPVideoForm"));
    setWindowTitle(QStringLiteral("PSP Video Transfer"));
    setFixedSize(530, 456);

    OutputDirectoryEdit = new QLineEdit(this);
    OutputDirectoryEdit->setObjectName(QStringLiteral("OutputDirectoryEdit"));
    OutputDirectoryEdit->setGeometry(16, 16, 205, 22);
    // The folder can't be typed, so its text changes through setText alone. Browse does that, and
    // the textChanged signal then lists the new folder.
    OutputDirectoryEdit->setReadOnly(true);
    QAction* browse = OutputDirectoryEdit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                     QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("OutputDirectoryBrowseAction"));
    browse->setToolTip(QStringLiteral("Browse"));
    connect(browse, &QAction::triggered, this, &TPSPVideoForm::OutputDirectoryBrowseClick);

    PSPVideoListBox = make_video_list("PSPVideoListBox", this, 16, 48, 205, 305);
    PSPVideoListBox->setItemDelegate(
        new TPSPVideoItemDelegate([this](QPainter* p, const QStyleOptionViewItem& o,
                                         int i) { PSPVideoListBoxDrawItem(p, o, i); },
                                  PSPVideoListBox));
    PSPVideoRefreshBtn =
        make_button(QStringLiteral("Refresh"), "PSPVideoRefreshBtn", this, 16, 360);
    bsSkinButton3 = make_button(QStringLiteral("Delete"), "bsSkinButton3", this, 96, 360);

    CopyToBtn = make_button(QStringLiteral("->"), "CopyToBtn", this, 232, 68, 65, 25);
    CopyToBtn->setToolTip(QStringLiteral("Copy to PSP"));
    CopyFromBtn = make_button(QStringLiteral("<-"), "CopyFromBtn", this, 232, 108, 65, 25);
    CopyFromBtn->setToolTip(QStringLiteral("Copy From PSP"));

    PSPDriveComboBox = new QComboBox(this);
    PSPDriveComboBox->setObjectName(QStringLiteral("PSPDriveComboBox"));
    PSPDriveComboBox->setGeometry(312, 16, 199, 22);

    OnPSPListBox = make_video_list("OnPSPListBox", this, 312, 48, 199, 305);
    OnPSPListBox->setItemDelegate(
        new TPSPVideoItemDelegate([this](QPainter* p, const QStyleOptionViewItem& o,
                                         int i) { OnPSPListBoxDrawItem(p, o, i); },
                                  OnPSPListBox));
    OnPSPRefreshBtn = make_button(QStringLiteral("Refresh"), "OnPSPRefreshBtn", this, 352, 360);
    bsSkinButton5 = make_button(QStringLiteral("Delete"), "bsSkinButton5", this, 436, 360);

    GenThumCheckBox = new QCheckBox(QStringLiteral("Automatically generate thumbnail."), this);
    GenThumCheckBox->setObjectName(QStringLiteral("GenThumCheckBox"));
    GenThumCheckBox->setChecked(true);

    TextStatusStdLabel = new QLabel(this);
    TextStatusStdLabel->setObjectName(QStringLiteral("TextStatusStdLabel"));
    TextStatusStdLabel->setGeometry(16, 392, 265, 16);
    TextStatusStdLabel->hide();

    CopyGauge = new QProgressBar(this);
    CopyGauge->setObjectName(QStringLiteral("CopyGauge"));
    CopyGauge->setGeometry(17, 413, 264, 20);
    CopyGauge->setTextVisible(false);
    CopyGauge->hide();

    CancelBtn = make_button(QStringLiteral("Cancel"), "CancelBtn", this, 288, 410);
    CancelBtn->hide();
    bsSkinButton1 = make_button(QStringLiteral("Close"), "bsSkinButton1", this, 436, 410);

    DeviceCheckTimer = new QTimer(this);
    DeviceCheckTimer->setObjectName(QStringLiteral("DeviceCheckTimer"));
    DeviceCheckTimer->setInterval(DEVICE_CHECK_INTERVAL_MS);
}

void TPSPVideoForm::FormCreate() {
    // The check box shares its place at y = 392 with TextStatusStdLabel. One of them has to be
    // hidden whenever the other shows, which start_copy_command and end_copy_command see to.
    GenThumCheckBox->setGeometry(18, 392, 494, 18);
    GenThumCheckBox->setText(
        QStringLiteral("Automatically generate thumbnail of PSP video on PSP Player."));
    created = true;

    // The order counts: the volumes have to be known before the combo box can be filled, and a
    // drive has to be selected before fill_psp_list can ask for it. Partial copies go first so
    // that they are not around when the stick is listed.
    volumes = list_volumes();
    remove_partial_copies_on_drives();
    fill_drive_combo();
    select_drive(find_psp_drive());

    OutputDirectoryEdit->setText(local_folder);
    clear_video_list(PSPVideoListBox, local_lengths, PSPImageList);
    list_video_folder(local_folder, PSPVideoListBox, local_lengths, PSPImageList);
    fill_psp_list(selected_drive());

    // The signals are connected after the first filling. Connected earlier, the setText above
    // would list the local folder a second time.
    connect(OutputDirectoryEdit, &QLineEdit::textChanged, this,
            &TPSPVideoForm::OutputDirectoryEditChange);
    connect(PSPVideoRefreshBtn, &QPushButton::clicked, this,
            &TPSPVideoForm::PSPVideoRefreshBtnClick);
    connect(bsSkinButton3, &QPushButton::clicked, this, &TPSPVideoForm::bsSkinButton3Click);
    connect(CopyToBtn, &QPushButton::clicked, this, &TPSPVideoForm::CopyToBtnClick);
    connect(CopyFromBtn, &QPushButton::clicked, this, &TPSPVideoForm::CopyFromBtnClick);
    connect(PSPDriveComboBox, &QComboBox::currentIndexChanged, this,
            &TPSPVideoForm::PSPDriveComboBoxChange);
    connect(OnPSPRefreshBtn, &QPushButton::clicked, this, &TPSPVideoForm::OnPSPRefreshBtnClick);
    connect(bsSkinButton5, &QPushButton::clicked, this, &TPSPVideoForm::bsSkinButton5Click);
    connect(CancelBtn, &QPushButton::clicked, this, &TPSPVideoForm::CancelBtnClick);
    connect(bsSkinButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(DeviceCheckTimer, &QTimer::timeout, this, &TPSPVideoForm::check_volumes);
    DeviceCheckTimer->start();
}

// --- drives --------------------------------------------------------------------------------

std::optional<QString> TPSPVideoForm::find_psp_drive() const {
    // Searches the volumes as last listed instead of asking the system again, so the answer
    // matches the entries that fill_drive_combo makes from the same vector.
    if (const std::optional<_PSP_VOLUME> console = find_psp_volume(volumes))
        return QString::fromStdString(console->mount_point);
    return std::nullopt;
}

// Gives an empty string when no entry is current, and also for the "Choose Folder..." entry, which
// carries no mount point.
QString TPSPVideoForm::selected_drive() const {
    return PSPDriveComboBox->currentData().toString();
}

void TPSPVideoForm::fill_drive_combo() {
    // clear() and the first addItem change the current index. Unblocked, each change would run
    // PSPDriveComboBoxChange on a half-filled box.
    const QSignalBlocker quiet(PSPDriveComboBox);
    PSPDriveComboBox->clear();
    for (const _PSP_VOLUME& volume : volumes)
        PSPDriveComboBox->addItem(volume_caption(volume),
                                  QString::fromStdString(volume.mount_point));
    // A chosen folder that is also the mount point of a listed volume is already in the box and is
    // not added twice.
    for (const QString& folder : chosen_folders)
        if (PSPDriveComboBox->findData(folder) < 0)
            PSPDriveComboBox->addItem(folder, folder);
    // The chooser comes last, so index 0 is a real drive whenever there is more than one entry. It
    // is recognised by its role, not by its text or position.
    PSPDriveComboBox->addItem(QStringLiteral("Choose Folder..."));
    PSPDriveComboBox->setItemData(PSPDriveComboBox->count() - 1, true, CHOOSE_FOLDER_ROLE);
}

// The console when there is one, else the drive shown so far when it is still there (a
// chosen folder stays chosen), else the first drive.
void TPSPVideoForm::select_drive(const std::optional<QString>& mount_point) {
    // With signals blocked, selecting here does not list the drive. Callers have to refill the
    // console list themselves, as device_changed and PSPDriveComboBoxChange do.
    const QSignalBlocker quiet(PSPDriveComboBox);
    int index = mount_point ? PSPDriveComboBox->findData(*mount_point) : -1;
    if (index < 0 && !shown_drive.isEmpty())
        index = PSPDriveComboBox->findData(shown_drive);
    // With no drive at all the box is left at -1 instead of on the chooser. currentIndexChanged
    // fires on a change of index, so a chooser that was already current could not be picked.
    const bool only_the_chooser = PSPDriveComboBox->count() == 1;
    PSPDriveComboBox->setCurrentIndex(index >= 0 ? index : (only_the_chooser ? -1 : 0));
    shown_drive = selected_drive();
}

void TPSPVideoForm::check_volumes() {
    std::vector<_PSP_VOLUME> now = list_volumes();
    // Runs at every tick of the timer. Without this test both lists would be rebuilt each second
    // and the user's selection in them lost.
    if (now == volumes)
        return;
    volumes = std::move(now);
    device_changed();
}

void TPSPVideoForm::device_changed() {
    if (!created)
        return;
    // A stick pulled during a copy keeps the copy's temporary file: gone when it comes back.
    if (!command_running)
        remove_partial_copies_on_drives();
    fill_drive_combo();
    // Both lists may be refilled while a copy runs, since the queued steps hold their own copies
    // of the paths and no row numbers.
    select_drive(find_psp_drive());
    refresh_both_sides();
}

// A stick chosen by the folder it was mounted at, unmounted since: its folder stays, empty,
// and is no place to copy to.
bool TPSPVideoForm::stick_gone(const QString& drive) const {
    // Applies to folders that were mount points when they were chosen. An ordinary folder on a
    // disk is not in chosen_mounts and so does not count as gone, although it is no mount point
    // either.
    return chosen_mounts.contains(drive) && !mount_point_test(drive.toStdString());
}

void TPSPVideoForm::remove_partial_copies_on_drives() {
    for (const _PSP_VOLUME& volume : volumes)
        remove_partial_copies(volume.mount_point);
}

// --- listing -------------------------------------------------------------------------------

void TPSPVideoForm::list_video_folder(const QString& folder, QListWidget* list,
                                      std::vector<unsigned>& lengths, QVector<QImage>& images) {
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    const std::unordered_map<std::string, std::string> thumbnails =
        thumbnail_files_in(folder.toStdString());
    TListPictureMaker& pictures = pictures_of(list);
    // All .mp4 files come first, then all .psp files, each group sorted by name without regard to
    // case. The patterns ignore case too, so "A.MP4" is found.
    for (const QString& pattern : {QStringLiteral("*.mp4"), QStringLiteral("*.psp")}) {
        const QStringList names =
            dir.entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names) {
            const QString path = with_trailing_slash(folder) + name;
            // The key is the name up to its last dot: "trip.part1.mp4" is looked up as
            // "trip.part1". The folder's thumbnails are gathered once before the loop, so no
            // search of the folder is needed for each video.
            const auto thumbnail_file =
                thumbnails.find(QFileInfo(name).completeBaseName().toStdString());
            // count() is read before the item is added, so it is the row the item is about to get.
            // The image, the item and the length must each be appended once per file, or the later
            // rows would show the data of their neighbours.
            pictures.add(list->count(), path.toStdString(),
                         thumbnail_file != thumbnails.end()
                             ? std::optional<std::string>(thumbnail_file->second)
                             : std::nullopt);
            images.push_back(QImage());
            list->addItem(path);
            list->item(list->count() - 1)->setToolTip(path);
            lengths.push_back(0);
        }
    }
}

// Clears a list with its lengths and images; pictures still coming for it are dropped.
void TPSPVideoForm::clear_video_list(QListWidget* list, std::vector<unsigned>& lengths,
                                     QVector<QImage>& images) {
    // Row numbers are used again by the next listing. A late picture for the old row 3 would
    // otherwise appear beside whatever video is in row 3 by then.
    pictures_of(list).clear();
    images.clear();
    list->clear();
    lengths.clear();
}

// Every list other than PSPVideoListBox is taken for the console's, so a third list would need a
// case of its own here.
TListPictureMaker& TPSPVideoForm::pictures_of(const QListWidget* list) {
    return list == PSPVideoListBox ? local_pictures : psp_pictures;
}

void TPSPVideoForm::show_picture(QListWidget* list, std::vector<unsigned>& lengths,
                                 QVector<QImage>& images, int row, const QImage& image,
                                 unsigned length) {
    // A picture may name a row that the lists don't have; it is dropped instead of being written
    // past the end of the vectors.
    if (row < 0 || row >= images.size() || static_cast<size_t>(row) >= lengths.size())
        return;
    images[row] = image;
    lengths[row] = length;
    // Repaints the one row that changed, not the whole list.
    list->update(list->model()->index(row, 0));
}

bool TPSPVideoForm::pictures_done() const {
    return local_pictures.done() && psp_pictures.done();
}

// The list is emptied before the tests, so a missing or unmounted stick leaves an empty list and
// not the files of the drive shown before.
void TPSPVideoForm::fill_psp_list(const QString& mount_point) {
    clear_video_list(OnPSPListBox, psp_lengths, OnPSPImageList);
    if (mount_point.isEmpty() || stick_gone(mount_point))
        return;
    // A chosen folder's stick is not watched coming back: it is cleaned whenever it is listed.
    if (!command_running)
        remove_partial_copies(mount_point.toStdString());
    // The three folders go into one list, and rows count on across them: if the first holds two
    // videos, the next folder's first video is row 2.
    for (const char* folder : {PSP_WRITE_FOLDER, PSP_READ_FOLDER, PSP_VIDEO_FOLDER})
        list_video_folder(with_trailing_slash(mount_point) + QString::fromLatin1(folder),
                          OnPSPListBox, psp_lengths, OnPSPImageList);
}

void TPSPVideoForm::OutputDirectoryEditChange() {
    PSPVideoRefreshBtnClick();
}

void TPSPVideoForm::OutputDirectoryBrowseClick() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QString(), OutputDirectoryEdit->text());
    // A cancelled dialog returns an empty string, and the present folder is kept.
    if (!folder.isEmpty())
        OutputDirectoryEdit->setText(folder);
}

void TPSPVideoForm::PSPVideoRefreshBtnClick() {
    clear_video_list(PSPVideoListBox, local_lengths, PSPImageList);
    list_video_folder(OutputDirectoryEdit->text(), PSPVideoListBox, local_lengths, PSPImageList);
}

void TPSPVideoForm::OnPSPRefreshBtnClick() {
    fill_psp_list(selected_drive());
}

void TPSPVideoForm::PSPDriveComboBoxChange() {
    if (PSPDriveComboBox->currentData(CHOOSE_FOLDER_ROLE).toBool()) {
        if (const QString folder = choose_stick_folder(this); !folder.isEmpty()) {
            if (!chosen_folders.contains(folder))
                chosen_folders << folder;
            // Whether the folder is a mount point is judged anew at each choice. A folder that was
            // a stick's mount point last time and is a plain one now must not stay in
            // chosen_mounts, or stick_gone would refuse it.
            chosen_mounts.removeAll(folder);
            if (mount_point_test(folder.toStdString()))
                chosen_mounts << folder;
            fill_drive_combo();
            // Naming the new folder as the shown drive lets the select_drive call below settle on
            // it, as that call gets no mount point and falls back on shown_drive.
            shown_drive = folder;
        }
        // A cancelled choice goes back to the drive shown before.
        select_drive(std::nullopt);
    }
    shown_drive = selected_drive();
    fill_psp_list(shown_drive);
}

void TPSPVideoForm::refresh_both_sides() {
    PSPVideoRefreshBtnClick();
    OnPSPRefreshBtnClick();
}

// --- drawing -------------------------------------------------------------------------------

void TPSPVideoForm::PSPVideoListBoxDrawItem(QPainter* painter, const QStyleOptionViewItem& option,
                                            int index) {
    draw_video_item(painter, option, index, PSPVideoListBox, local_lengths, PSPImageList);
}

void TPSPVideoForm::OnPSPListBoxDrawItem(QPainter* painter, const QStyleOptionViewItem& option,
                                         int index) {
    draw_video_item(painter, option, index, OnPSPListBox, psp_lengths, OnPSPImageList);
}

void TPSPVideoForm::draw_video_item(QPainter* painter, const QStyleOptionViewItem& option,
                                    int index, const QListWidget* list,
                                    const std::vector<unsigned>& lengths,
                                    const QVector<QImage>& images) {
    // The index comes from the view while the data lies in separate vectors, so it is checked
    // against both the list and the lengths before use.
    if (index < 0 || index >= list->count() || static_cast<size_t>(index) >= lengths.size())
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const QRect rect = option.rect;
    painter->save();
    painter->fillRect(rect, selected ? option.palette.highlight() : option.palette.base());
    // A row whose picture has not come yet shows its name alone.
    const bool pending = index >= images.size() || images[index].isNull();
    if (!pending)
        painter->drawImage(rect.left() + 2, rect.top() + 2, images[index]);
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                             : option.palette.color(QPalette::Text));
    // The first 70 pixels of the row are kept for the picture. In a row from 0 to 180 the text
    // starts at 70 and is 108 wide, and a longer name is shortened in the middle so that its start
    // and extension stay readable.
    const int text_left = rect.left() + 70;
    const int text_width = rect.right() - text_left - 2;
    const QString name = option.fontMetrics.elidedText(file_name_part(list->item(index)->text()),
                                                       Qt::ElideMiddle, text_width);
    painter->drawText(QRect(text_left, rect.top() + 2, text_width, 18),
                      Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!pending)
        painter->drawText(QRect(text_left, rect.top() + 20, text_width, 18),
                          Qt::AlignLeft | Qt::AlignVCenter, video_length_text(lengths[index]));
    painter->restore();
}

// --- deleting ------------------------------------------------------------------------------

void TPSPVideoForm::delete_selected(QListWidget* list) {
    bool asked = false;
    for (int row = 0; row < list->count(); ++row) {
        if (!list->item(row)->isSelected())
            continue;
        // The question comes once, at the first selected row, and the answer holds for the whole
        // selection. Cancel leaves the loop before anything is removed, and with nothing selected
        // no question appears.
        if (!asked) {
            QMessageBox query(QMessageBox::Question, QStringLiteral("Query"),
                              QStringLiteral("Do you realy want to delete video file?"),
                              QMessageBox::Ok | QMessageBox::Cancel, this);
            if (query.exec() != QMessageBox::Ok)
                break;
            asked = true;
        }
        const QString path = list->item(row)->text();
        // The thumbnail goes with its video: left behind, it would show beside the next
        // video copied under that name.
        if (remove_file(path))
            if (const std::optional<std::string> thumbnail =
                    find_thumbnail_file(path.toStdString()))
                remove_file(QString::fromStdString(*thumbnail));
    }
    refresh_both_sides();
}

bool TPSPVideoForm::remove_file(const QString& path) {
    // Windows refuses to remove a read-only file, so write permission is added first. Whether that
    // worked is not tested; the result of the removal tells, and delete_selected keeps the
    // thumbnail when the video could not be removed.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    return QFile::remove(path);
}

void TPSPVideoForm::bsSkinButton3Click() {
    delete_selected(PSPVideoListBox);
}

void TPSPVideoForm::bsSkinButton5Click() {
    delete_selected(OnPSPListBox);
}

// --- copying -------------------------------------------------------------------------------

void TPSPVideoForm::CopyToBtnClick() {
    if (command_running)
        return;
    // A cancel request stays set after the command it ended. It has to be cleared before a new
    // command, or start_file_copy would refuse every file.
    cancel_copy = false;
    const QString drive = selected_drive();
    if (stick_gone(drive) || !make_psp_folders(drive.toStdString())) {
        QMessageBox::critical(this, QStringLiteral("ERROR"),
                              QStringLiteral("Can't move file to PSP!"));
        return;
    }
    // The folders have been made by now, so the free space is asked for the very folder the videos
    // will go to. The check covers the whole selection before the first file is written; an empty
    // shortage text means that it fits.
    const std::string folder = (with_trailing_slash(drive) + PSP_WRITE_FOLDER).toStdString();
    const _STICK_SPACE room = stick_space(folder);
    if (const std::string shortage =
            stick_space_shortage(selected_bytes(PSPVideoListBox, room.unit), room.available);
        !shortage.empty()) {
        QMessageBox::critical(this, QStringLiteral("ERROR"), QString::fromStdString(shortage));
        return;
    }
    // Read once at the click, as the steps run later. The box governs making new thumbnails; one
    // that already lies beside the source is copied either way.
    const bool make_thumbnails = GenThumCheckBox->isChecked();
    for (int row = 0; row < PSPVideoListBox->count(); ++row) {
        if (!PSPVideoListBox->item(row)->isSelected())
            continue;
        const QString source = PSPVideoListBox->item(row)->text();
        // Each video adds two steps, so two selected videos give four: video, thumbnail, video,
        // thumbnail. The free name is looked up when the step runs, after the earlier videos have
        // been written; looked up here, it would come out the same for all of them. current_target
        // hands the name on to the thumbnail step.
        copy_steps.push_back([this, source, folder] {
            current_target = QString::fromStdString(next_psp_file_name(folder));
            show_copy_status(source);
            start_file_copy(source, current_target);
        });
        // The thumbnail follows a video that arrived whole, never one that did not.
        copy_steps.push_back([this, source, make_thumbnails] {
            if (!last_copy_complete)
                return;
            const std::string target = current_target.toStdString();
            if (const std::optional<std::string> thumbnail =
                    find_thumbnail_file(source.toStdString()))
                start_file_copy(QString::fromStdString(*thumbnail),
                                QString::fromStdString(thumbnail_file_name(target)));
            else if (make_thumbnails && !cancel_copy)
                make_thumbnail(target, std::nullopt, PSP_THUMBNAIL_WIDTH, nullptr,
                               PSP_THUMBNAIL_HEIGHT);
        });
    }
    start_copy_command(QStringLiteral("Can't move file to PSP!"));
}

void TPSPVideoForm::CopyFromBtnClick() {
    if (command_running)
        return;
    cancel_copy = false;
    // With no local folder the targets would land in the file system's root.
    if (OutputDirectoryEdit->text().isEmpty()) {
        refresh_both_sides();
        // Emitted although nothing was copied, so that whoever waits for the signal is not left
        // waiting.
        emit copy_finished();
        return;
    }
    const QString folder = with_trailing_slash(OutputDirectoryEdit->text());
    for (int row = 0; row < OnPSPListBox->count(); ++row) {
        if (!OnPSPListBox->item(row)->isSelected())
            continue;
        const QString source = OnPSPListBox->item(row)->text();
        // The video keeps its own name on the way back, unlike the other direction, where
        // next_psp_file_name picks one. The target is therefore known before the step runs.
        const QString target = folder + file_name_part(source);
        copy_steps.push_back([this, source, target] {
            show_copy_status(source);
            start_file_copy(source, target);
        });
        copy_steps.push_back([this, source, target] {
            if (!last_copy_complete)
                return;
            if (const std::optional<std::string> thumbnail =
                    find_thumbnail_file(source.toStdString()))
                start_file_copy(QString::fromStdString(*thumbnail),
                                QString::fromStdString(thumbnail_file_name(target.toStdString())));
        });
    }
    start_copy_command(QStringLiteral("Can't copy file from PSP!"));
}

// Sets the request and nothing more. The running copy ends at its next turn, and the steps still
// queued then run without starting a copy, so the queue empties and end_copy_command is reached in
// the usual way.
void TPSPVideoForm::CancelBtnClick() {
    cancel_copy = true;
}

bool TPSPVideoForm::copy_progress(int64_t total_bytes, int64_t bytes_done) {
    // The gauge counts in int; large files are shown in KiB (or larger) steps.
    int64_t unit = 1;
    // For 5 GiB, 5368709120 is over INT_MAX, so unit becomes 1024 and the gauge runs to 5242880.
    // At half the file it stands at 2621440.
    while (total_bytes / unit > INT_MAX)
        unit *= 1024;
    // The maximum is at least 1 because QProgressBar takes a range of 0 to 0 as a busy indicator,
    // which an empty file would otherwise cause.
    CopyGauge->setRange(0, static_cast<int>(std::max<int64_t>(total_bytes / unit, 1)));
    CopyGauge->setValue(static_cast<int>(bytes_done / unit));
    return !cancel_copy;
}

void TPSPVideoForm::start_copy_command(const QString& failure_text) {
    failed_copies.clear();
    copy_failure_text = failure_text;
    // With nothing selected no command begins: the lists are refreshed and the signal is sent at
    // once.
    if (copy_steps.empty()) {
        refresh_both_sides();
        emit copy_finished();
        return;
    }
    command_running = true;
    set_commands_enabled(false);
    GenThumCheckBox->hide();
    TextStatusStdLabel->show();
    CopyGauge->setValue(0);
    CopyGauge->show();
    CancelBtn->show();
    // The first turn waits for the event loop, so the button handler returns and the changed
    // controls can be painted before any copying.
    QTimer::singleShot(0, this, &TPSPVideoForm::copy_turn);
}

// Does one small piece of work and then asks for the next turn. A running copy comes first, so a
// step waits until the file before it is finished; when there is neither a copy nor a step left,
// the command ends.
void TPSPVideoForm::copy_turn() {
    // Closing the window ended the command (from within a step, through the progress shown):
    // the turn it had already asked for has nothing left to do.
    if (!command_running)
        return;
    if (running_copy) {
        advance_running_copy();
    } else if (!copy_steps.empty()) {
        // The step is moved out and removed from the queue before it is called, since done() may
        // clear copy_steps while the step is still running.
        const std::function<void()> step = std::move(copy_steps.front());
        copy_steps.pop_front();
        step();
    } else {
        end_copy_command(true);
        return;
    }
    QTimer::singleShot(0, this, &TPSPVideoForm::copy_turn);
}

void TPSPVideoForm::advance_running_copy() {
    if (cancel_copy) {
        running_copy.reset(); // removes the partial file
        return;
    }
    // The sizes and the failure text belong to the copy object, so they are read before it is
    // reset. It is reset when the file is complete or failed, or when a cancel came in; otherwise
    // it stays for the next turn.
    const TChunkedFileCopy::Step step = running_copy->copy_next_chunk();
    const bool go_on = copy_progress(running_copy->total_bytes(), running_copy->bytes_done());
    if (step == TChunkedFileCopy::Step::failed)
        note_failed_copy(running_source, *running_copy);
    last_copy_complete = step == TChunkedFileCopy::Step::complete;
    if (step != TChunkedFileCopy::Step::more || !go_on)
        running_copy.reset();
}

// The file's name with the system's reason, for the list shown when the command ends.
void TPSPVideoForm::note_failed_copy(const QString& source, const TChunkedFileCopy& copy) {
    failed_copies << file_name_part(source) + QStringLiteral(": ") +
                         QString::fromLocal8Bit(copy.failure().c_str());
}

void TPSPVideoForm::start_file_copy(const QString& source, const QString& target) {
    // Cleared before the cancel test. A video that is refused, or that can't be opened, then
    // counts as not arrived, and its thumbnail step returns at once.
    last_copy_complete = false;
    if (cancel_copy)
        return;
    running_copy = std::make_unique<TChunkedFileCopy>();
    running_source = source;
    if (!running_copy->start(source.toStdString(), target.toStdString())) {
        note_failed_copy(source, *running_copy);
        running_copy.reset();
        return;
    }
    // Sets the gauge to the new file's size and back to zero; it would otherwise show the end of
    // the file before until the first chunk is done.
    copy_progress(running_copy->total_bytes(), 0);
}

// What the list's selected videos and their thumbnails take on a file system whose
// allocation unit is `unit`: a FAT stick gives each file whole clusters.
std::uintmax_t TPSPVideoForm::selected_bytes(const QListWidget* list, std::uintmax_t unit) const {
    std::uintmax_t bytes = 0;
    for (int row = 0; row < list->count(); ++row) {
        if (!list->item(row)->isSelected())
            continue;
        const std::string source = list->item(row)->text().toStdString();
        std::error_code error;
        // The overload with an error code does not throw. On failure it returns the largest
        // possible value, so the result may be added only after the error has been tested; a file
        // whose size can't be read counts as nothing.
        const std::uintmax_t size = fs::file_size(source, error);
        if (!error)
            bytes += space_taken(size, unit);
        if (const std::optional<std::string> thumbnail = find_thumbnail_file(source)) {
            const std::uintmax_t thumbnail_size = fs::file_size(*thumbnail, error);
            if (!error)
                bytes += space_taken(thumbnail_size, unit);
        }
    }
    return bytes;
}

void TPSPVideoForm::show_copy_status(const QString& source) {
    TextStatusStdLabel->setText(QStringLiteral("Copy ") + file_name_part(source));
}

// Every way of closing the dialog passes here. The queue is cleared and the copy object destroyed
// before end_copy_command, so no step or copy outlives the command. Pictures still in the making
// are dropped too.
void TPSPVideoForm::done(int result) {
    if (command_running) {
        cancel_copy = true;
        copy_steps.clear();
        running_copy.reset();
        end_copy_command(false); // the lists are going away
    }
    local_pictures.clear();
    psp_pictures.clear();
    QDialog::done(result);
}

void TPSPVideoForm::end_copy_command(bool refresh) {
    TextStatusStdLabel->hide();
    CopyGauge->hide();
    CancelBtn->hide();
    GenThumCheckBox->show();
    // Must come before the refresh: fill_psp_list removes leftover partial files only while no
    // command is running.
    command_running = false;
    set_commands_enabled(true);
    // Without refresh, as when the dialog closes, neither the lists nor the failure box are shown.
    // Otherwise the box comes after the lists are up to date, and copy_finished is sent once it
    // has been dismissed.
    if (refresh)
        refresh_both_sides();
    // A full or read-only stick must not look like a finished copy.
    if (refresh && !failed_copies.isEmpty())
        QMessageBox::critical(this, QStringLiteral("ERROR"),
                              copy_failure_text + QStringLiteral("\n\n") +
                                  failed_copies.join(QLatin1Char('\n')));
    failed_copies.clear();
    emit copy_finished();
}

// A second command while one runs would pick the same free console name and clear the
// running one's cancel request; deleting could remove a file being copied.
void TPSPVideoForm::set_commands_enabled(bool enabled) {
    // The refresh buttons, Browse and the drive box stay usable during a copy, as they change the
    // lists but not the paths held by the queued steps.
    for (QPushButton* button : {CopyToBtn, CopyFromBtn, bsSkinButton3, bsSkinButton5})
        button->setEnabled(enabled);
}

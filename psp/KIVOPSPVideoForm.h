#pragma once

// The transfer window: the videos of a local folder on the left, those on the console's
// memory stick on the right, each with its thumbnail and length, and the commands that
// copy them across, refresh and delete them. It follows the console as it is plugged in
// and removed.

#include "psp_console_layout.h"
#include "psp_file_copy.h"
#include "psp_list_pictures.h"
#include "psp_volumes.h"

#include <QDialog>
#include <QImage>
#include <QVector>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QProgressBar;
class QPushButton;
class QStyleOptionViewItem;
class QTimer;

class TPSPVideoForm : public QDialog {
    Q_OBJECT
public:
    // The drives come from the system's mounted removable and USB volumes.
    TPSPVideoForm(QWidget* parent, const QString& default_output_dir);
    // The drives come from `volumes`, asked again about once a second.
    TPSPVideoForm(QWidget* parent, const QString& default_output_dir, volume_lister volumes);
    ~TPSPVideoForm() override;

    // Appends the folder's "*.mp4" and then "*.psp" videos. Their thumbnails and lengths
    // follow from worker threads; until its picture comes a row's image is null and its
    // length 0.
    void list_video_folder(const QString& folder, QListWidget* list, std::vector<unsigned>& lengths,
                           QVector<QImage>& images);
    // Lists the console's two video folders under the mount point, replacing the right side.
    void fill_psp_list(const QString& mount_point);
    // The mount point of the first console among the drives.
    std::optional<QString> find_psp_drive() const;
    // The mount point selected in PSPDriveComboBox, empty when there is no drive.
    QString selected_drive() const;
    // Asks for the folder where a stick is mounted that the detection does not see (MTP or
    // FUSE mounts, card readers that do not say they are removable); empty when cancelled.
    // A folder dialog; tests give their own answer.
    std::function<QString(QWidget* owner)> choose_stick_folder;
    // The room left on the stick that holds a folder; the system's answer, tests give their
    // own.
    std::function<_STICK_SPACE(const std::string& folder)> stick_space = stick_space_of;
    // Whether a file system is mounted at a folder; the system's answer, tests give their own.
    std::function<bool(const std::string& folder)> mount_point_test = is_mount_point;
    // Every row of both lists has its picture and length.
    bool pictures_done() const;
    // Shows a copy's progress; false when the copy is to stop.
    bool copy_progress(int64_t total_bytes, int64_t bytes_done);
    bool copy_running() const { return command_running; }

    // Closing the window stops a running copy command, leaving no partial file.
    void done(int result) override;

    QLineEdit* OutputDirectoryEdit = nullptr;
    QListWidget* PSPVideoListBox = nullptr;
    QVector<QImage> PSPImageList;
    QPushButton* PSPVideoRefreshBtn = nullptr;
    QPushButton* bsSkinButton3 = nullptr; // Delete on the left
    QPushButton* CopyToBtn = nullptr;
    QPushButton* CopyFromBtn = nullptr;
    QComboBox* PSPDriveComboBox = nullptr;
    QListWidget* OnPSPListBox = nullptr;
    QVector<QImage> OnPSPImageList;
    QPushButton* OnPSPRefreshBtn = nullptr;
    QPushButton* bsSkinButton5 = nullptr; // Delete on the right
    QCheckBox* GenThumCheckBox = nullptr;
    QLabel* TextStatusStdLabel = nullptr;
    QProgressBar* CopyGauge = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* bsSkinButton1 = nullptr; // Close
    QTimer* DeviceCheckTimer = nullptr;

    std::vector<unsigned> local_lengths;
    std::vector<unsigned> psp_lengths;
    bool cancel_copy = false;
    bool created = false;

signals:
    // A copy command has run to its end (after the refresh of both sides).
    void copy_finished();

public slots:
    void OutputDirectoryEditChange();
    void OutputDirectoryBrowseClick();
    void PSPVideoRefreshBtnClick();
    void OnPSPRefreshBtnClick();
    void PSPDriveComboBoxChange();
    void bsSkinButton3Click();
    void bsSkinButton5Click();
    void CopyToBtnClick();
    void CopyFromBtnClick();
    void CancelBtnClick();

private:
    void create_controls();
    void FormCreate();
    void check_volumes();
    void device_changed();
    void fill_drive_combo();
    void select_drive(const std::optional<QString>& mount_point);
    void refresh_both_sides();
    void clear_video_list(QListWidget* list, std::vector<unsigned>& lengths,
                          QVector<QImage>& images);
    TListPictureMaker& pictures_of(const QListWidget* list);
    void show_picture(QListWidget* list, std::vector<unsigned>& lengths, QVector<QImage>& images,
                      int row, const QImage& image, unsigned length);
    void delete_selected(QListWidget* list);
    static bool remove_file(const QString& path);
    void remove_partial_copies_on_drives();
    bool stick_gone(const QString& drive) const;
    std::uintmax_t selected_bytes(const QListWidget* list, std::uintmax_t unit) const;

    void PSPVideoListBoxDrawItem(QPainter* painter, const QStyleOptionViewItem& option, int index);
    void OnPSPListBoxDrawItem(QPainter* painter, const QStyleOptionViewItem& option, int index);
    void draw_video_item(QPainter* painter, const QStyleOptionViewItem& option, int index,
                         const QListWidget* list, const std::vector<unsigned>& lengths,
                         const QVector<QImage>& images);

    // A copy command is a list of steps run one per turn of the event loop; a running file
    // copy advances one chunk per turn, so the window stays responsive and Cancel is seen.
    void start_copy_command(const QString& failure_text);
    void copy_turn();
    void advance_running_copy();
    void start_file_copy(const QString& source, const QString& target);
    void note_failed_copy(const QString& source, const TChunkedFileCopy& copy);
    void show_copy_status(const QString& source);
    void end_copy_command(bool refresh);
    void set_commands_enabled(bool enabled);

    QString local_folder;
    volume_lister list_volumes;
    std::vector<_PSP_VOLUME> volumes;
    QStringList chosen_folders; // through "Choose Folder...", listed after the drives
    QStringList chosen_mounts;  // those of them that were mount points when chosen
    QString shown_drive;        // the drive the right side lists
    std::deque<std::function<void()>> copy_steps;
    std::unique_ptr<TChunkedFileCopy> running_copy;
    QString current_target;
    QString running_source;
    // Files of the running command that could not be copied (not those cancelled), and the
    // text that heads their list when the command ends.
    QStringList failed_copies;
    QString copy_failure_text;
    bool command_running = false;
    bool last_copy_complete = false; // the last file copy started has arrived whole
    // Destroyed before the lists they fill (the window's children), waiting for their workers.
    TListPictureMaker local_pictures;
    TListPictureMaker psp_pictures;
};

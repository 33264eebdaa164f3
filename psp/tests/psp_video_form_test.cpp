// The transfer window driven through its controls, over fake consoles (folder trees laid
// out like a memory stick) and fake lists of drives.

#include "KIVOPSPVideoForm.h"
#include "event_loop.h"
#include "file_contents.h"
#include "media_fixtures.h"
#include "psp_file_copy.h"
#include "psp_list_pictures.h"
#include "psp_thumbnails.h"
#include "psp_video_item_delegate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kivo::test::file_bytes;
using kivo::test::fixture;
using kivo::test::write_file;

namespace {

std::string colour_clip(const std::string& colour) {
    return fixture("psp_" + colour + ".mp4");
}

// Two pictures 3598 s apart, each shown for a second: a length of 59:59.
std::string hour_long_clip() {
    return fixture("psp_59_59.mp4");
}

// A thumbnail that is plainly not the red clip's own first frame.
std::string blue_thumbnail() {
    const std::string path = kivo::test::fixture_dir() + "/psp_blue.thm";
    // The picture is made once and kept among the fixtures. Tests compare copied thumbnails with
    // it byte by byte, so a run cannot go on without it.
    if (!fs::exists(path) && !make_thumbnail(colour_clip("blue"), path, PSP_THUMBNAIL_WIDTH,
                                             nullptr, PSP_THUMBNAIL_HEIGHT))
        qFatal("could not make the blue thumbnail");
    return path;
}

void copy_to(const std::string& file, const fs::path& target) {
    fs::copy_file(file, target, fs::copy_options::overwrite_existing);
}

// The console's first video, red, with the blue thumbnail as its own.
void put_video_with_thumbnail(const fs::path& console) {
    copy_to(colour_clip("red"), console / "MP_ROOT/100MNV01/M4V00001.MP4");
    copy_to(blue_thumbnail(), console / "MP_ROOT/100MNV01/M4V00001.thm");
}

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The rows hold full paths; cutting them to the names keeps the expected values free of the
// temporary folder.
QStringList file_names(const QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << file_name_part(list->item(i)->text());
    return names;
}

QStringList folder_contents(const fs::path& folder) {
    QStringList names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names << QString::fromStdString(entry.path().filename().string());
    // Directory order is not defined, so the names are sorted before they are compared. The sort
    // regards case: "M4V00001.MP4" comes before "M4V00001.thm".
    names.sort();
    return names;
}

// Clears the selection first, so that rows chosen by an earlier step do not join the new ones.
void select_rows(QListWidget* list, std::initializer_list<int> rows) {
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
}

QRgb centre_pixel(const QImage& image) {
    return image.pixel(image.width() / 2, image.height() / 2);
}

bool is_blue(QRgb pixel) {
    return qBlue(pixel) > 200 && qRed(pixel) < 60;
}
bool is_red(QRgb pixel) {
    return qRed(pixel) > 200 && qBlue(pixel) < 60;
}

// A temporary folder with a local video folder and any number of sticks in it.
struct Sandbox {
    // local is built from root, and members are initialised in the order of their declaration, so
    // root has to stay first.
    fs::path root = kivo::test::make_temp_dir("psp-form");
    fs::path local = root / "local";

    Sandbox() { fs::create_directory(local); }
    ~Sandbox() {
        std::error_code ignored;
        // The variant with an error code does not throw on a failed removal, which matters in a
        // destructor.
        fs::remove_all(root, ignored);
    }

    // A stick laid out like the console's, with or without its second video folder.
    fs::path console(const std::string& name, bool with_read_folder = true) {
        const fs::path mount = root / name;
        fs::create_directories(mount / "MP_ROOT" / "100MNV01");
        if (with_read_folder)
            fs::create_directories(mount / "MP_ROOT" / "101MNV01");
        return mount;
    }
    // A bare folder without the console's folders, for other drives and for sticks whose folders
    // the copy has to make.
    fs::path stick(const std::string& name) {
        fs::create_directories(root / name);
        return root / name;
    }
};

// A list of drives the test can change while the window is open.
struct FakeVolumes {
    // Shared with the functions that lister() hands out. The list therefore outlives a temporary
    // FakeVolumes, and a drive added or removed later shows the next time the window asks.
    std::shared_ptr<std::vector<_PSP_VOLUME>> volumes =
        std::make_shared<std::vector<_PSP_VOLUME>>();

    FakeVolumes() = default;
    // The list of one console.
    explicit FakeVolumes(const fs::path& console) { add(console, "SONY", "PSP"); }

    void add(const fs::path& mount, const std::string& vendor, const std::string& product) {
        // The order is that of the members of _PSP_VOLUME; the folder's name serves as the label.
        volumes->push_back({mount.string(), mount.filename().string(), vendor, product});
    }
    volume_lister lister() const {
        // Captures the pointer, not the FakeVolumes, and returns a copy of the list as it is at
        // the time of the call.
        return [list = volumes] { return *list; };
    }
};

// Answers every message box the window opens, keeping "caption|text" of each.
class MessageBoxAnswerer : public QObject {
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer) : answer(answer) {
        // A message box runs an event loop of its own while the code that opened it waits. The
        // timer fires inside that loop, so a click() in a test that leads to a box can return.
        connect(&timer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen << box->windowTitle() + "|" + box->text();
                // The answer must be a button that the box really has, as button() gives null for
                // any other. The text is noted before the click because the click ends the box.
                box->button(this->answer)->click();
            }
        });
        timer.start(10);
    }
    QStringList seen;

private:
    QMessageBox::StandardButton answer;
    QTimer timer;
};

// Pictures and lengths come from worker threads after the rows.
void wait_for_pictures(const TPSPVideoForm& form) {
    // The time is an upper limit; the wait ends as soon as the pictures are done. A timeout marks
    // the test as failed but returns only from this helper.
    QTRY_VERIFY_WITH_TIMEOUT(form.pictures_done(), 60000);
}

int pictures_missing(const QVector<QImage>& images) {
    // A null image marks a row whose picture has not come yet.
    return static_cast<int>(
        std::count_if(images.begin(), images.end(), [](const QImage& i) { return i.isNull(); }));
}

// Turns the event loop until a picture has come, no longer: the others are still being made.
void wait_for_first_picture(const QVector<QImage>& images) {
    const QDeadlineTimer guard(60000); // a guard, not a measure
    // The list must not be empty: with 0 missing of 0 the loop would run until the guard expires.
    // Each turn waits 100 ms at most, so the guard is looked at regularly.
    while (pictures_missing(images) == images.size() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    QVERIFY(pictures_missing(images) < images.size());
}

// Many videos quickly: hard links of one clip, named "clip000.mp4" on.
void link_videos(const fs::path& folder, const std::string& clip, int count) {
    // Not named like the videos that follow, so it cannot clash with one of them. The links are
    // made from it and it is removed at the end, while the data stay reachable through the links.
    const fs::path original = folder / ".original.mp4";
    copy_to(clip, original);
    // Three digits keep the order of the names the same as the order of the numbers, so
    // clip010.mp4 is row 10.
    for (int i = 0; i < count; ++i)
        fs::create_hard_link(original, folder / QString::asprintf("clip%03d.mp4", i).toStdString());
    fs::remove(original);
}

void run_command(TPSPVideoForm& form, QPushButton* button) {
    // The spy is in place before the click, since a short command can end within it. The count is
    // then 1 already, and wait() alone would wait for a second signal that never comes.
    QSignalSpy finished(&form, &TPSPVideoForm::copy_finished);
    button->click();
    QVERIFY(finished.count() == 1 || finished.wait(60000));
    QVERIFY(!form.copy_running());
}

// Counts how often a folder itself is opened (read as a folder) while it is watched.
class FolderOpenings {
public:
    explicit FolderOpenings(const fs::path& folder)
        : watcher(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // The watch also reports files opened in the folder; count() sorts those out.
        if (watcher < 0 || inotify_add_watch(watcher, folder.c_str(), IN_OPEN) < 0)
            qFatal("inotify cannot watch %s", folder.c_str());
    }
    ~FolderOpenings() { close(watcher); }

    int count() {
        // Events are read in place from the buffer, so it needs the alignment of their structure.
        alignas(inotify_event) char buffer[4096];
        // The descriptor does not block: once all waiting events are read, read() fails and the
        // loop ends.
        for (ssize_t length; (length = read(watcher, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // An event for the watched folder itself carries no name, so its len is 0; one for
                // something inside the folder has the entry's name.
                if ((event->mask & IN_ISDIR) && event->len == 0)
                    ++openings;
                // The name follows the fixed part of the event, and len counts its bytes with the
                // padding.
                at += sizeof(inotify_event) + event->len;
            }
        // The total since the watch began, as earlier calls have already added theirs.
        return openings;
    }

private:
    int watcher;
    int openings = 0;
};

} // namespace

// Each test that opens a window gives it a fake list of drives and the folders of a Sandbox, so
// the machine's own drives never matter. The Sandbox is declared before the window, which is
// therefore destroyed first, while its folders still exist.
class TPSPVideoFormTest : public QObject {
    Q_OBJECT
private slots:
    void has_the_controls_of_the_window();
    void detection_picks_the_first_console();
    void without_a_console_the_first_drive_is_shown();
    void console_without_its_second_folder_lists_the_first();
    void lists_mp4_then_psp_of_both_folders_in_any_case();
    void thumbnail_file_replaces_the_grabbed_frame_but_not_the_length();
    void lengths_and_unreadable_videos();
    void a_folder_of_many_videos_is_read_once_for_their_thumbnails();
    void rows_come_at_once_and_their_pictures_follow();
    void pictures_of_an_earlier_listing_never_land_data();
    void pictures_of_an_earlier_listing_never_land();
    void closing_while_pictures_are_made_data();
    void closing_while_pictures_are_made();
    void length_texts_data();
    void length_texts();
    void copy_to_console_takes_the_first_free_name();
    void thumbnail_travels_with_the_copy_data();
    void thumbnail_travels_with_the_copy();
    void console_folders_that_cannot_be_made_stop_the_copy();
    void copying_back_keeps_names_and_overwrites();
    void failed_copies_are_reported_data();
    void failed_copies_are_reported();
    void failed_video_copy_takes_no_thumbnail_data();
    void failed_video_copy_takes_no_thumbnail();
    void copy_is_refused_when_the_stick_lacks_room();
    void files_take_whole_clusters_of_the_stick();
    void partial_copies_are_removed_when_the_stick_comes_back_data();
    void partial_copies_are_removed_when_the_stick_comes_back();
    void cancel_stops_this_copy_and_the_later_ones();
    void closing_the_window_stops_the_copy();
    void deleting_several_files_asks_once();
    void cancelled_delete_keeps_every_file();
    void plugging_in_and_removing_the_console_follows_it();
    void a_stick_the_detection_misses_is_chosen_as_a_folder();
    void a_chosen_stick_unmounted_since_takes_no_copies();
};

void TPSPVideoFormTest::has_the_controls_of_the_window() {
    Sandbox sandbox;
    TPSPVideoForm form(nullptr, q(sandbox.local), FakeVolumes().lister());
    QCOMPARE(form.windowTitle(), QString("PSP Video Transfer"));
    QCOMPARE(form.OutputDirectoryEdit->text(), q(sandbox.local));
    QVERIFY(form.OutputDirectoryEdit->isReadOnly());
    QCOMPARE(form.CopyToBtn->text(), QString("->"));
    QCOMPARE(form.CopyToBtn->toolTip(), QString("Copy to PSP"));
    QCOMPARE(form.CopyFromBtn->text(), QString("<-"));
    QCOMPARE(form.CopyFromBtn->toolTip(), QString("Copy From PSP"));
    QCOMPARE(form.PSPVideoRefreshBtn->text(), QString("Refresh"));
    QCOMPARE(form.OnPSPRefreshBtn->text(), QString("Refresh"));
    QCOMPARE(form.bsSkinButton3->text(), QString("Delete"));
    QCOMPARE(form.bsSkinButton5->text(), QString("Delete"));
    QCOMPARE(form.bsSkinButton1->text(), QString("Close"));
    QCOMPARE(form.CancelBtn->text(), QString("Cancel"));
    QCOMPARE(form.GenThumCheckBox->text(),
             QString("Automatically generate thumbnail of PSP video on PSP Player."));
    QVERIFY(form.GenThumCheckBox->isChecked());
    // isHidden tells the state of the control itself, whereas isVisible also depends on the window
    // around it being shown.
    QVERIFY(form.TextStatusStdLabel->isHidden());
    QVERIFY(form.CopyGauge->isHidden());
    QVERIFY(!form.CopyGauge->isTextVisible());
    QVERIFY(form.CancelBtn->isHidden());
    QCOMPARE(form.PSPVideoListBox->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(form.OnPSPListBox->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(form.created);

    QSignalSpy accepted(&form, &QDialog::accepted);
    // The Close button ends the dialog as accepted, not as rejected.
    form.bsSkinButton1->click();
    QCOMPARE(accepted.count(), 1);
}

void TPSPVideoFormTest::detection_picks_the_first_console() {
    Sandbox sandbox;
    const fs::path first = sandbox.console("first");
    const fs::path second = sandbox.console("second");
    copy_to(colour_clip("red"), first / "MP_ROOT/100MNV01/M4V00001.MP4");
    FakeVolumes drives;
    // Two drives that must be passed over come first: one matches in nothing, the other in the
    // vendor alone. The first console then answers in lower case.
    drives.add(sandbox.stick("camera"), "Generic", "Flash Disk");
    drives.add(sandbox.stick("reader"), "SONY", "Card Reader");
    drives.add(first, "sony", "psp");
    drives.add(second, "SONY", "PSP");

    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    QCOMPARE(form.PSPDriveComboBox->count(), 4 + 1); // and "Choose Folder..."
    QCOMPARE(form.selected_drive(), q(first));
    // An empty string stands for "no console" here, so that the comparison fails with a readable
    // value.
    QCOMPARE(form.find_psp_drive().value_or(QString()), q(first));
    QCOMPARE(file_names(form.OnPSPListBox), QStringList{"M4V00001.MP4"});
    QVERIFY(form.PSPDriveComboBox->currentText().contains("first"));

    // Choosing another drive lists that one.
    form.PSPDriveComboBox->setCurrentIndex(3);
    // Index 3 is the second console, whose video folders are empty, so nothing of the first one's
    // list may remain.
    QCOMPARE(form.OnPSPListBox->count(), 0);
}

void TPSPVideoFormTest::without_a_console_the_first_drive_is_shown() {
    Sandbox sandbox;
    FakeVolumes drives;
    const fs::path stick = sandbox.console("stick");
    copy_to(colour_clip("red"), stick / "MP_ROOT/100MNV01/M4V00001.MP4");
    drives.add(stick, "Generic", "Flash Disk");
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    // The stick has the console's folders and a video, yet it is not the console: the identity
    // decides, not the contents.
    QVERIFY(!form.find_psp_drive());
    QCOMPARE(form.selected_drive(), q(stick));
    QCOMPARE(form.OnPSPListBox->count(), 1);

    TPSPVideoForm without_drives(nullptr, q(sandbox.local), FakeVolumes().lister());
    QCOMPARE(without_drives.PSPDriveComboBox->count(), 1); // "Choose Folder..." alone
    // The entry "Choose Folder..." is the current one here but is no drive, so the selected drive
    // is empty.
    QCOMPARE(without_drives.selected_drive(), QString());
    QCOMPARE(without_drives.OnPSPListBox->count(), 0);
}

void TPSPVideoFormTest::console_without_its_second_folder_lists_the_first() {
    Sandbox sandbox;
    // Leaves out 101MNV01, which must not keep the videos of 100MNV01 from being listed.
    const fs::path console = sandbox.console("psp", false);
    copy_to(colour_clip("red"), console / "MP_ROOT/100MNV01/M4V00001.MP4");
    copy_to(colour_clip("red"), console / "MP_ROOT/100MNV01/M4V00002.MP4");
    FakeVolumes drives(console);
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    QCOMPARE(file_names(form.OnPSPListBox), (QStringList{"M4V00001.MP4", "M4V00002.MP4"}));
    // Lengths and pictures have a place for each row as soon as the rows are there, even before
    // their values come.
    QCOMPARE(form.psp_lengths.size(), size_t(2));
    QCOMPARE(form.OnPSPImageList.size(), 2);
}

void TPSPVideoFormTest::lists_mp4_then_psp_of_both_folders_in_any_case() {
    Sandbox sandbox;
    const fs::path console = sandbox.console("psp");
    const fs::path first = console / "MP_ROOT/100MNV01";
    copy_to(colour_clip("red"), first / "clip.psp");
    copy_to(colour_clip("red"), first / "M4V00002.MP4");
    copy_to(colour_clip("red"), first / "m4v00001.mp4");
    copy_to(colour_clip("red"), first / "M4V00002.avi");
    copy_to(colour_clip("red"), console / "MP_ROOT/101MNV01/M4V00009.Mp4");
    write_file(first / "M4V00003.MP4.part", "an unfinished copy");
    copy_to(colour_clip("red"), sandbox.local / "Local.MP4");
    FakeVolumes drives(console);

    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    // The folders come one after the other, so clip.psp stands before the MP4 of the second
    // folder. Within a folder MP4 files come before PSP files, sorted without regard to case,
    // which puts m4v00001 ahead of M4V00002. The .avi file and the unfinished .part file are left
    // out.
    QCOMPARE(file_names(form.OnPSPListBox),
             (QStringList{"m4v00001.mp4", "M4V00002.MP4", "clip.psp", "M4V00009.Mp4"}));
    QCOMPARE(form.OnPSPListBox->item(3)->text(), q(console / "MP_ROOT/101MNV01/M4V00009.Mp4"));
    QCOMPARE(file_names(form.PSPVideoListBox), QStringList{"Local.MP4"});
    wait_for_pictures(form);
    // The length is read with the pictures, so it is compared only after the wait.
    QCOMPARE(form.local_lengths, std::vector<unsigned>{2});

    // Refresh reads the folders again.
    fs::remove(first / "clip.psp");
    form.OnPSPRefreshBtn->click();
    QCOMPARE(form.OnPSPListBox->count(), 3);
    copy_to(colour_clip("red"), sandbox.local / "second.mp4");
    form.PSPVideoRefreshBtn->click();
    // The refresh must fit the picture list to the new rows as well.
    QCOMPARE(form.PSPVideoListBox->count(), 2);
    QCOMPARE(form.PSPImageList.size(), 2);
}

void TPSPVideoFormTest::thumbnail_file_replaces_the_grabbed_frame_but_not_the_length() {
    Sandbox sandbox;
    const fs::path console = sandbox.console("psp");
    put_video_with_thumbnail(console);
    copy_to(colour_clip("red"), console / "MP_ROOT/100MNV01/M4V00002.MP4");
    FakeVolumes drives(console);

    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    wait_for_pictures(form);
    QCOMPARE(form.OnPSPImageList.size(), 2);
    QCOMPARE(form.OnPSPImageList[0].size(), QSize(64, 36));
    // The video is red and its thumbnail blue, so the colour tells where the picture came from.
    // The second video has no thumbnail file and shows its own red frame.
    QVERIFY(is_blue(centre_pixel(form.OnPSPImageList[0])));
    QVERIFY(is_red(centre_pixel(form.OnPSPImageList[1])));
    // A thumbnail file says nothing of the length, so the first video is opened for it all the
    // same.
    QCOMPARE(form.psp_lengths, (std::vector<unsigned>{2, 2}));
}

void TPSPVideoFormTest::a_folder_of_many_videos_is_read_once_for_their_thumbnails() {
    Sandbox sandbox;
    constexpr int videos = 30;
    for (int i = 0; i < videos; ++i)
        copy_to(colour_clip("red"), sandbox.local / ("clip" + std::to_string(i) + ".mp4"));
    copy_to(blue_thumbnail(), sandbox.local / "clip7.THM");
    // Watching starts before the window is built, because the constructor already lists the
    // folder.
    FolderOpenings openings(sandbox.local);
    TPSPVideoForm form(nullptr, q(sandbox.local), FakeVolumes().lister());
    wait_for_pictures(form);
    QCOMPARE(form.PSPImageList.size(), videos);
    // The row is looked up by name, as the numbers in these names are not padded. The extension in
    // upper case must be found from the single reading of the folder too.
    QVERIFY(is_blue(
        centre_pixel(form.PSPImageList[file_names(form.PSPVideoListBox).indexOf("clip7.mp4")])));
    QVERIFY(is_red(centre_pixel(form.PSPImageList[0])));
    // The listing reads the folder a few times in all, not once more for each video.
    QVERIFY2(openings.count() < 5, qPrintable(QString::number(openings.count())));
}

// A folder of many videos is listed at once; the window keeps answering while their pictures
// come, and once they are all there they are those the listing made on its own thread before.
void TPSPVideoFormTest::rows_come_at_once_and_their_pictures_follow() {
    Sandbox sandbox;
    constexpr int videos = 240;
    link_videos(sandbox.local, colour_clip("red"), videos);
    // A blue thumbnail, and a blue clip amid the red ones: each picture must land on its row.
    copy_to(blue_thumbnail(), sandbox.local / "clip010.thm");
    // The link has to go before the copy: overwriting clip101.mp4 in place would change the data
    // that all the links share and turn every video blue.
    fs::remove(sandbox.local / "clip101.mp4");
    copy_to(colour_clip("blue"), sandbox.local / "clip101.mp4");

    TPSPVideoForm form(nullptr, q(sandbox.local), FakeVolumes().lister());
    QCOMPARE(form.PSPVideoListBox->count(), videos);
    QCOMPARE(form.local_lengths.size(), size_t(videos));
    // No event loop has turned since the constructor, so the rows are complete while every picture
    // is still missing.
    QCOMPARE(pictures_missing(form.PSPImageList), videos);
    QVERIFY(!form.pictures_done());

    QList<int> missing_at_ticks;
    QTimer ticker;
    // An interval of 0 fires on each turn of the event loop. One tick that sees some pictures but
    // not all of them proves that the window kept answering meanwhile.
    connect(&ticker, &QTimer::timeout, &form,
            [&] { missing_at_ticks << pictures_missing(form.PSPImageList); });
    ticker.start(0);
    wait_for_pictures(form);
    ticker.stop();
    QCOMPARE(pictures_missing(form.PSPImageList), 0);
    QVERIFY2(std::any_of(missing_at_ticks.begin(), missing_at_ticks.end(),
                         [](int missing) { return missing > 0 && missing < videos; }),
             "the event loop did not turn while the pictures came");

    for (int row = 0; row < videos; ++row) {
        const std::string path = form.PSPVideoListBox->item(row)->text().toStdString();
        // The reference is made here, one row after another on the test's own thread, and must
        // equal what the workers delivered for that row.
        const _LIST_PICTURE expected = make_list_picture(
            path,
            row == 10 ? std::optional((sandbox.local / "clip010.thm").string()) : std::nullopt);
        QVERIFY2(form.PSPImageList[row] == expected.image, qPrintable(QString::number(row)));
        QCOMPARE(form.local_lengths[row], expected.length);
    }
    QVERIFY(is_blue(centre_pixel(form.PSPImageList[10])));
    QVERIFY(is_blue(centre_pixel(form.PSPImageList[101])));
    // The neighbour of the blue clip is red, so a picture that landed one row off would be
    // noticed.
    QVERIFY(is_red(centre_pixel(form.PSPImageList[102])));
    QCOMPARE(form.local_lengths[0], 2u);
}

void TPSPVideoFormTest::pictures_of_an_earlier_listing_never_land_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("another local folder") << "folder";
    QTest::newRow("the console refreshed") << "refresh";
    QTest::newRow("another drive") << "drive";
}

// Many red videos are listed, then at once a few blue ones in their place: none of the red
// pictures still being made may show on the new rows.
void TPSPVideoFormTest::pictures_of_an_earlier_listing_never_land() {
    QFETCH(QString, how);
    Sandbox sandbox;
    const fs::path console = sandbox.console("psp");
    const fs::path console_videos = console / "MP_ROOT/100MNV01";
    const fs::path other = sandbox.console("other");
    FakeVolumes drives(console);
    drives.add(other, "Generic", "Flash Disk");
    // The red videos go into the list that is replaced later: the local one in the first case, the
    // console's in the other two.
    link_videos(how == "folder" ? sandbox.local : console_videos, colour_clip("red"), 240);
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    // The earlier listing is under way: its first picture has come, others are being made.
    wait_for_first_picture(how == "folder" ? form.PSPImageList : form.OnPSPImageList);

    const fs::path blue_folder = how == "folder"    ? sandbox.stick("blue")
                                 : how == "refresh" ? console_videos
                                                    : other / "MP_ROOT/100MNV01";
    // Here the new videos go into the same folder, so the red ones have to make room first.
    if (how == "refresh")
        for (const fs::directory_entry& entry : fs::directory_iterator(console_videos))
            fs::remove(entry.path());
    // In the refresh case these three bear the very paths of the first red ones, so an outdated
    // picture cannot be told by its path or its row.
    link_videos(blue_folder, colour_clip("blue"), 3);
    if (how == "folder")
        form.OutputDirectoryEdit->setText(q(blue_folder));
    else if (how == "refresh")
        form.OnPSPRefreshBtn->click();
    else
        form.PSPDriveComboBox->setCurrentIndex(form.PSPDriveComboBox->findData(q(other)));
    QListWidget* list = how == "folder" ? form.PSPVideoListBox : form.OnPSPListBox;
    // Both branches name members of the same type, so this is a reference to the window's own list
    // and not a copy; look() therefore sees each change.
    const QVector<QImage>& images = how == "folder" ? form.PSPImageList : form.OnPSPImageList;
    const std::vector<unsigned>& lengths = how == "folder" ? form.local_lengths : form.psp_lengths;
    bool red_seen = false;
    // Remembers any red picture, even one that is later painted over by the right one.
    const auto look = [&] {
        for (const QImage& image : images)
            red_seen = red_seen || (!image.isNull() && is_red(centre_pixel(image)));
    };

    // What the earlier listing's workers sent before the switch arrives first.
    QCoreApplication::sendPostedEvents();
    look();
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, &form, look);
    ticker.start(0);
    wait_for_pictures(form);
    // One more turn after the last picture, to catch any that arrive late.
    QCoreApplication::processEvents();
    look();
    QVERIFY(!red_seen);
    QCOMPARE(list->count(), 3);
    QCOMPARE(images.size(), 3);
    for (const QImage& image : images)
        QVERIFY(!image.isNull() && is_blue(centre_pixel(image)));
    // The lengths belong to the new listing as well: three entries, not 240.
    QCOMPARE(lengths, (std::vector<unsigned>{2, 2, 2}));
}

void TPSPVideoFormTest::closing_while_pictures_are_made_data() {
    QTest::addColumn<bool>("closed_first"); // closed with its button, or only destroyed
    QTest::newRow("closed, then destroyed") << true;
    QTest::newRow("destroyed") << false;
}

void TPSPVideoFormTest::closing_while_pictures_are_made() {
    QFETCH(bool, closed_first);
    Sandbox sandbox;
    constexpr int videos = 240;
    link_videos(sandbox.local, colour_clip("red"), videos);
    const fs::path console = sandbox.console("psp");
    link_videos(console / "MP_ROOT/100MNV01", colour_clip("blue"), videos);
    FakeVolumes drives(console);
    // Held by a pointer so that the test can destroy the window at a chosen moment.
    auto form = std::make_unique<TPSPVideoForm>(nullptr, q(sandbox.local), drives.lister());

    wait_for_first_picture(form->PSPImageList);
    // On a fast machine nothing may be left to interrupt, and the test is then skipped instead of
    // passing without having shown anything.
    if (pictures_missing(form->PSPImageList) == 0 && pictures_missing(form->OnPSPImageList) == 0)
        QSKIP("every picture came before the window could be closed");

    if (closed_first) {
        form->bsSkinButton1->click();
        // Copies, not references: they keep the state at closing while the window's own lists
        // could still change.
        const QVector<QImage> local_at_close = form->PSPImageList;
        const QVector<QImage> console_at_close = form->OnPSPImageList;
        // Closing must also make pictures_done() true although pictures are missing, or this wait
        // would run into its timeout.
        wait_for_pictures(*form);
        QCoreApplication::processEvents();
        // Closing stopped the pictures: none came after it.
        QVERIFY(form->PSPImageList == local_at_close);
        QVERIFY(form->OnPSPImageList == console_at_close);
    }
    form.reset();                           // workers may be half way through a picture
    QVERIFY(kivo::test::turn_event_loop()); // nothing they sent reaches the destroyed window
}

void TPSPVideoFormTest::lengths_and_unreadable_videos() {
    Sandbox sandbox;
    // The first letters fix the order of the rows that the indices below rely on.
    copy_to(hour_long_clip(), sandbox.local / "a_long.mp4");
    copy_to(kivo::test::not_media_file(), sandbox.local / "b_broken.mp4");
    copy_to(kivo::test::audio_only_clip(), sandbox.local / "c_sound.mp4");
    TPSPVideoForm form(nullptr, q(sandbox.local), FakeVolumes().lister());
    wait_for_pictures(form);
    // The sound file has a length of its own, which grab_key_frame reports, but in the list a
    // video without a picture counts as 0.
    QCOMPARE(form.local_lengths, (std::vector<unsigned>{3599, 0, 0}));
    QCOMPARE(video_length_text(form.local_lengths[0]), QString("Length: 00:59:59"));
    QCOMPARE(video_length_text(form.local_lengths[1]), QString("Length: N/A"));
    // A video that cannot be read gets a black picture of the usual size; a null image would mean
    // that it is still to come.
    QCOMPARE(form.PSPImageList[1].size(), QSize(64, 36));
    QCOMPARE(centre_pixel(form.PSPImageList[1]), qRgb(0, 0, 0));
    QCOMPARE(centre_pixel(form.PSPImageList[2]), qRgb(0, 0, 0));
}

void TPSPVideoFormTest::length_texts_data() {
    QTest::addColumn<unsigned>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown") << 0u << "Length: N/A";
    QTest::newRow("one second") << 1u << "Length: 00:00:01";
    QTest::newRow("59:59") << 3599u << "Length: 00:59:59";
    QTest::newRow("an hour") << 3600u << "Length: 01:00:00";
    // 100 * 3600 + 61 = 360061: hours may take three digits and do not turn into days.
    QTest::newRow("100 hours") << 360061u << "Length: 100:01:01";
}

void TPSPVideoFormTest::length_texts() {
    QFETCH(unsigned, seconds);
    QFETCH(QString, text);
    QCOMPARE(video_length_text(seconds), text);
}

void TPSPVideoFormTest::copy_to_console_takes_the_first_free_name() {
    Sandbox sandbox;
    const fs::path console = sandbox.console("psp");
    const fs::path videos = console / "MP_ROOT/100MNV01";
    // Only the names count here, so the contents need not be videos.
    write_file(videos / "M4V00001.MP4", "one");
    write_file(videos / "M4V00003.MP4", "three");
    copy_to(colour_clip("red"), sandbox.local / "clip.mp4");
    FakeVolumes drives(console);
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    // Without thumbnails the folder holds videos alone, which keeps the comparison below simple.
    form.GenThumCheckBox->setChecked(false);

    select_rows(form.PSPVideoListBox, {0});
    run_command(form, form.CopyToBtn);
    // Number 2 is the gap between the existing files; both neighbours must stay.
    QCOMPARE(folder_contents(videos),
             (QStringList{"M4V00001.MP4", "M4V00002.MP4", "M4V00003.MP4"}));
    QVERIFY(file_bytes(videos / "M4V00002.MP4") == file_bytes(sandbox.local / "clip.mp4"));
    QVERIFY(kivo::test::decodes_cleanly((videos / "M4V00002.MP4").string()));
    // Idle again, both sides listed anew.
    QVERIFY(form.CopyGauge->isHidden());
    QVERIFY(form.CancelBtn->isHidden());
    QVERIFY(form.TextStatusStdLabel->isHidden());
    QVERIFY(!form.GenThumCheckBox->isHidden());
    QVERIFY(form.CopyToBtn->isEnabled());
    QCOMPARE(form.OnPSPListBox->count(), 3);
    QCOMPARE(form.PSPVideoListBox->count(), 1);
}

void TPSPVideoFormTest::thumbnail_travels_with_the_copy_data() {
    QTest::addColumn<QString>("own_thumbnail"); // the source's thumbnail file, if any
    QTest::addColumn<bool>("generate");
    QTest::addColumn<QString>("expected"); // "copied", "made" or "none"
    // A thumbnail of the source's own goes along whatever the box says; the box matters only when
    // there is none.
    QTest::newRow("own thumbnail, box checked") << "clip.thm" << true << "copied";
    QTest::newRow("own thumbnail, box clear") << "clip.thm" << false << "copied";
    QTest::newRow("own thumbnail in upper case") << "clip.THM" << false << "copied";
    QTest::newRow("no thumbnail, box checked") << "" << true << "made";
    QTest::newRow("no thumbnail, box clear") << "" << false << "none";
}

void TPSPVideoFormTest::thumbnail_travels_with_the_copy() {
    QFETCH(QString, own_thumbnail);
    QFETCH(bool, generate);
    QFETCH(QString, expected);
    Sandbox sandbox;
    const fs::path stick = sandbox.stick("psp"); // its folders are made by the copy
    copy_to(colour_clip("red"), sandbox.local / "clip.mp4");
    if (!own_thumbnail.isEmpty())
        copy_to(blue_thumbnail(), sandbox.local / own_thumbnail.toStdString());
    FakeVolumes drives(stick);
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    form.GenThumCheckBox->setChecked(generate);

    select_rows(form.PSPVideoListBox, {0});
    run_command(form, form.CopyToBtn);
    const fs::path videos = stick / "MP_ROOT/100MNV01";
    const fs::path thumbnail = videos / "M4V00001.thm";
    QVERIFY(fs::exists(videos / "M4V00001.MP4"));
    if (expected == "none") {
        QCOMPARE(folder_contents(videos), QStringList{"M4V00001.MP4"});
        return;
    }
    // The thumbnail takes the new name of the video and the extension in lower case, even when the
    // source's was "clip.THM".
    QCOMPARE(folder_contents(videos), (QStringList{"M4V00001.MP4", "M4V00001.thm"}));
    QCOMPARE(kivo::test::probe_value(thumbnail.string(), "stream=width", "v:0"),
             std::string("160"));
    QCOMPARE(kivo::test::probe_value(thumbnail.string(), "stream=height", "v:0"),
             std::string("120"));
    // The blue picture copied byte for byte means "copied"; one made from the red clip has other
    // contents.
    QCOMPARE(file_bytes(thumbnail) == file_bytes(blue_thumbnail()), expected == "copied");
    wait_for_pictures(form);
    // The list confirms it: blue from the copied file, red from one that was made.
    QVERIFY(is_blue(centre_pixel(form.OnPSPImageList[0])) == (expected == "copied"));
}

void TPSPVideoFormTest::console_folders_that_cannot_be_made_stop_the_copy() {
    Sandbox sandbox;
    const fs::path stick = sandbox.stick("psp");
    // A file under the folder's name makes creating the folders fail, without any need for special
    // permissions.
    write_file(stick / "MP_ROOT", "a file where the folder belongs");
    copy_to(colour_clip("red"), sandbox.local / "clip.mp4");
    FakeVolumes drives(stick);
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    select_rows(form.PSPVideoListBox, {0});

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QSignalSpy finished(&form, &TPSPVideoForm::copy_finished);
    form.CopyToBtn->click();
    QCOMPARE(answerer.seen, QStringList{"ERROR|Can't move file to PSP!"});
    // The command is refused before it starts, so it never finishes either and only the message
    // tells of it.
    QCOMPARE(finished.count(), 0);
    QCOMPARE(folder_contents(stick), QStringList{"MP_ROOT"});
    QVERIFY(form.CopyGauge->isHidden());

    // No drive at all is refused the same way.
    TPSPVideoForm without_drives(nullptr, q(sandbox.local), FakeVolumes().lister());
    select_rows(without_drives.PSPVideoListBox, {0});
    without_drives.CopyToBtn->click();
    // The first answerer is still running and has closed the second window's message too.
    QCOMPARE(answerer.seen.size(), 2);
}

void TPSPVideoFormTest::copying_back_keeps_names_and_overwrites() {
    Sandbox sandbox;
    const fs::path console = sandbox.console("psp");
    put_video_with_thumbnail(console);
    copy_to(colour_clip("blue"), console / "MP_ROOT/101MNV01/M4V00007.MP4");
    // A file of the same name on the local side, which the copy has to replace without asking.
    write_file(sandbox.local / "M4V00001.MP4", "an older local file");
    FakeVolumes drives(console);
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    QCOMPARE(form.OnPSPListBox->count(), 2);

    // One video from each of the console's folders; both land side by side in the single local
    // folder.
    select_rows(form.OnPSPListBox, {0, 1});
    run_command(form, form.CopyFromBtn);
    // The box for thumbnails is still checked, yet M4V00007 arrives without one: copying from the
    // console brings along what exists and makes nothing.
    QCOMPARE(folder_contents(sandbox.local),
             (QStringList{"M4V00001.MP4", "M4V00001.thm", "M4V00007.MP4"}));
    QVERIFY(file_bytes(sandbox.local / "M4V00001.MP4") ==
            file_bytes(console / "MP_ROOT/100MNV01/M4V00001.MP4"));
    QVERIFY(file_bytes(sandbox.local / "M4V00001.thm") == file_bytes(blue_thumbnail()));
    QVERIFY(file_bytes(sandbox.local / "M4V00007.MP4") == file_bytes(colour_clip("blue")));
    QCOMPARE(file_names(form.PSPVideoListBox), (QStringList{"M4V00001.MP4", "M4V00007.MP4"}));
}

void TPSPVideoFormTest::failed_copies_are_reported_data() {
    QTest::addColumn<bool>("to_console");
    QTest::addColumn<QString>("failure"); // "target" cannot be written, "source" is gone
    QTest::newRow("to the console, target blocked") << true << "target";
    QTest::newRow("to the console, source gone") << true << "source";
    QTest::newRow("from the console, target blocked") << false << "target";
}

// A stick that is full or read-only fails the copy; the user is told which files did not
// arrive once the command has ended, and the next file is still tried.
void TPSPVideoFormTest::failed_copies_are_reported() {
    QFETCH(bool, to_console);
    QFETCH(QString, failure);
    Sandbox sandbox;
    const fs::path console = sandbox.console("psp");
    const fs::path videos = console / "MP_ROOT/100MNV01";
    copy_to(colour_clip("red"), sandbox.local / "a.mp4");
    copy_to(colour_clip("blue"), sandbox.local / "b.mp4");
    copy_to(colour_clip("red"), videos / "M4V00005.MP4");
    FakeVolumes drives(console);
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    form.GenThumCheckBox->setChecked(false);
    // A folder where the copy's temporary file would go stands for a write that fails.
    const fs::path blocked =
        to_console ? videos / "M4V00001.MP4.part" : sandbox.local / "M4V00005.MP4.part";
    // Done after the window has listed its folders, so the missing video still has a row that can
    // be selected.
    if (failure == "target")
        fs::create_directory(blocked);
    else
        fs::remove(sandbox.local / "a.mp4");

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    if (to_console) {
        select_rows(form.PSPVideoListBox, {0, 1});
        run_command(form, form.CopyToBtn);
        // The first video never arrives, so the second is offered the same free name M4V00001 and
        // meets the same obstacle. With the source gone, only the first one fails.
        const QString failed = failure == "target" ? "a.mp4: Is a directory\nb.mp4: Is a directory"
                                                   : "a.mp4: No such file or directory";
        // One message for the whole command, with a line for each file that failed.
        QCOMPARE(answerer.seen, QStringList{"ERROR|Can't move file to PSP!\n\n" + failed});
        if (failure == "source") // b.mp4 still arrives, under the first free name
            QVERIFY(file_bytes(videos / "M4V00001.MP4") == file_bytes(sandbox.local / "b.mp4"));
    } else {
        select_rows(form.OnPSPListBox, {0});
        run_command(form, form.CopyFromBtn);
        QCOMPARE(answerer.seen,
                 QStringList{"ERROR|Can't copy file from PSP!\n\nM4V00005.MP4: Is a directory"});
    }
    QVERIFY(form.CopyGauge->isHidden());
    QVERIFY(form.CopyToBtn->isEnabled());
}

void TPSPVideoFormTest::failed_video_copy_takes_no_thumbnail_data() {
    QTest::addColumn<bool>("to_console");
    QTest::addColumn<QString>("failure");  // "target" cannot be written, "source" is gone
    QTest::addColumn<QStringList>("left"); // what the target folder then holds
    QTest::newRow("to the console, target blocked")
        << true << "target" << QStringList{"M4V00001.MP4.part"};
    // The next video takes the free name, and must not take the failed one's thumbnail.
    QTest::newRow("to the console, source gone") << true << "source" << QStringList{"M4V00001.MP4"};
    QTest::newRow("from the console, target blocked")
        << false << "target" << QStringList{"M4V00005.MP4.part"};
}

void TPSPVideoFormTest::failed_video_copy_takes_no_thumbnail() {
    QFETCH(bool, to_console);
    QFETCH(QString, failure);
    QFETCH(QStringList, left);
    Sandbox sandbox;
    const fs::path console = sandbox.console("psp");
    const fs::path videos = console / "MP_ROOT/100MNV01";
    FakeVolumes drives(console);
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    if (to_console) {
        copy_to(colour_clip("red"), sandbox.local / "a.mp4");
        // Only the first video has a thumbnail, and the box is cleared below, so any .thm on the
        // console could only be that of the failed copy.
        copy_to(blue_thumbnail(), sandbox.local / "a.thm");
        copy_to(colour_clip("red"), sandbox.local / "b.mp4");
        TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
        form.GenThumCheckBox->setChecked(false);
        if (failure == "target")
            fs::create_directory(videos / "M4V00001.MP4.part");
        else
            fs::remove(sandbox.local / "a.mp4");
        select_rows(form.PSPVideoListBox, {0, 1});
        run_command(form, form.CopyToBtn);
        QCOMPARE(folder_contents(videos), left);
    } else {
        // On the way back the names are kept, so the obstacle bears the name of the console's
        // video.
        copy_to(colour_clip("red"), videos / "M4V00005.MP4");
        copy_to(blue_thumbnail(), videos / "M4V00005.thm");
        TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
        fs::create_directory(sandbox.local / "M4V00005.MP4.part");
        select_rows(form.OnPSPListBox, {0});
        run_command(form, form.CopyFromBtn);
        QCOMPARE(folder_contents(sandbox.local), left);
    }
    // The lack of the thumbnail is no second failure; there is a single message.
    QCOMPARE(answerer.seen.size(), 1); // the failure is reported
}

void TPSPVideoFormTest::copy_is_refused_when_the_stick_lacks_room() {
    Sandbox sandbox;
    const fs::path console = sandbox.console("psp");
    const fs::path videos = console / "MP_ROOT/100MNV01";
    // Larger than any disk the tests run on, yet it takes no room of its own.
    const std::uintmax_t huge = std::uintmax_t(1) << 43;
    write_file(sandbox.local / "a_huge.mp4", "");
    // Sets the length without writing any data, so on file systems with sparse files the 2^43
    // bytes exist only as a number.
    fs::resize_file(sandbox.local / "a_huge.mp4", huge);
    copy_to(colour_clip("red"), sandbox.local / "b_clip.mp4");
    copy_to(blue_thumbnail(), sandbox.local / "b_clip.thm");
    // The thumbnail goes along with the video and is therefore part of the room needed.
    const std::uintmax_t small =
        fs::file_size(sandbox.local / "b_clip.mp4") + fs::file_size(sandbox.local / "b_clip.thm");
    FakeVolumes drives(console);
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    // A condition of the test, not of the window: the disk must have less free than the huge file
    // claims.
    QVERIFY(huge > fs::space(videos).available);

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QSignalSpy finished(&form, &TPSPVideoForm::copy_finished);
    select_rows(form.PSPVideoListBox, {0, 1});
    form.CopyToBtn->click();
    QCOMPARE(answerer.seen.size(), 1);
    const QRegularExpression text(
        "^ERROR\\|not enough space on the memory stick: (\\d+) MB needed, (\\d+) MB free$");
    const QRegularExpressionMatch match = text.match(answerer.seen[0]);
    QVERIFY2(match.hasMatch(), qPrintable(answerer.seen[0]));
    const std::uintmax_t megabyte = 1024 * 1024;
    // Rounds up. The huge file alone is 2^43 / 2^20 = 8388608 MB, and any rest of up to one
    // megabyte makes it 8388609.
    QCOMPARE(match.captured(1).toULongLong(), (huge + small + megabyte - 1) / megabyte);
    const double free_now = static_cast<double>(fs::space(videos).available / megabyte);
    // Other programs use the disk between the two readings, so one percent and one megabyte of
    // difference are allowed: with 50000 MB free, up to 501.
    QVERIFY(std::abs(match.captured(2).toDouble() - free_now) <= free_now / 100 + 1);
    // The small clip would have fitted, but the command is refused as a whole before anything is
    // written.
    QCOMPARE(folder_contents(videos), QStringList());
    QCOMPARE(finished.count(), 0);
    QVERIFY(!form.copy_running());

    // What fits is copied.
    select_rows(form.PSPVideoListBox, {1});
    run_command(form, form.CopyToBtn);
    QCOMPARE(folder_contents(videos), (QStringList{"M4V00001.MP4", "M4V00001.thm"}));
    QCOMPARE(answerer.seen.size(), 1);
}

// Two videos and a small one for an 8 MB FAT stick of 1 KB clusters: by their bytes they
// fit, but by the clusters they take the second one would fail half way.
void TPSPVideoFormTest::files_take_whole_clusters_of_the_stick() {
    Sandbox sandbox;
    const fs::path console = sandbox.console("psp");
    const fs::path videos = console / "MP_ROOT/100MNV01";
    // Each video takes 4079 clusters, 4176896 bytes, and the small file takes one cluster of 1024.
    write_file(sandbox.local / "a.mp4", std::string(4176000, 'a'));
    write_file(sandbox.local / "b.mp4", std::string(4176000, 'b'));
    write_file(sandbox.local / "c.mp4", std::string(1000, 'c'));
    FakeVolumes drives;
    drives.add(console, "SONY", "PSP");
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    form.GenThumCheckBox->setChecked(false);
    // By clusters the three need 2 * 4176896 + 1024 = 8354816 bytes, 1024 more than are free. By
    // their plain sizes they add up to 8353000 and would seem to fit.
    form.stick_space = [](const std::string&) { return _STICK_SPACE{8353792, 1024}; };

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    select_rows(form.PSPVideoListBox, {0, 1, 2});
    form.CopyToBtn->click();
    // The two amounts are only 1024 bytes apart, yet needed is rounded up to 8 MB and free down to
    // 7 MB, so the message still makes sense.
    QCOMPARE(answerer.seen,
             QStringList{"ERROR|not enough space on the memory stick: 8 MB needed, 7 MB free"});
    QVERIFY(!form.copy_running());
    QCOMPARE(folder_contents(videos), QStringList());
}

void TPSPVideoFormTest::partial_copies_are_removed_when_the_stick_comes_back_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("there when the window opens") << "detected";
    QTest::newRow("plugged in while it is open") << "plugged in";
    QTest::newRow("a folder chosen for it") << "chosen";
    QTest::newRow("back in the chosen folder, refreshed") << "refreshed";
}

// A stick pulled during a copy keeps the copy's temporary file.
void TPSPVideoFormTest::partial_copies_are_removed_when_the_stick_comes_back() {
    QFETCH(QString, how);
    Sandbox sandbox;
    const fs::path console = sandbox.console("psp");
    const fs::path videos = console / "MP_ROOT/100MNV01";
    // Kept as a function because the refresh case needs the leftovers a second time.
    const auto cut_short = [&] {
        write_file(videos / "M4V00001.MP4.part", "a copy cut short");
        write_file(videos / "M4V00002.thm.part", "a thumbnail cut short");
    };
    cut_short();
    copy_to(colour_clip("red"), videos / "M4V00003.MP4");
    // Lies outside the video folder and must survive the cleaning.
    write_file(console / "MP_ROOT" / "notes.part", "not in the video folder");
    FakeVolumes drives;
    if (how == "detected")
        drives.add(console, "SONY", "PSP");
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    // A drive that is there from the start is cleaned by the time the constructor returns, which
    // leaves the finished video alone. In the other cases no drive is selected yet and all three
    // files remain.
    QCOMPARE(folder_contents(videos).size(), how == "detected" ? 1 : 3);
    if (how == "plugged in") {
        drives.add(console, "SONY", "PSP");
        // Nobody presses Refresh: the window has to notice the new drive by itself while the event
        // loop turns.
        QTRY_COMPARE_WITH_TIMEOUT(form.selected_drive(), q(console), 60000);
    } else if (how == "chosen" || how == "refreshed") {
        // A mount the detection does not see.
        form.choose_stick_folder = [&](QWidget*) { return q(console); };
        // The last entry is "Choose Folder..."; choosing it calls the function set above in place
        // of the dialog.
        form.PSPDriveComboBox->setCurrentIndex(form.PSPDriveComboBox->count() - 1);
        QCOMPARE(form.selected_drive(), q(console));
        if (how == "refreshed") {
            // Choosing the folder has already removed the first leftovers, so what follows tests
            // the refresh alone.
            QCOMPARE(folder_contents(videos).size(), 1);
            cut_short();
            form.OnPSPRefreshBtn->click();
        }
    }
    QCOMPARE(folder_contents(videos), QStringList{"M4V00003.MP4"});
    QVERIFY(fs::exists(console / "MP_ROOT" / "notes.part"));
    QCOMPARE(file_names(form.OnPSPListBox), QStringList{"M4V00003.MP4"});
}

void TPSPVideoFormTest::cancel_stops_this_copy_and_the_later_ones() {
    Sandbox sandbox;
    const fs::path console = sandbox.console("psp");
    // Six chunks, so that the copy is still under way when the gauge first moves.
    write_file(sandbox.local / "a_big.mp4", std::string(TChunkedFileCopy::CHUNK_SIZE * 6, 'x'));
    copy_to(colour_clip("red"), sandbox.local / "b_clip.mp4");
    FakeVolumes drives(console);
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());

    QString status_while_copying;
    bool thumbnail_box_hidden = false;
    // Declared before it is assigned because the function below needs it to disconnect itself.
    QMetaObject::Connection cancel_once;
    cancel_once = connect(form.CopyGauge, &QProgressBar::valueChanged, &form, [&](int value) {
        // The gauge may be set back to 0 at the start; only a higher value shows that data have
        // been copied.
        if (value == 0)
            return;
        disconnect(cancel_once);
        status_while_copying = form.TextStatusStdLabel->text();
        thumbnail_box_hidden = form.GenThumCheckBox->isHidden() && !form.CancelBtn->isHidden() &&
                               !form.CopyGauge->isHidden();
        // The click comes from within the copy's own progress signal, so the command is cancelled
        // in the middle of its work.
        form.CancelBtn->click();
    });
    select_rows(form.PSPVideoListBox, {0, 1});
    run_command(form, form.CopyToBtn);
    QCOMPARE(status_while_copying, QString("Copy a_big.mp4"));
    QVERIFY(thumbnail_box_hidden);
    // The mark stays set after the command has ended; the next command has to clear it, which the
    // last lines of the test check.
    QVERIFY(form.cancel_copy);
    // Neither a temporary file of the first video nor the second video may be there.
    QCOMPARE(folder_contents(console / "MP_ROOT/100MNV01"), QStringList());
    QCOMPARE(form.OnPSPListBox->count(), 0);

    // The next command starts afresh.
    select_rows(form.PSPVideoListBox, {1});
    form.GenThumCheckBox->setChecked(false);
    run_command(form, form.CopyToBtn);
    QCOMPARE(folder_contents(console / "MP_ROOT/100MNV01"), QStringList{"M4V00001.MP4"});
}

void TPSPVideoFormTest::closing_the_window_stops_the_copy() {
    Sandbox sandbox;
    const fs::path console = sandbox.console("psp");
    write_file(sandbox.local / "big.mp4", std::string(TChunkedFileCopy::CHUNK_SIZE * 6, 'x'));
    FakeVolumes drives(console);
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    QSignalSpy finished(&form, &TPSPVideoForm::copy_finished);
    QMetaObject::Connection close_once;
    close_once = connect(form.CopyGauge, &QProgressBar::valueChanged, &form, [&](int value) {
        if (value == 0)
            return;
        disconnect(close_once);
        // Closes the window while the copy's own signal is still being handled, before the command
        // has ended.
        form.bsSkinButton1->click();
    });
    select_rows(form.PSPVideoListBox, {0});
    form.CopyToBtn->click();
    // A stopped command still reports its end, exactly once.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!form.copy_running());
    QVERIFY(kivo::test::turn_event_loop()); // no step of the stopped command runs on
    QCOMPARE(finished.count(), 1);
    QCOMPARE(folder_contents(console / "MP_ROOT/100MNV01"), QStringList());
}

void TPSPVideoFormTest::deleting_several_files_asks_once() {
    Sandbox sandbox;
    for (const char* name : {"a.mp4", "a.THM", "b.mp4", "b.thm", "c.mp4"})
        write_file(sandbox.local / name, name);
    // A video without write permission must go as well: removing a file needs the right to change
    // the folder, not the file.
    fs::permissions(sandbox.local / "c.mp4", fs::perms::owner_read | fs::perms::group_read);
    const fs::path console = sandbox.console("psp");
    put_video_with_thumbnail(console);
    FakeVolumes drives(console);
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    // Rows are given to videos only, so 0 and 2 are a.mp4 and c.mp4. The thumbnail of a.mp4 has
    // its extension in upper case and has to be found all the same.
    select_rows(form.PSPVideoListBox, {0, 2});
    form.bsSkinButton3->click();
    QCOMPARE(answerer.seen, QStringList{"Query|Do you realy want to delete video file?"});
    // Each thumbnail goes with its video.
    QCOMPARE(folder_contents(sandbox.local), (QStringList{"b.mp4", "b.thm"}));
    QCOMPARE(file_names(form.PSPVideoListBox), QStringList{"b.mp4"});

    // On the console too: a later copy under the same name must not show the old picture.
    select_rows(form.OnPSPListBox, {0});
    form.bsSkinButton5->click();
    // The delete on the console's side asks its own question, again one for the whole selection.
    QCOMPARE(answerer.seen.size(), 2);
    QCOMPARE(folder_contents(console / "MP_ROOT/100MNV01"), QStringList());
    QCOMPARE(form.OnPSPListBox->count(), 0);

    // Nothing selected: no question.
    form.PSPVideoListBox->clearSelection();
    form.bsSkinButton3->click();
    QCOMPARE(answerer.seen.size(), 2);
}

void TPSPVideoFormTest::cancelled_delete_keeps_every_file() {
    Sandbox sandbox;
    for (const char* name : {"a.mp4", "b.mp4"})
        write_file(sandbox.local / name, name);
    TPSPVideoForm form(nullptr, q(sandbox.local), FakeVolumes().lister());
    // The same question as in the test before, now answered with Cancel.
    MessageBoxAnswerer answerer(QMessageBox::Cancel);
    select_rows(form.PSPVideoListBox, {0, 1});
    form.bsSkinButton3->click();
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(folder_contents(sandbox.local), (QStringList{"a.mp4", "b.mp4"}));
    QCOMPARE(form.PSPVideoListBox->count(), 2);
}

void TPSPVideoFormTest::plugging_in_and_removing_the_console_follows_it() {
    Sandbox sandbox;
    const fs::path stick = sandbox.stick("camera");
    const fs::path console = sandbox.console("psp");
    copy_to(colour_clip("red"), console / "MP_ROOT/100MNV01/M4V00001.MP4");
    FakeVolumes drives;
    drives.add(stick, "Generic", "Flash Disk");
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    QCOMPARE(form.selected_drive(), q(stick));
    QCOMPARE(form.OnPSPListBox->count(), 0);

    copy_to(colour_clip("red"), sandbox.local / "clip.mp4"); // shows on the next refresh
    // Changes the list that the open window shares; the test does not touch any control.
    drives.add(console, "SONY", "PSP");
    QTRY_COMPARE_WITH_TIMEOUT(form.selected_drive(), q(console), 60000);
    QCOMPARE(form.PSPDriveComboBox->count(), 2 + 1);
    QCOMPARE(file_names(form.OnPSPListBox), QStringList{"M4V00001.MP4"});
    // The arrival of the console refreshes the local side too, so the clip copied a moment ago
    // appears.
    QCOMPARE(file_names(form.PSPVideoListBox), QStringList{"clip.mp4"});

    drives.volumes->pop_back();
    QTRY_COMPARE_WITH_TIMEOUT(form.PSPDriveComboBox->count(), 1 + 1, 60000);
    // With the console gone the choice falls back to the first drive, whose list is empty.
    QCOMPARE(form.selected_drive(), q(stick));
    QCOMPARE(form.OnPSPListBox->count(), 0);
}

// A stick mounted where the detection does not look: "Choose Folder..." at the end of the drive
// list takes its folder, which stays chosen while drives come and go; the console's folders
// and PSP/VIDEO are listed from it, and copies go to it.
void TPSPVideoFormTest::a_stick_the_detection_misses_is_chosen_as_a_folder() {
    Sandbox sandbox;
    const fs::path mtp = sandbox.console("mtp-mount");
    fs::create_directories(mtp / "PSP/VIDEO");
    copy_to(colour_clip("red"), mtp / "MP_ROOT/100MNV01/M4V00001.MP4");
    copy_to(colour_clip("red"), mtp / "MP_ROOT/101MNV01/M4V00002.MP4");
    copy_to(colour_clip("red"), mtp / "PSP/VIDEO/holiday.mp4");
    copy_to(colour_clip("red"), sandbox.local / "clip.mp4");
    FakeVolumes drives;
    drives.add(sandbox.stick("camera"), "Generic", "Flash Disk");
    TPSPVideoForm form(nullptr, q(sandbox.local), drives.lister());
    QComboBox* combo = form.PSPDriveComboBox;
    QCOMPARE(combo->itemText(combo->count() - 1), QString("Choose Folder..."));

    QString answer; // the user cancels first
    // Reads answer each time it is called, so the test can change the user's reply between two
    // choices.
    form.choose_stick_folder = [&](QWidget*) { return answer; };
    combo->setCurrentIndex(combo->count() - 1);
    // A cancelled choice goes back to the drive selected before and does not stay on "Choose
    // Folder...".
    QCOMPARE(form.selected_drive(), q(sandbox.root / "camera"));
    QCOMPARE(form.OnPSPListBox->count(), 0);

    answer = q(mtp);
    combo->setCurrentIndex(combo->count() - 1);
    QCOMPARE(form.selected_drive(), q(mtp));
    // The camera, the chosen folder and "Choose Folder..." at the end.
    QCOMPARE(combo->count(), 3);
    // Three folders in a fixed order: 100MNV01, 101MNV01 and then PSP/VIDEO, whose files need not
    // be named as the console names them.
    QCOMPARE(file_names(form.OnPSPListBox),
             (QStringList{"M4V00001.MP4", "M4V00002.MP4", "holiday.mp4"}));

    // Another drive comes: the chosen folder stays chosen and listed.
    drives.add(sandbox.stick("another"), "Generic", "Flash Disk");
    QTRY_COMPARE_WITH_TIMEOUT(combo->count(), 4, 60000);
    QCOMPARE(form.selected_drive(), q(mtp));
    QCOMPARE(form.OnPSPListBox->count(), 3);

    select_rows(form.PSPVideoListBox, {0});
    run_command(form, form.CopyToBtn);
    // Only the target folder counts for the free number: the M4V00002.MP4 that already lies in
    // 101MNV01 does not push the copy to 3.
    QVERIFY(fs::exists(mtp / "MP_ROOT/100MNV01/M4V00002.MP4"));
    QCOMPARE(form.OnPSPListBox->count(), 4);
}

// A card reader's stick mounted by hand at a folder and unmounted since: the folder stays,
// and what went there would land on the computer's own disk, not on the stick.
void TPSPVideoFormTest::a_chosen_stick_unmounted_since_takes_no_copies() {
    Sandbox sandbox;
    const fs::path mount = sandbox.console("card-reader");
    copy_to(colour_clip("red"), mount / "MP_ROOT/100MNV01/M4V00001.MP4");
    copy_to(colour_clip("red"), sandbox.local / "clip.mp4");
    TPSPVideoForm form(nullptr, q(sandbox.local), FakeVolumes().lister());
    bool mounted = true;
    // Stands in for the system's answer, as a test cannot mount anything. It reads mounted at each
    // call, so changing the variable unmounts the stick.
    form.mount_point_test = [&](const std::string& folder) {
        return mounted && folder == mount.string();
    };
    form.choose_stick_folder = [&](QWidget*) { return q(mount); };
    form.PSPDriveComboBox->setCurrentIndex(form.PSPDriveComboBox->count() - 1);
    QCOMPARE(file_names(form.OnPSPListBox), QStringList{"M4V00001.MP4"});

    mounted = false;
    form.OnPSPRefreshBtn->click();
    // The video is still in the folder but is no longer listed, since the folder now belongs to
    // the computer's own disk.
    QCOMPARE(form.OnPSPListBox->count(), 0);
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    select_rows(form.PSPVideoListBox, {0});
    form.CopyToBtn->click();
    // The same message as for folders that cannot be made: for the user the stick is simply not
    // there.
    QCOMPARE(answerer.seen, QStringList{"ERROR|Can't move file to PSP!"});
    QVERIFY(!form.copy_running());
    // The copy must not have written into the folder that stayed behind.
    QCOMPARE(folder_contents(mount / "MP_ROOT/100MNV01"), QStringList{"M4V00001.MP4"});

    // Mounted again, it is the stick once more.
    mounted = true;
    form.OnPSPRefreshBtn->click();
    QCOMPARE(form.OnPSPListBox->count(), 1);
}

// Widgets need a QApplication, which this macro creates, unlike the one for tests without windows.
QTEST_MAIN(TPSPVideoFormTest)
#include "psp_video_form_test.moc"

// The main window driven through its own handlers and controls, offscreen, with real files
// made by the ffmpeg tool.

#include "KIVOCodecLogForm.h"
#include "KivoVideoMain.h"
#include "converter_thread.h"
#include "job_admission.h"
#include "kivo_menu_item.h"
#include "main_window_converter_owner.h"
#include "media_fixtures.h"
#include "message_box.h"
#include "open_files.h"
#include "output_files.h"
#include "player_console.h"
#include "psp_thumbnails.h"
#include "row_gauge.h"
#include "settings_pages.h"
#include "skin_table.h"
#include "status_cell_delegate.h"
#include "video_image_list.h"
#include "video_list_view.h"
#include "window_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSettings>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QUrlQuery>
#include <cstdlib>
#include <filesystem>

using namespace kivo::test;

namespace {

// One video and two audio streams.
std::string two_audio_streams() {
    return fixture("window_two_audio.mkv");
}

// An MPEG program stream: its demuxer shows stream ids.
std::string program_stream() {
    return fixture("window_program_stream.mpg");
}

// Receives the addresses the window asks the desktop to open.
class TOpenedUrls : public QObject {
    Q_OBJECT
public:
    TOpenedUrls() {
        for (const char* scheme : {"file", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~TOpenedUrls() override {
        for (const char* scheme : {"file", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

class TMainWindowTest : public kivo::test::TWindowTestCase {
    Q_OBJECT

private:
    struct command_state {
        bool convert, pause, stop;
    };
    void expect_commands(command_state expected) {
        QCOMPARE(driver().action("ConvertBtn")->isEnabled(), expected.convert);
        QCOMPARE(driver().action("PauseConvertingBtn")->isEnabled(), expected.pause);
        QCOMPARE(driver().action("ConvertStopBtn")->isEnabled(), expected.stop);
        // The menu entries follow their buttons.
        QCOMPARE(driver().action("StartConverting1")->isEnabled(), expected.convert);
        QCOMPARE(driver().action("StartEncoding1")->isEnabled(), expected.convert);
        QCOMPARE(driver().action("PauseConverting1")->isEnabled(), expected.pause);
        QCOMPARE(driver().action("Pause1")->isEnabled(), expected.pause);
        QCOMPARE(driver().action("StopConverting1")->isEnabled(), expected.stop);
        QCOMPARE(driver().action("Stop1")->isEnabled(), expected.stop);
    }

    // What a stop during the first of two jobs leaves: that job cancelled, the next not started.
    void expect_stopped_in_the_first_job() {
        wait_for_end();
        expect_commands({true, false, false});
        QCOMPARE(int(job_at(0)->state), int(JOB_FINISHED));
        QCOMPARE(int(job_at(0)->error_code), int(RESULT_CANCELLED));
        QCOMPARE(int(job_at(1)->state), int(JOB_WAITING));
    }

    // The index of the row's icon in the strip; -1 when it shows none of them.
    int row_icon(int row) const {
        const qint64 shown = driver().list()->row(row)->icon(COLUMN_NAME).cacheKey();
        const QList<QIcon>& images = video_image_list();
        for (int index = 0; index < images.size(); ++index)
            if (images[index].cacheKey() == shown)
                return index;
        return -1;
    }

private slots:
    void initTestCase() {
        record_boxes();
        clip_with_audio();
        sound_only();
        two_audio_streams();
    }

    void start_up_state() {
        QCOMPARE(form->windowTitle(), QStringLiteral("KIVO AVI WMV MOV VOB to WMA Converter"));
        QCOMPARE(driver().profiles()->count(), OUTPUT_PROFILE_COUNT);
        QCOMPARE(driver().profiles()->currentIndex(), 0);
        QCOMPARE(driver().profiles()->currentText(),
                 QStringLiteral("WMA - Windows Media Audio (*.wma)"));
        QCOMPARE(driver().profiles()->itemText(27), QStringLiteral("MOV - QuickTime (*.mov)"));
        QCOMPARE(driver().profiles()->itemText(28),
                 QStringLiteral("MP4 - H.264/AVC Video (*.mp4)"));
        QCOMPARE(driver().current_profile(), &output_profiles[0]);
        QVERIFY(driver().summary()->toPlainText().isEmpty());
        QVERIFY(driver().current_job() == nullptr);
        // Every named control of the seven pages starts disabled.
        int controls = 0;
        for (int page = 0; page < driver().pages()->count(); ++page)
            for (QWidget* control : driver().pages()->widget(page)->findChildren<QWidget*>())
                if (!control->objectName().isEmpty() &&
                    !control->objectName().startsWith(QLatin1String("qt_"))) {
                    ++controls;
                    QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
                }
        QVERIFY(controls > 100);
        expect_commands({true, false, false});
        QVERIFY(!driver().action("DeleteBtn")->isEnabled());
        QVERIFY(!driver().action("Delete1")->isEnabled());
        QVERIFY(!driver().action("Delete2")->isEnabled());
        QVERIFY(!driver().capacity_text()->isEnabled());
        QCOMPARE(driver().main_gauge()->maximum(), 100);
        QCOMPARE(driver().list()->columnCount(), 7);
        QCOMPARE(driver().list()->headerItem()->text(COLUMN_STATUS), QStringLiteral("Status"));
        QCOMPARE(driver().action("DeleteBtn")->toolTip(),
                 QStringLiteral("Delete the selected  video conversion"));
    }

    // With no stored settings the skin is one of the two tick-count defaults, written at once,
    // and the default output folder is the videos folder, created when missing.
    void first_start_without_settings() {
        const QString stored = QSettings(QStringLiteral("KIVOSOFT"), QStringLiteral("KIVOMOVTOWMA"))
                                   .value(QStringLiteral("SkinName"))
                                   .toString();
        QVERIFY2(stored == QStringLiteral("Morden") || stored == QStringLiteral("Green Morph"),
                 qPrintable(stored));
        QCOMPARE(driver().row_gauge_skin(),
                 QString::fromLatin1(stored == QStringLiteral("Morden") ? "statusgauge" : "gauge"));
        QCOMPARE(driver().default_output_dir(), videos());
        QVERIFY(QFileInfo(videos()).isDir());
    }

    void stored_settings_are_used() {
        form.reset();
        {
            QSettings settings(QStringLiteral("KIVOSOFT"), QStringLiteral("KIVOMOVTOWMA"));
            settings.setValue(QStringLiteral("SkinName"), QStringLiteral("progressive blue"));
            settings.setValue(QStringLiteral("outputing_path"), home + QStringLiteral("/out"));
        }
        form = std::make_unique<TKIVOVideoForm>();
        QCOMPARE(driver().skin_name(), QStringLiteral("Progressive Blue"));
        QCOMPARE(driver().row_gauge_skin(), QStringLiteral("statusgauge"));
        QCOMPARE(QSettings(QStringLiteral("KIVOSOFT"), QStringLiteral("KIVOMOVTOWMA"))
                     .value(QStringLiteral("SkinName"))
                     .toString(),
                 QStringLiteral("Progressive Blue"));
        QCOMPARE(driver().default_output_dir(), home + QStringLiteral("/out"));
    }

    void choosing_the_default_output_directory() {
        add({sound_only()});
        const QString chosen = home + QStringLiteral("/chosen");
        QDir().mkpath(chosen);
        QFileDialog* dialog = driver().folder_dialog();
        QTimer guard;
        guard.setInterval(5000);
        connect(&guard, &QTimer::timeout, dialog, &QDialog::reject);
        guard.start();
        QTimer::singleShot(0, dialog, [dialog, chosen] {
            auto* name_line = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name_line);
            name_line->setText(chosen);
            QTest::keyClick(name_line, Qt::Key_Return);
        });
        driver().press("Chooseoutputfilename1");
        QCOMPARE(driver().default_output_dir(), chosen);
        QCOMPARE(QSettings(QStringLiteral("KIVOSOFT"), QStringLiteral("KIVOMOVTOWMA"))
                     .value(QStringLiteral("outputing_path"))
                     .toString(),
                 chosen);
        // The existing job keeps its name; new jobs go to the chosen folder.
        QCOMPARE(driver().row_text(0, COLUMN_OUTPUT_FILE),
                 videos() + QStringLiteral("/window_sound.wma"));
        add({clip_with_audio()});
        QCOMPARE(driver().row_text(1, COLUMN_OUTPUT_FILE),
                 chosen + QStringLiteral("/window_clip.wma"));
    }

    void adding_three_files_with_a_bad_one_in_the_middle() {
        add({clip_with_audio(), kivo::test::not_media_file(), sound_only()});
        QCOMPARE(int(boxes.size()), 1);
        QCOMPARE(boxes[0].caption, QStringLiteral("ERROR"));
        // The rule's text, then which file it was.
        QCOMPARE(boxes[0].text, QStringLiteral("Failed to open video file!\n") +
                                    QString::fromStdString(kivo::test::not_media_file()));
        QCOMPARE(driver().list()->row_count(), 2);
        TJobItem* video = driver().list()->row(0);
        TJobItem* sound = driver().list()->row(1);
        QCOMPARE(video->checkState(COLUMN_NAME), Qt::Checked);
        QCOMPARE(sound->checkState(COLUMN_NAME), Qt::Checked);
        QVERIFY(driver().list()->selectedItems().isEmpty());
        QVERIFY(driver().summary()->toPlainText().isEmpty());

        QCOMPARE(video->text(COLUMN_NAME), QString::fromStdString(clip_with_audio()));
        QCOMPARE(video->text(COLUMN_TYPE), QStringLiteral("avi"));
        QCOMPARE(video->text(COLUMN_TARGET), QStringLiteral("WMA - Windows Media Audio"));
        QCOMPARE(video->text(COLUMN_DURATION), QStringLiteral("00:00:01.0"));
        QCOMPARE(video->text(COLUMN_SIZE), QStringLiteral("160x120"));
        QCOMPARE(video->text(COLUMN_OUTPUT_FILE), videos() + QStringLiteral("/window_clip.wma"));
        QVERIFY(video->text(COLUMN_STATUS).isEmpty());
        // A source without video leaves the size empty.
        QCOMPARE(sound->text(COLUMN_TYPE), QStringLiteral("wav"));
        QVERIFY(sound->text(COLUMN_SIZE).isEmpty());
        QCOMPARE(sound->text(COLUMN_DURATION), QStringLiteral("00:00:01.0"));
    }

    void files_chosen_in_the_open_dialog_become_jobs() {
        QFileDialog* dialog = driver().open_dialog();
        // Never left waiting: a dialog still open after a while is cancelled.
        QTimer guard;
        guard.setInterval(5000);
        connect(&guard, &QTimer::timeout, dialog, &QDialog::reject);
        guard.start();

        QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        driver().press("NewBtn");
        QCOMPARE(driver().list()->row_count(), 0);

        const QFileInfo sound(QString::fromStdString(sound_only()));
        // As a user does: the file's path typed into the name line, then Enter.
        QTimer::singleShot(0, dialog, [dialog, sound] {
            auto* name_line = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name_line);
            name_line->setText(sound.absoluteFilePath());
            QTest::keyClick(name_line, Qt::Key_Return);
        });
        driver().press("Open1");
        QCOMPARE(driver().list()->row_count(), 1);
        QCOMPARE(driver().row_text(0, COLUMN_NAME), sound.absoluteFilePath());
        QVERIFY(boxes.empty());
    }

    void dropped_files_become_jobs_and_cancel_keeps_what_was_added() {
        auto drop = [this](const std::vector<std::string>& paths) {
            QMimeData data;
            QList<QUrl> urls;
            for (const std::string& path : paths)
                urls << QUrl::fromLocalFile(QString::fromStdString(path));
            data.setUrls(urls);
            // As a desktop delivers it: the drag enters the list, then drops.
            QWidget* target = driver().list()->viewport();
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
        };
        drop({sound_only()});
        QCOMPARE(driver().list()->row_count(), 1);

        // A cancel that comes while the box for the bad file is up ends the adding after it.
        on_box = [this](const shown_box&) {
            auto* progress = form->findChild<QProgressDialog*>(QStringLiteral("AddFilesProgress"));
            QVERIFY(progress);
            progress->cancel();
        };
        std::vector<std::string> many = {clip_with_audio(), kivo::test::not_media_file()};
        many.resize(12, sound_only());
        drop(many);
        QCOMPARE(int(boxes.size()), 1);
        QCOMPARE(driver().list()->row_count(), 2);
    }

    // A file manager proposes a move when the user drags with Shift held: the list takes the
    // files as a copy, so that the file manager keeps them.
    void a_drop_is_taken_as_a_copy() {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(sound_only()))});
        QWidget* target = driver().list()->viewport();
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(QPoint(10, 10), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(enter.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(QPoint(12, 12), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(12, 12), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QCOMPARE(driver().list()->row_count(), 1);

        // A drag that can only be moved is not taken.
        QDragEnterEvent move_only(QPoint(10, 10), Qt::MoveAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
        QApplication::sendEvent(target, &move_only);
        QVERIFY(!move_only.isAccepted());
    }

    // A real box for a bad file among many, still up when the progress dialog's delay has
    // passed: it takes the user's click (through the window system, where a window blocked by
    // a later modal one gets none), and the files after it are added.
    void the_error_box_among_many_files_takes_the_click() {
        set_message_box_handler({});
        struct restore_recorder {
            TMainWindowTest* test;
            ~restore_recorder() { test->record_boxes(); }
        } restore{this};

        QString acknowledged;
        QTimer::singleShot(900, this, [&acknowledged] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY2(box, "the message box is not the window taking input");
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            QVERIFY(box->windowHandle() && ok);
            const QString text = box->text();
            QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                              ok->mapTo(box, ok->rect().center()));
            if (!box->isVisible())
                acknowledged = text;
        });
        // Never left waiting: whatever modal window is still up after a while is closed.
        QTimer guard;
        guard.setInterval(5000);
        connect(&guard, &QTimer::timeout, this, [] {
            while (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* progress = qobject_cast<QProgressDialog*>(modal))
                    progress->cancel();
                else if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    break;
            }
        });
        guard.start();

        std::vector<std::string> many = {clip_with_audio(), kivo::test::not_media_file()};
        many.resize(6, sound_only());
        add(many);
        QCOMPARE(acknowledged, QStringLiteral("Failed to open video file!\n") +
                                   QString::fromStdString(kivo::test::not_media_file()));
        QCOMPARE(driver().list()->row_count(), 5);
    }

    // A job holds its source open only while it converts: a list far longer than the limit
    // of open files is added whole, without a box.
    void a_list_longer_than_the_open_file_limit() {
        constexpr int files = 150;
        const std::string folder = kivo::test::make_temp_dir("window-many");
        const std::vector<std::string> names =
            kivo::test::many_names_for(sound_only(), folder, files);
        {
            const kivo::test::LoweredOpenFileLimit limit(40);
            add(names);
        }
        std::filesystem::remove_all(folder);
        QVERIFY2(boxes.empty(), boxes.empty() ? "" : qPrintable(boxes[0].text));
        QCOMPARE(driver().list()->row_count(), files);
    }

    void selecting_a_row_shows_its_summary() {
        add({clip_with_audio(), sound_only()});
        select_rows({0});
        QCOMPARE(driver().current_job(), job_at(0));
        QCOMPARE(driver().pages()->current_job(), job_at(0));
        QVERIFY(driver().pages()->OutputVideoFileEdit->isEnabled());
        QCOMPARE(driver().pages()->OutputVideoFileEdit->text(),
                 videos() + QStringLiteral("/window_clip.wma"));
        QVERIFY(driver().action("DeleteBtn")->isEnabled());
        QTextDocument* summary = driver().summary()->document();
        QCOMPARE(summary->firstBlock().text(), QStringLiteral("Summary:"));
        QVERIFY(summary->toPlainText().contains(QStringLiteral("  Size:       160x120")));
        const QTextCharFormat heading = summary->firstBlock().begin().fragment().charFormat();
        QVERIFY(heading.font().bold());
        QVERIFY(heading.font().underline());
        QVERIFY(QFontInfo(driver().summary()->font()).fixedPitch());
        QCOMPARE(driver().summary()->lineWrapMode(), QTextEdit::NoWrap);
        QVERIFY(driver().status_text().isEmpty());

        // The first selected row in list order is the current one.
        select_rows({1, 0});
        QCOMPARE(driver().current_job(), job_at(0));
        driver().list()->clearSelection();
        QVERIFY(driver().current_job() == nullptr);
        QVERIFY(driver().pages()->current_job() == nullptr);
        QVERIFY(!driver().pages()->OutputVideoFileEdit->isEnabled());
        QVERIFY(driver().summary()->toPlainText().isEmpty());
        QVERIFY(!driver().action("DeleteBtn")->isEnabled());
    }

    // Profile changes through the combo box.
    void profile_changes() {
        // Without a selected job no job changes; the next new job takes the profile.
        add({clip_with_audio()});
        choose_profile("DVD Video Format");
        QCOMPARE(QString::fromUtf8(job_at(0)->profile_name),
                 QStringLiteral("WMA - Windows Media Audio"));
        add({clip_with_audio()});
        QCOMPARE(QString::fromUtf8(job_at(1)->profile_name), QStringLiteral("DVD Video Format"));
        QCOMPARE(job_at(1)->frame_width, 720);

        // DVD to AVI on the selected job: rate control reset, DVD muxing and size kept.
        select_rows({1});
        QCOMPARE(driver().profiles()->currentText(), QStringLiteral("DVD Video Format (*.vob)"));
        choose_profile("AVI - Audio-Video Interleaved");
        _JOB_BLOCK* job = job_at(1);
        QCOMPARE(QString::fromUtf8(job->profile_name),
                 QStringLiteral("AVI - Audio-Video Interleaved"));
        QCOMPARE(job->rc_max_rate, 0);
        QCOMPARE(job->mux_packet_size, 2048);
        QCOMPARE(job->mux_rate, 10080000);
        QCOMPARE(job->frame_width, 720);
        QCOMPARE(job->gop_size, 18);
        TJobItem* row = driver().list()->row(1);
        QCOMPARE(row->text(COLUMN_TARGET), QStringLiteral("AVI - Audio-Video Interleaved"));
        QCOMPARE(row->text(COLUMN_OUTPUT_FILE), videos() + QStringLiteral("/window_clip.avi"));
        QCOMPARE(driver().profiles()->currentText(),
                 QStringLiteral("AVI - Audio-Video Interleaved (*.avi)"));

        // PSP then MPEG-4: the thumbnail flag goes and the pixel format is back to 0.
        choose_profile("PSP Video Format");
        QCOMPARE(job->make_psp_thumbnail, 1);
        choose_profile("MPEG-4 Video Format");
        QCOMPARE(job->make_psp_thumbnail, 0);
        QCOMPARE(job->pixel_format, 0);
        // The other row was not touched.
        QCOMPARE(QString::fromUtf8(job_at(0)->profile_name),
                 QStringLiteral("WMA - Windows Media Audio"));
    }

    void icon_strip() {
        const QList<QIcon>& images = video_image_list();
        QCOMPARE(images.size(), 78);
        // The busy frames differ from each other and from the idle icon.
        QSet<QByteArray> looks;
        for (int index = ROW_ICON_BUSY_FIRST; index < ROW_ICON_BUSY_FIRST + ROW_ICON_BUSY_COUNT;
             ++index) {
            const QImage frame = images[index].pixmap(16, 16).toImage();
            looks.insert(
                QByteArray(reinterpret_cast<const char*>(frame.constBits()), frame.sizeInBytes()));
        }
        const QImage idle = images[ROW_ICON_IDLE].pixmap(16, 16).toImage();
        looks.insert(
            QByteArray(reinterpret_cast<const char*>(idle.constBits()), idle.sizeInBytes()));
        QCOMPARE(looks.size(), ROW_ICON_BUSY_COUNT + 1);
        add({sound_only()});
        QCOMPARE(row_icon(0), ROW_ICON_IDLE);
    }

    void select_all_and_unselect_all() {
        add({clip_with_audio(), sound_only()});
        driver().press("UnselectAll1");
        for (int row = 0; row < 2; ++row)
            QCOMPARE(driver().list()->row(row)->checkState(COLUMN_NAME), Qt::Unchecked);
        driver().press("SelectAll2");
        for (int row = 0; row < 2; ++row)
            QCOMPARE(driver().list()->row(row)->checkState(COLUMN_NAME), Qt::Checked);
        QVERIFY(driver().list()->selectedItems().isEmpty());
    }

    void stream_menus() {
        form->VideoPopupMenuPopup();
        QVERIFY(!driver().menu("ChooseVideoStream1")->isEnabled());
        QVERIFY(!driver().menu("ChooseAudioStream1")->isEnabled());

        add({two_audio_streams()});
        select_rows({0});
        form->VideoPopupMenuPopup();
        QVERIFY(driver().menu("ChooseVideoStream1")->isEnabled());
        QVERIFY(driver().menu("ChooseAudioStream1")->isEnabled());
        const QList<QAction*> video = driver().menu("ChooseVideoStream1")->actions();
        const QList<QAction*> audio = driver().menu("ChooseAudioStream1")->actions();
        QCOMPARE(video.size(), 1);
        QCOMPARE(video[0]->text(), QStringLiteral("Video #0: mpeg4"));
        QVERIFY(video[0]->isChecked());
        QCOMPARE(audio.size(), 2);
        QCOMPARE(audio[0]->text(), QStringLiteral("Audio #0: mp2 (mono)"));
        QCOMPARE(audio[1]->text(), QStringLiteral("Audio #1: mp2 (mono)"));
        QVERIFY(audio[0]->isChecked());
        QVERIFY(!audio[1]->isChecked());

        audio[1]->trigger();
        QCOMPARE(job_at(0)->audio_stream_choice, 3);
        form->VideoPopupMenuPopup();
        QVERIFY(driver().menu("ChooseAudioStream1")->actions()[1]->isChecked());
        QVERIFY(!driver().menu("ChooseAudioStream1")->actions()[0]->isChecked());

        // A container that shows stream ids puts them in the captions.
        add({program_stream()});
        select_rows({1});
        form->VideoPopupMenuPopup();
        QCOMPARE(driver().menu("ChooseVideoStream1")->actions().value(0)->text(),
                 QStringLiteral("Video #0[0x1e0]: mpeg1video"));
        QCOMPARE(driver().menu("ChooseAudioStream1")->actions().value(0)->text(),
                 QStringLiteral("Audio #0[0x1c0]: mp2 (mono)"));
        select_rows({0});
        form->VideoPopupMenuPopup();

        // An entry whose stream no longer exists changes nothing.
        auto* stale =
            qobject_cast<TKIVOMenuItem*>(driver().menu("ChooseAudioStream1")->actions()[0]);
        QVERIFY(stale);
        stale->stream_index = 99;
        stale->trigger();
        QCOMPARE(job_at(0)->audio_stream_choice, 3);
    }

    void status_cell_drawing() {
        add({clip_with_audio()});
        _JOB_BLOCK* job = job_at(0);
        form->resize(1400, 800);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Text is drawn smoothed: look for pixels close to the wanted colour.
        auto cell_has = [this](const QColor& wanted) {
            TVideoListView* list = driver().list();
            const QRect cell = list->visualRect(list->model()->index(0, COLUMN_STATUS));
            const QImage image = list->viewport()->grab().toImage();
            const QRect inside = cell.intersected(image.rect());
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    if (const QColor seen = image.pixelColor(x, y);
                        std::abs(seen.red() - wanted.red()) < 60 &&
                        std::abs(seen.green() - wanted.green()) < 60 &&
                        std::abs(seen.blue() - wanted.blue()) < 60)
                        return true;
            return false;
        };
        // The pen that reads on the cell's background: blue or a deep red on the light rows,
        // light variants on a dark selection.
        auto result_pen = [this](bool success) {
            TVideoListView* list = driver().list();
            const QRect cell = list->visualRect(list->model()->index(0, COLUMN_STATUS));
            const QImage image = list->viewport()->grab().toImage();
            return result_text_colour(success, image.pixelColor(cell.topLeft() + QPoint(1, 1)));
        };
        job->state = JOB_FINISHED;
        job->error_code = RESULT_SUCCESS;
        QVERIFY(cell_has(result_pen(true)));
        QVERIFY(!cell_has(result_pen(false)));
        job->error_code = RESULT_OUTPUT_OPEN;
        QVERIFY(cell_has(result_pen(false)));
        job->state = JOB_WAITING;
        QVERIFY(!cell_has(result_pen(false)));

        // A selected row in the skins where the result was hard to read, and a light one.
        job->state = JOB_FINISHED;
        select_rows({0});
        for (const char* skin : {"X Factor", "Ampix", "Sport", "Morden"}) {
            QVERIFY(apply_skin(QString::fromLatin1(skin)));
            for (const bool success : {false, true}) {
                job->error_code = success ? RESULT_SUCCESS : RESULT_OUTPUT_OPEN;
                QVERIFY2(cell_has(result_pen(success)), skin);
            }
        }

        QCOMPARE(elapsed_text(65), QStringLiteral("00:01:05"));
        QCOMPARE(elapsed_text(360000), QStringLiteral("100:00:00"));
    }

    // The conversion commands' glyphs are drawn in their button's text colour, which every
    // skin sets to read on its tool bar, for enabled and disabled buttons alike.
    void tool_bar_glyphs_follow_the_skin() {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        for (const QString& skin : skin_names()) {
            QVERIFY(apply_skin(skin));
            for (QAction* command :
                 {driver().action("ConvertStopBtn"), driver().action("PauseConvertingBtn"),
                  driver().action("ConvertBtn")}) {
                QWidget* button = driver().tool_bar()->widgetForAction(command);
                const QColor pen = button->palette().color(button->isEnabled() ? QPalette::Active
                                                                               : QPalette::Disabled,
                                                           button->foregroundRole());
                // The icon sits above the caption: count its pixels of the pen's colour.
                const QImage look = button->grab().toImage();
                int glyph_pixels = 0;
                for (int y = 0; y < look.height() / 2; ++y)
                    for (int x = 0; x < look.width(); ++x)
                        if (const QColor seen = look.pixelColor(x, y);
                            std::abs(seen.red() - pen.red()) < 16 &&
                            std::abs(seen.green() - pen.green()) < 16 &&
                            std::abs(seen.blue() - pen.blue()) < 16)
                            ++glyph_pixels;
                QVERIFY2(glyph_pixels > 40, qPrintable(QStringLiteral("%1 in %2: %3 pixels")
                                                           .arg(command->objectName(), skin)
                                                           .arg(glyph_pixels)));
            }
        }
    }

    // The window fits a 1024-pixel screen: the settings pages scroll instead of being cut,
    // and showing one changes the window's width neither there nor at the start-up size.
    void window_fits_a_small_screen_and_keeps_its_width() {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY2(form->minimumSizeHint().width() <= 1024,
                 qPrintable(QString::number(form->minimumSizeHint().width())));
        for (const int width : {form->width(), 1024}) {
            form->resize(width, 720);
            QTRY_COMPARE(form->width(), width);
            for (int index = 0; index < driver().pages()->count(); ++index) {
                driver().pages()->setCurrentIndex(index);
                QApplication::processEvents();
                QCOMPARE(form->width(), width);
                auto* page = qobject_cast<QScrollArea*>(driver().pages()->widget(index));
                QVERIFY(page && page->widget());
                QWidget* content = page->widget();
                QVERIFY2(content->width() >= content->minimumSizeHint().width(),
                         qPrintable(driver().pages()->tabText(index)));
            }
        }
    }

    // No skin cuts a caption of the player console: each button is as wide as its text needs.
    void player_console_captions_fit_in_every_skin() {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        for (const QString& skin : skin_names()) {
            QVERIFY(apply_skin(skin));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (QPushButton* button : driver().console()->findChildren<QPushButton*>())
                QVERIFY2(button->width() >= button->sizeHint().width(),
                         qPrintable(QStringLiteral("%1 in %2: %3 < %4")
                                        .arg(button->text(), skin)
                                        .arg(button->width())
                                        .arg(button->sizeHint().width())));
        }
    }

    // Two checked rows from Start to "Success", with the commands' states at every step.
    void conversion_of_two_checked_rows() {
        add({clip_with_audio(), sound_only(), clip_with_audio()});
        driver().check_row(1, false);
        // The same source twice: the second gets a name of its own, or it would be refused
        // for replacing the first one's file.
        copy_text(job_at(2)->output_file_name,
                  (videos() + QStringLiteral("/window_clip_again.wma")).toLocal8Bit().constData());
        const QString first = QString::fromUtf8(job_at(0)->output_file_name);
        QFile::remove(first);
        driver().press("ConvertBtn");
        QVERIFY(driver().converting());
        expect_commands({false, true, true});
        QCOMPARE(driver().list()->header()->visualIndex(COLUMN_STATUS), 3);
        wait_for_end();
        expect_commands({true, false, false});
        QCOMPARE(driver().list()->header()->visualIndex(COLUMN_STATUS), 6);
        QCOMPARE(int(job_at(0)->state), int(JOB_FINISHED));
        QCOMPARE(int(job_at(0)->error_code), int(RESULT_SUCCESS));
        QCOMPARE(int(job_at(1)->state), int(JOB_WAITING));
        QCOMPARE(int(job_at(2)->state), int(JOB_FINISHED));
        QCOMPARE(int(job_at(2)->error_code), int(RESULT_SUCCESS));
        QCOMPARE(row_icon(0), ROW_ICON_IDLE);
        QCOMPARE(row_icon(2), ROW_ICON_IDLE);
        QCOMPARE(kivo::test::probe_stream_count(first.toStdString(), "a"), 1);
        QCOMPARE(kivo::test::probe_stream_count(first.toStdString(), "v"), 0);
        QVERIFY(driver().status_text().isEmpty());
        QCOMPARE(driver().main_gauge()->value(), 0);

        // The result line of a finished job, in blue.
        select_rows({2});
        QCOMPARE(driver().status_text(),
                 QStringLiteral("The Video converting has been successufully done!"));
        QVERIFY(driver().status_style().contains(QColor(Qt::blue).name()));
        // A waiting job empties the panel.
        select_rows({1});
        QVERIFY(driver().status_text().isEmpty());
    }

    // The window finishes a converted job: a job of a PSP profile gets its thumbnail beside
    // its output, a job of another profile none.
    void a_finished_psp_job_gets_its_thumbnail() {
        QDir().mkpath(videos());
        for (const bool psp : {true, false}) {
            const QString output = videos() + (psp ? "/psp_job.avi" : "/other_job.avi");
            QVERIFY(QFile::copy(QString::fromStdString(clip_with_audio()), output));
            _JOB_BLOCK job;
            copy_text(job.output_file_name, output.toLocal8Bit().constData());
            job.make_psp_thumbnail = psp;
            TMainWindowConverterOwner(form.get()).finish_output(&job);
            const std::string thumbnail = thumbnail_file_name(output.toStdString());
            QCOMPARE(std::filesystem::exists(thumbnail), psp);
            if (psp)
                QCOMPARE(probe_value(thumbnail, "stream=width,height", "v:0"), std::string("160"));
        }
    }

    // The tool bar takes no focus: a title still being typed when Start is clicked is stored
    // before the converter takes the job, and lands in the file.
    void an_edit_being_typed_is_stored_before_the_start() {
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        add({clip_with_audio()});
        select_rows({0});
        QLineEdit* title = driver().pages()->TitileEdit;
        title->setFocus();
        QTRY_VERIFY(title->hasFocus());
        QTest::keyClicks(title, QStringLiteral("typed before the start"));
        driver().press("ConvertBtn");
        wait_for_end();
        QCOMPARE(QString::fromStdString(job_at(0)->title),
                 QStringLiteral("typed before the start"));
        QCOMPARE(kivo::test::probe_value(job_at(0)->output_file_name, "format_tags=title"),
                 std::string("typed before the start"));
        QVERIFY(boxes.empty());
    }

    void pause_resume_and_stop() {
        one_job_at_a_time();
        // A video profile keeps the long clip converting for a while.
        choose_profile("MPEG-4 Video Format");
        add({long_clip(), clip_with_audio()});
        driver().press("ConvertBtn");
        // Wait until the first job converts, so that it is the one that is stopped.
        QTRY_COMPARE_WITH_TIMEOUT(int(job_at(0)->state), int(JOB_CONVERTING), 10000);
        select_rows({0});
        // A converting row shows a busy frame.
        QVERIFY(row_icon(0) >= ROW_ICON_BUSY_FIRST);
        QVERIFY(row_icon(0) < ROW_ICON_BUSY_FIRST + ROW_ICON_BUSY_COUNT);
        // A converting job can be neither deleted nor changed.
        QVERIFY(!driver().action("DeleteBtn")->isEnabled());
        form->DeleteBtnClick();
        QCOMPARE(int(boxes.size()), 1);
        QCOMPARE(boxes[0].text,
                 QStringLiteral("You can't delete this video when it is converting"));
        QCOMPARE(driver().list()->row_count(), 2);
        QVERIFY(!driver().profiles()->isEnabled());
        QVERIFY(!driver().pages()->OutputVideoFileEdit->isEnabled());
        form->OutputProfileComboBoxChange();
        QCOMPARE(QString::fromUtf8(job_at(0)->profile_name), QStringLiteral("MPEG-4 Video Format"));
        form->VideoPopupMenuPopup();
        QVERIFY(!driver().menu("ChooseAudioStream1")->isEnabled());

        driver().press("PauseConvertingBtn");
        expect_commands({true, false, true});
        const TVideoConverterThread* thread = driver().converter();
        driver().press("ConvertBtn"); // resumes the same thread
        QCOMPARE(driver().converter(), thread);
        expect_commands({false, true, true});
        driver().press("PauseConvertingBtn");
        driver().press("ConvertStopBtn");
        expect_commands({true, false, false});
        expect_stopped_in_the_first_job();
        QVERIFY(driver().profiles()->isEnabled());
        QVERIFY(driver().pages()->OutputVideoFileEdit->isEnabled());
        QVERIFY(driver().action("DeleteBtn")->isEnabled());
        select_rows({1});
        select_rows({0});
        QVERIFY(driver().status_text().startsWith(QStringLiteral("ERROR: ")));
        QVERIFY(driver().status_style().contains(QColor(Qt::red).name()));
    }

    void folder_help_and_links_go_to_the_desktop() {
        TOpenedUrls opened;
        // Nothing selected: no folder.
        form->GotoFolderBtnClick();
        QVERIFY(opened.urls.isEmpty());

        add({clip_with_audio()});
        select_rows({0});
        struct folder_case {
            const char* output_name;
            QString folder;
        } cases[] = {
            {"", QString()},
            {"/clip.wma", QStringLiteral("/")},
            {"clip.wma", QDir::currentPath()},
        };
        form->GotoFolderBtnClick();
        QCOMPARE(opened.urls.value(0).toLocalFile(), videos());
        for (const folder_case& one : cases) {
            opened.urls.clear();
            copy_text(job_at(0)->output_file_name, one.output_name);
            form->GotoFolderBtnClick();
            if (one.folder.isEmpty())
                QVERIFY(opened.urls.isEmpty());
            else
                QCOMPARE(opened.urls.value(0).toLocalFile(), one.folder);
        }

        opened.urls.clear();
        driver().press("HelpBtn");
        const QString help = opened.urls.value(0).toLocalFile();
        QCOMPARE(help, QCoreApplication::applicationDirPath() +
                           QStringLiteral("/kivovideoconverter.html"));

        opened.urls.clear();
        driver().press("Home1");
        driver().press("Support1");
        QCOMPARE(opened.urls.size(), 2);
        QCOMPARE(opened.urls[0].scheme(), QStringLiteral("https"));
        QCOMPARE(opened.urls[1].scheme(), QStringLiteral("mailto"));
        QCOMPARE(QUrlQuery(opened.urls[1]).queryItemValue(QStringLiteral("subject")),
                 QStringLiteral("I need help for KIVO AVI WMV MOV VOB to WMA Converter!"));
    }

    // The off-screen platform opens nothing: with no handler each command says what it could
    // not open instead of leaving the click unanswered.
    void folder_help_and_links_without_a_desktop_program() {
        add({clip_with_audio()});
        select_rows({0});
        form->GotoFolderBtnClick();
        driver().press("HelpBtn");
        driver().press("Home1");
        driver().press("Support1");
        QCOMPARE(int(boxes.size()), 4);
        for (const shown_box& box : boxes) {
            QCOMPARE(box.caption, QStringLiteral("ERROR"));
            QVERIFY2(box.text.startsWith(QStringLiteral("No program of the desktop opens ")),
                     qPrintable(box.text));
        }
        QVERIFY(boxes[0].text.endsWith(videos()));
        QVERIFY(boxes[1].text.endsWith(QStringLiteral("/kivovideoconverter.html")));
    }

    void hints_show_in_the_status_panel() {
        QStatusTipEvent tip(QStringLiteral("Add Video Files ..."));
        QApplication::sendEvent(form.get(), &tip);
        QCOMPARE(driver().status_text(), QStringLiteral("Add Video Files ..."));
        QStatusTipEvent two_part(QStringLiteral("Short|The long part"));
        QApplication::sendEvent(form.get(), &two_part);
        QCOMPARE(driver().status_text(), QStringLiteral("The long part"));
    }

    // The log shows the lines of the jobs of the last start only.
    void start_clears_the_codec_log() {
        const QString sources = home + QStringLiteral("/sources");
        QDir().mkpath(sources);
        std::vector<std::string> files;
        for (const char* name : {"earlier.avi", "later.avi"}) {
            const QString file = sources + QLatin1Char('/') + QLatin1String(name);
            QFile::remove(file);
            QVERIFY(QFile::copy(QString::fromStdString(clip_with_audio()), file));
            files.push_back(file.toStdString());
        }
        choose_profile("MPEG-4 Video Format");
        add(files);
        const auto tags = [this] {
            QSet<QString> seen;
            for (const QString& line : driver().codec_log_lines())
                if (line.contains(QStringLiteral(": ")))
                    seen << line.section(QStringLiteral(": "), 0, 0);
            return seen;
        };
        driver().check_row(1, false);
        driver().press("ConvertBtn");
        wait_for_end();
        QCOMPARE(tags(), QSet<QString>{QStringLiteral("earlier.avi")});
        driver().check_row(0, false);
        driver().check_row(1, true);
        driver().press("ConvertBtn");
        wait_for_end();
        QCOMPARE(tags(), QSet<QString>{QStringLiteral("later.avi")});
    }

    void stop_while_running() {
        one_job_at_a_time();
        choose_profile("MPEG-4 Video Format");
        add({long_clip(), clip_with_audio()});
        driver().press("StartEncoding1");
        // Stopped once it has written something: a stop before the output is open leaves none.
        QTRY_VERIFY_WITH_TIMEOUT(job_at(0)->progress_seconds > 0, 10000);
        driver().press("Stop1");
        expect_commands({false, true, false});
        // No further job is started after a stop.
        expect_stopped_in_the_first_job();
        // What was written up to the stop is kept.
        QVERIFY(QFileInfo::exists(QString::fromUtf8(job_at(0)->output_file_name)));
    }

    void start_with_an_empty_list_or_nothing_checked() {
        driver().press("ConvertBtn");
        QVERIFY(!driver().converting());
        add({sound_only()});
        driver().press("UnselectAll1");
        driver().press("ConvertBtn");
        wait_for_end();
        expect_commands({true, false, false});
        QCOMPARE(int(job_at(0)->state), int(JOB_WAITING));
    }

    // The Option menu's "Jobs at once": Automatic first and by default, then 1 to the number
    // of cores; kept with the other settings.
    void jobs_at_once_setting() {
        const QList<QAction*> entries = driver().menu("JobsAtOnce1")->actions();
        QStringList captions;
        for (QAction* entry : entries)
            if (!entry->isSeparator())
                captions << entry->text();
        QStringList expected = {QStringLiteral("Automatic")};
        for (int jobs = 1; jobs <= usable_cores(); ++jobs)
            expected << QString::number(jobs);
        QCOMPARE(captions, expected);
        QCOMPARE(driver().jobs_at_once(), 0);
        QVERIFY(entries.first()->isChecked());

        entries.last()->trigger();
        QCOMPARE(driver().jobs_at_once(), usable_cores());
        QCOMPARE(QSettings(QStringLiteral("KIVOSOFT"), QStringLiteral("KIVOMOVTOWMA"))
                     .value(QStringLiteral("JobsAtOnce"))
                     .toInt(),
                 usable_cores());
        for (const auto& [stored, shown] : {std::pair{2, std::min(2, usable_cores())},
                                            std::pair{999, usable_cores()}, std::pair{-3, 0}}) {
            form.reset();
            QSettings(QStringLiteral("KIVOSOFT"), QStringLiteral("KIVOMOVTOWMA"))
                .setValue(QStringLiteral("JobsAtOnce"), stored);
            form = std::make_unique<TKIVOVideoForm>();
            QCOMPARE(driver().jobs_at_once(), shown);
            for (QAction* entry : driver().menu("JobsAtOnce1")->actions())
                QCOMPARE(entry->isChecked(),
                         !entry->isSeparator() && entry->data().toInt() == shown);
        }
    }

    // Three jobs at once of four (two on a two-core machine): the running rows convert, the
    // status bar tells the whole queue, Pause holds them, Stop ends them all and starts no
    // further job, and the codec log shows each job's lines together in list order.
    void three_jobs_at_once() {
        const int at_once = std::min(3, usable_cores());
        if (at_once < 2)
            QSKIP("a single core runs one job at a time");
        const QString sources = home + QStringLiteral("/sources");
        QDir().mkpath(sources);
        std::vector<std::string> files;
        for (const char* name : {"first.avi", "second.avi", "third.avi", "fourth.avi"}) {
            const QString file = sources + QLatin1Char('/') + QLatin1String(name);
            QFile::remove(file);
            QVERIFY(QFile::copy(QString::fromStdString(long_clip()), file));
            files.push_back(file.toStdString());
        }
        // "Automatic", a separator, then 1, 2, 3...
        driver().menu("JobsAtOnce1")->actions().at(at_once + 1)->trigger();
        QCOMPARE(driver().jobs_at_once(), at_once);
        choose_profile("AVI - Audio-Video Interleaved");
        add(files);
        driver().press("ConvertBtn");
        const auto all_running = [&] {
            for (int row = 0; row < at_once; ++row)
                if (job_at(row)->state != JOB_CONVERTING || job_at(row)->progress_seconds == 0 ||
                    kivo::test::size_being_written(job_at(row)->output_file_name) <= 0)
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(all_running(), 20000);
        const QString queue =
            QStringLiteral("0 done, %1 running, %2 waiting (").arg(at_once).arg(4 - at_once);
        QTRY_VERIFY_WITH_TIMEOUT(driver().status_text().startsWith(queue), 5000);
        QCOMPARE(driver().main_gauge()->format(), QStringLiteral("%p%"));

        driver().press("PauseConvertingBtn");
        expect_commands({true, false, true});
        driver().wait_until_paused();
        // Each file is still under the name it is written to until its job ends.
        std::vector<long long> sizes;
        std::vector<const _JOB_BLOCK*> running;
        for (int row = 0; row < at_once; ++row) {
            sizes.push_back(kivo::test::size_being_written(job_at(row)->output_file_name));
            running.push_back(job_at(row));
        }
        // A stretch of the pause that every job has seen writes nothing.
        driver().wait_for_held_looks(running, 3);
        for (int row = 0; row < at_once; ++row) {
            QCOMPARE(kivo::test::size_being_written(job_at(row)->output_file_name), sizes[row]);
            QCOMPARE(int(job_at(row)->state), int(JOB_CONVERTING));
        }
        for (int row = at_once; row < 4; ++row)
            QCOMPARE(int(job_at(row)->state), int(JOB_WAITING));

        driver().press("ConvertStopBtn");
        wait_for_end();
        for (int row = 0; row < at_once; ++row) {
            QCOMPARE(int(job_at(row)->error_code), int(RESULT_CANCELLED));
            QVERIFY(kivo::test::decodes_cleanly(job_at(row)->output_file_name));
        }
        for (int row = at_once; row < 4; ++row) {
            QCOMPARE(int(job_at(row)->state), int(JOB_WAITING));
            QVERIFY(!QFileInfo::exists(QString::fromUtf8(job_at(row)->output_file_name)));
        }

        const QStringList lines = driver().codec_log_lines();
        QStringList tags;
        for (const QString& line : lines) {
            const QString tag = line.section(QStringLiteral(": "), 0, 0);
            if (tags.isEmpty() || tags.last() != tag)
                tags << tag;
        }
        QCOMPARE(tags, QStringList({"first.avi", "second.avi", "third.avi"}).mid(0, at_once));
    }

    void closing_while_converting_stops_the_conversion() {
        choose_profile("MPEG-4 Video Format");
        add({long_clip()});
        driver().press("ConvertBtn");
        QTRY_COMPARE_WITH_TIMEOUT(int(job_at(0)->state), int(JOB_CONVERTING), 10000);
        form->close();
        QVERIFY(!driver().converting());
        QCOMPARE(int(job_at(0)->error_code), int(RESULT_CANCELLED));
    }
};

int main(int argc, char* argv[]) {
    return kivo::test::run_window_test<TMainWindowTest>(argc, argv);
}

#include "main_window_test.moc"

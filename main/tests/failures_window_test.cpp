// Clear failures: output folders made or refused with the system's reason, a profile that
// needs what the source lacks saying so, the stream menus telling tracks apart, and a refused
// value put back in its control.

#include "media_fixtures.h"
#include "settings_pages.h"
#include "settings_pages_driving.h"
#include "settings_pages_message.h"
#include "video_list_view.h"
#include "window_test_support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

using namespace kivo::test;

namespace {

// A German picture and an English stereo and a French 5.1 sound track.
std::string tracks_with_languages() {
    return fixture("window_languages.mkv");
}

} // namespace

class TFailuresWindowTest : public TWindowTestCase {
    Q_OBJECT

private slots:
    void initTestCase() {
        clip_with_audio();
        sound_only();
        tracks_with_languages();
    }

    // What the user reads of the job afterwards, whatever went wrong with its output.
    void each_failure_says_what_it_is() {
        const QString plain_file = home + QStringLiteral("/plain");
        QFile(plain_file).open(QIODevice::WriteOnly);
        const QString made = home + QStringLiteral("/new/folder/below");
        const struct {
            const char* profile;
            std::string source;
            QString output;
            QString line; // the result line of the selected job
        } cases[] = {
            {"AVI - Audio-Video Interleaved", clip_with_audio(), made + QStringLiteral("/out.avi"),
             QStringLiteral("The Video converting has been successufully done!")},
            {"AVI - Audio-Video Interleaved", clip_with_audio(),
             plain_file + QStringLiteral("/out.avi"),
             QStringLiteral("ERROR: Could not open output file. Not a directory")},
            {"PSP Video Format", sound_only(), home + QStringLiteral("/sound.mp4"),
             QStringLiteral("ERROR: The output format needs pictures, and the job has none.")},
        };
        for (const auto& c : cases) {
            start_window();
            choose_profile(c.profile);
            add({c.source});
            copy_text(job_at(0)->output_file_name, c.output.toUtf8().constData());
            select_rows({0});
            driver().press("ConvertBtn");
            wait_for_end();
            QCOMPARE(driver().status_text(), c.line);
        }
        QVERIFY(QFile::exists(made + QStringLiteral("/out.avi")));
    }

    // Several tracks of a kind are told apart by their languages and channels.
    void stream_menus_tell_tracks_apart() {
        add({tracks_with_languages(), clip_with_audio()});
        const struct {
            int row;
            QStringList video, audio;
        } cases[] = {
            {0,
             {QStringLiteral("Video #0: mpeg4 (ger)")},
             {QStringLiteral("Audio #0: ac3 (eng, stereo)"),
              QStringLiteral("Audio #1: ac3 (fre, 5.1(side))")}},
            {1, {QStringLiteral("Video #0: mpeg4")}, {QStringLiteral("Audio #0: mp2 (stereo)")}},
        };
        for (const auto& c : cases) {
            select_rows({c.row});
            form->VideoPopupMenuPopup();
            QStringList video, audio;
            for (QAction* entry : driver().menu("ChooseVideoStream1")->actions())
                video << entry->text();
            for (QAction* entry : driver().menu("ChooseAudioStream1")->actions())
                audio << entry->text();
            QCOMPARE(video, c.video);
            QCOMPARE(audio, c.audio);
        }
    }

    // A value the rule refuses does not stay in its control: the job's own is shown again.
    void a_refused_value_is_put_back() {
        QStringList refusals;
        set_settings_message_function([&](QWidget*, const QString& text) { refusals << text; });
        add({clip_with_audio()});
        select_rows({0});
        TOutputPageControl* pages = driver().pages();
        const struct {
            QWidget* control;
            QString refused;
        } cases[] = {
            {pages->FrameSizeComboBox, QStringLiteral("12x")},
            {pages->FrameRateComboBox, QStringLiteral("fast")},
            {pages->BitrateComboBox, QStringLiteral("0")},
            {pages->PadEdit, QStringLiteral("1;2")},
            {pages->CropEdit, QStringLiteral("1;2;x")},
            {pages->RCEQEdit, QStringLiteral("1/0")},
        };
        for (const auto& c : cases) {
            auto* combo = qobject_cast<QComboBox*>(c.control);
            QLineEdit* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(c.control);
            const QString shown = edit->text();
            const int before = int(refusals.size());
            type_into(edit, c.refused);
            leave(c.control);
            QVERIFY2(refusals.size() == before + 1, qPrintable(c.refused));
            QCOMPARE(edit->text(), shown);
        }
        set_settings_message_function({});
    }
};

int main(int argc, char* argv[]) {
    return run_window_test<TFailuresWindowTest>(argc, argv);
}

#include "failures_window_test.moc"

// The settings pages driven through their own controls: what a shown job looks like, the
// enable rules, the page families' lists, and the store handlers with their refusals.

#include "KIVOVideoRectForm.h"
#include "event_loop.h"
#include "output_profiles.h"
#include "settings_fuzz.h"
#include "settings_pages.h"
#include "settings_pages_controls.h"
#include "settings_pages_driving.h"
#include "settings_pages_message.h"
#include "skin_table.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>
#include <functional>
#include <memory>
#include <optional>

// Lets a QVariant carry the profile pointer, which is how QSignalSpy keeps signal arguments. It
// has to stand outside any namespace and before the first value<const OutputProfile*>().
Q_DECLARE_METATYPE(const OutputProfile*)

using namespace kivo::test;

namespace {

// Refusals in the order they were shown. Tests compare the whole list, so a second or unexpected
// refusal fails as surely as a missing one.
QStringList messages;

// Builds a job from a profile's preset alone, without a source file. The caller owns it and has to
// keep it alive while the pages show it, since they work on the same block.
std::unique_ptr<_JOB_BLOCK> make_job(const char* profile_name) {
    auto job = std::make_unique<_JOB_BLOCK>();
    const OutputProfile* profile = find_profile_by_name(profile_name);
    // An unknown profile name leaves the block as it was default-made, with no preset applied.
    if (profile)
        run_preset(profile, job.get());
    // Set after the preset, so that every job starts with the same known name. Nothing is written
    // there, as no test in this program converts.
    copy_text(job->output_file_name, "/tmp/out/clip.avi");
    return job;
}

// Collects the named controls of all pages. Qt's own helper widgets, such as the line edit inside
// a spin box, have no name or one starting with "qt_" and are left out.
QList<QWidget*> page_controls(TOutputPageControl& pages) {
    QList<QWidget*> controls;
    // Going page by page keeps the tab bar and the other parts of the tab widget itself out of the
    // list.
    for (int i = 0; i < pages.count(); ++i)
        for (QWidget* widget : pages.widget(i)->findChildren<QWidget*>())
            if (!widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_"))
                controls.append(widget);
    return controls;
}

// A spin edit with the designed range and the value, one key press, and the value after.
template <typename Value> struct ArrowCase {
    // An empty bound means the arrows have no designed limit on that side.
    std::optional<Value> minimum, maximum;
    Value value;
    Qt::Key key;
    Value after;
};

// Only the spin type has to be named by the caller; the value type and the number of cases are
// deduced from the array. Each case gets a spin edit of its own, so none starts from another's
// range or value.
template <typename Spin, typename Value, std::size_t case_count>
void check_arrows(const ArrowCase<Value> (&cases)[case_count]) {
    for (const ArrowCase<Value>& c : cases) {
        Spin spin;
        // The designed range binds the arrows only. setValue() may go beyond it, which is how the
        // cases imitate a value typed outside the range.
        spin.set_designed_range(c.minimum, c.maximum);
        spin.setValue(c.value);
        QTest::keyClick(&spin, c.key);
        // For real numbers QCOMPARE allows a small relative error, which vanishes at zero: an
        // expected 0.0 must be met exactly.
        QCOMPARE(spin.value(), c.after);
    }
}

} // namespace

// Each test drives the controls of freshly made pages, then looks at the job block, at the
// controls and at the collected refusals. Jobs are locals of the tests, while pages and messages
// are shared members and globals that init() renews before each test.
class SettingsPagesTest : public QObject {
    Q_OBJECT

private:
    // Owned here except in the tests that put the pages into a window; those release the pointer
    // at their end, because the window deletes its children.
    std::unique_ptr<TOutputPageControl> pages;

    // Puts a job on the pages the way most tests need it. Enabling comes first and showing second,
    // because showing knows the new job's state and can disable controls again, as it does for a
    // job that converts.
    void show(_JOB_BLOCK* job) {
        pages->set_pages_enabled(true);
        pages->show_job_settings(job);
        // Only what the test does afterwards counts, so refusals from before or during showing are
        // dropped.
        messages.clear();
    }

    // The returned pointer has to be kept in a variable: the pages refer to this block for as long
    // as it is shown. Handing the unique_ptr out does not move the block itself.
    std::unique_ptr<_JOB_BLOCK> shown_job(const char* profile_name) {
        auto job = make_job(profile_name);
        show(job.get());
        return job;
    }

    // For the real focus path: the pages in a shown, active window, which owns them from then
    // on (the test gives them up with pages.release() at its end). False when it is not active.
    bool in_active_window(QWidget& window) {
        auto* layout = new QVBoxLayout(&window);
        // The pointer is put back after the layout has taken the pages over, so that tests can go
        // on using `pages->`. From then on it and the window refer to the same widget.
        auto* owned = pages.release();
        layout->addWidget(owned);
        pages.reset(owned);
        window.show();
        QApplication::setActiveWindow(&window);
        // Focus events reach widgets only in the active window, and activation arrives through the
        // event loop, so it has to be waited for.
        return QTest::qWaitForWindowActive(&window);
    }

    // Shows the control's page and gives it the focus; false when it does not get it.
    bool focus_on(QWidget* control, int page) {
        // A control on a hidden page cannot hold the focus, so its page is made the current one
        // first.
        pages->setCurrentIndex(page);
        control->setFocus();
        // The wait ends as soon as the focus has arrived. The minute is only an upper limit for a
        // slow machine.
        return QTest::qWaitFor([control] { return control->hasFocus(); }, 60000);
    }

private slots:
    void initTestCase() {
        // Collects refusals instead of opening a modal box, which would block the run. It stays in
        // force for the whole class, so a test that swaps the function has to put this one back.
        set_settings_message_function([](QWidget*, const QString& text) { messages.append(text); });
    }

    void init() {
        // New pages for every test: the lists depend on the profile family shown last, so reused
        // pages would let one test's job decide what the next one sees.
        pages = std::make_unique<TOutputPageControl>();
        // The same first step as in the other users of the pages: until it has run, the format and
        // target lists have not been filled.
        pages->fill_initial_lists();
        messages.clear();
    }

    // Runs after the test function has returned and its local jobs are gone, so destroying the
    // pages must not look at the job shown last.
    void cleanup() { pages.reset(); }

    // Each setting of the rule table shows on its page under its label, as the label of its
    // control or the caption of its box, beside the control that stores it.
    void every_setting_sits_on_its_page_under_its_label() {
        // Problems are gathered over the whole table and reported together, so one run names all
        // the misplaced settings and not only the first.
        QStringList misplaced;
        for (const SettingRule& rule : setting_rules()) {
            int page = 0;
            // Looks the page up by its tab title. Running off the end means that the rule names a
            // page that does not exist.
            while (page < pages->count() && pages->tabText(page) != QLatin1String(rule.page))
                ++page;
            if (page == pages->count()) {
                misplaced << QString("%1: no page %2").arg(rule.name, rule.page);
                continue;
            }
            const QString label = QString::fromLatin1(rule.label);
            bool found = false;
            for (QWidget* widget : pages->widget(page)->findChildren<QWidget*>()) {
                const auto* text = qobject_cast<QLabel*>(widget);
                const auto* button = qobject_cast<QAbstractButton*>(widget);
                // The text has to match to the character, including a trailing blank such as the
                // one in "Start Time: ". QAbstractButton covers check boxes, radio buttons and
                // push buttons alike.
                if ((text && text->text() == label) || (button && button->text() == label))
                    found = true;
            }
            if (!found)
                misplaced << QString("%1: no \"%2\" on %3").arg(rule.name, label, rule.page);
        }
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join('\n')));
    }

    // The pages before any job has been shown: which boxes are checked, which controls are
    // disabled, and the values and limits the controls begin with.
    void start_up_state() {
        QCOMPARE(pages->objectName(), QString("OutputPageControl"));
        QCOMPARE(pages->tabPosition(), QTabWidget::South);
        QStringList titles;
        for (int i = 0; i < pages->count(); ++i)
            titles << pages->tabText(i);
        // The order matters beyond the titles: focus_on() takes a page by its index, so 0 has to
        // stay "Generial" and 1 "Video".
        QCOMPARE(titles, QStringList({"Generial", "Video", "Audio", "Advance Video", "Codec 1",
                                      "Codec 2", "Codec 3"}));

        // Every box is clear but "Start Time: ", every partner disabled but its edit.
        for (QCheckBox* box : pages->findChildren<QCheckBox*>())
            QCOMPARE(box->isChecked(), box == pages->StartTimeCheckBox);
        // Full time is the alternative to a limited duration, which is why DurationTimeEdit is in
        // the disabled list below.
        QVERIFY(pages->FullTimeCheckRadioBox->isChecked());
        QVERIFY(pages->StartTimeEdit->isEnabled());
        QList<QWidget*> disabled = {pages->DurationTimeEdit,
                                    pages->FSSpinEdit,
                                    pages->MBSpinEdit,
                                    pages->MaxbrSpinEdit,
                                    pages->ToleranceSpinEdit,
                                    pages->BufSizeSpinEdit,
                                    pages->GOPSpinEdit,
                                    pages->SquishSpinEdit,
                                    pages->METhresholdSpinEdit,
                                    pages->MBThresholdSpinEdit,
                                    pages->BFramesSpinEdit,
                                    pages->PreMESpinEdit,
                                    pages->IBiasSpinEdit,
                                    pages->PBiasSpinEdit,
                                    pages->SCThresholdSpinEdit,
                                    pages->MERangeSpinEdit,
                                    pages->SkipThresholdSpinEdit,
                                    pages->SkipFactorSpinEdit,
                                    pages->SkipExpSpinEdit,
                                    pages->QualitySpinEdit,
                                    pages->CRFSpinEdit,
                                    pages->AspectEdit,
                                    pages->RCOverrideEdit,
                                    pages->IntrMaxtrixEdit,
                                    pages->InterMatrixEdit,
                                    pages->PFComboBox,
                                    pages->PadEdit,
                                    pages->CropEdit};
        // These controls are found by object name, the option's short name followed by "SpinEdit",
        // so renaming one in the form breaks the lookup.
        for (const char* option :
             {"CMP", "SUBCMP", "MBCMP", "ILDCTCMP", "NSSEW", "PRECMP", "LUMIMask", "TCPLXMask",
              "SCPLXMask", "PMask", "DarkMask", "ErrorRate", "QNS", "ErrorResilience",
              "ErrorConcealment", "DCTALGO", "IDCTALGO"})
            disabled << pages->findChild<QWidget*>(QString(option) + "SpinEdit");
        // findChild() gives null for a name that no control has. Caught here, a misspelt name is
        // reported as such and not as a puzzling mismatch in the loop below.
        QVERIFY(!disabled.contains(nullptr));
        // Checks both directions at once: a control in the list must be disabled, and every other
        // named control must be enabled.
        for (QWidget* control : page_controls(*pages))
            QVERIFY2(control->isEnabled() != disabled.contains(control),
                     qPrintable(control->objectName()));

        QCOMPARE(pages->StartTimeEdit->text(), QString("00:00:00"));
        // The pass edit starts at 1 with no job, whereas a shown single-pass job puts 0 there;
        // store_handlers() covers that case.
        QCOMPARE(pages->PassSpinEdit->value(), 1);
        QCOMPARE(pages->PassSpinEdit->designed_maximum(), 2);
        QCOMPARE(pages->ScaleSpinEdit->value(), 0.01);
        QCOMPARE(pages->ScaleSpinEdit->designed_maximum(), 255.0);
        QCOMPARE(pages->MaxScaleSpinEdit->designed_minimum(), 1);
        QCOMPARE(pages->SquishSpinEdit->designed_maximum(), 99.0);
        QCOMPARE(pages->SQCheckBox->text(),
                 QString("Use same video quality as source (implies VBR)."));
        QCOMPARE(pages->ALTCheckBox->text(), QString("Enable  ALT(MPEG2/MPEG4)"));
        QCOMPARE(pages->BitrateComboBox->statusTip(), QString("set video bitrate (in kbit/s)."));
        QCOMPARE(pages->TitileEdit->statusTip(), QString("Set the title of outputing file."));

        // No job yet: a box still enables its partner, and nothing is stored anywhere.
        pages->MBCheckBox->click();
        // Enabling the partner is the page's own doing and works without a job; storing is a
        // separate step that must find no job and do nothing.
        QVERIFY(pages->MBSpinEdit->isEnabled());
        QVERIFY(pages->current_job() == nullptr);
    }

    // The arrows keep to the designed range, whatever was typed; without one, to the value's.
    void spin_arrows_keep_to_the_designed_range() {
        // Each row gives lower bound, upper bound, start value, key and expected value. From 5
        // with the range 1 to 2, one step down would give 4, still outside, so the value lands on
        // 2. The INT_MAX and INT_MIN rows show that a step does not wrap around. Page Up moves by
        // ten: 41 becomes 51.
        const ArrowCase<int> integer_cases[] = {
            {1, 2, 1, Qt::Key_Up, 2},
            {1, 2, 2, Qt::Key_Up, 2},
            {1, 2, 1, Qt::Key_Down, 1},
            {1, 2, 5, Qt::Key_Up, 5},   // typed above the range: no step up
            {1, 2, 5, Qt::Key_Down, 2}, // and down lands inside it
            {std::nullopt, 2, -7, Qt::Key_Down, -8},
            {std::nullopt, std::nullopt, INT_MAX, Qt::Key_Up, INT_MAX},
            {std::nullopt, std::nullopt, INT_MIN, Qt::Key_Down, INT_MIN},
            {0, std::nullopt, 41, Qt::Key_PageUp, 51},
        };
        check_arrows<TKIVOSpinEdit>(integer_cases);
        // The step is 0.1. From 0.95 it would reach 1.05 and is cut to 1.0; from 0.05 it would
        // reach -0.05 and is cut to 0.0.
        const ArrowCase<double> real_cases[] = {
            {0.0, 1.0, 0.95, Qt::Key_Up, 1.0},
            {0.0, 1.0, 1.0, Qt::Key_Up, 1.0},
            {0.0, 1.0, 0.05, Qt::Key_Down, 0.0},
            {0.0, 1.0, -3.0, Qt::Key_Down, -3.0}, // typed below the range: no step down
            {std::nullopt, std::nullopt, 0.0, Qt::Key_Down, -0.1},
        };
        check_arrows<TKIVOFloatSpinEdit>(real_cases);
    }

    // The lists as fill_initial_lists() leaves them, before a profile has narrowed them: all
    // targets and formats are there, while the codec lists stay empty until a family is known.
    void initial_lists() {
        // Twelve targets to begin with; prepare_pages() later cuts them to those of the family,
        // six for DVD or none for AVI.
        QCOMPARE(pages->TargetComboBox->count(), 12);
        QCOMPARE(pages->TargetComboBox->itemText(0), QString("pal-vcd"));
        QCOMPARE(pages->TargetComboBox->itemText(11), QString("film-dv"));
        QCOMPARE(pages->VideoCodecComboBox->count(), 0);
        QCOMPARE(pages->AudioComboBox->count(), 0);
        QStringList names;
        // A format line reads "name - description", so the part before the first " - " is the
        // short name: "avi - AVI (Audio Video Interleaved)" gives "avi".
        for (int i = 0; i < pages->VideoFormatComboBox->count(); ++i)
            names << pages->VideoFormatComboBox->itemText(i).section(" - ", 0, 0);
        QVERIFY(names.size() > 50);
        QVERIFY(names.contains("avi") && names.contains("dvd") && names.contains("mp4"));
        // The strict comparison proves two things, that the names are sorted and that none appears
        // twice. It works on bytes, so the result does not depend on the locale.
        for (int i = 1; i < names.size(); ++i)
            QVERIFY2(names[i - 1].toLatin1() < names[i].toLatin1(), qPrintable(names[i]));
        QVERIFY(names.first().toLatin1() > "000");
        const int avi = names.indexOf("avi");
        QCOMPARE(pages->VideoFormatComboBox->itemText(avi),
                 QString("avi - AVI (Audio Video Interleaved)"));
    }

    // One row per page family, each reached through one profile that belongs to it. The lists are
    // compared whole, so the order of the lines counts as well.
    void page_families_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QStringList>("containers");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<bool>("video_disabled");
        QTest::addColumn<QString>("last_audio_bitrate");
        // The audio families have no targets and lock video off, although "mp4" is among the
        // containers offered.
        QTest::newRow("audio") << "MP3 - MPEG Layer-3 Audio"
                               << QStringList{"mp4", "mp3", "mp2", "ac3", "ogg", "rm", "asf"}
                               << QStringList{} << true << "448";
        QTest::newRow("wav") << "WAV Format" << QStringList{"wav"} << QStringList{} << true
                             << "448";
        QTest::newRow("real") << "RealPlay Video Format" << QStringList{"rm"} << QStringList{}
                              << false << "448";
        QTest::newRow("mpeg4") << "PSP Video Format"
                               << QStringList{"mp4", "psp", "3gp", "3g2", "mov"} << QStringList{}
                               << false << "448";
        QTest::newRow("avi") << "DivX Movie" << QStringList{"avi", "asf"} << QStringList{} << false
                             << "448";
        QTest::newRow("mpeg2") << "DVD Video Format" << QStringList{"vob", "svcd", "dvd"}
                               << QStringList{"pal-svcd", "ntsc-svcd", "film-svcd",
                                              "pal-dvd",  "ntsc-dvd",  "film-dvd"}
                               << false << "448";
        // The one row here whose list of audio bit rates ends at 320 and not at 448.
        QTest::newRow("mpeg1") << "VideoCD Format" << QStringList{"mpeg", "vcd"}
                               << QStringList{"pal-vcd", "ntsc-vcd", "film-vcd"} << false << "320";
    }

    // Drives prepare_pages() alone, with no job shown, so everything checked here depends on the
    // profile only.
    void page_families() {
        QFETCH(QString, profile);
        QFETCH(QStringList, containers);
        QFETCH(QStringList, targets);
        QFETCH(bool, video_disabled);
        QFETCH(QString, last_audio_bitrate);

        // The temporary byte array behind constData() lives until the end of this full statement,
        // long enough for the lookup by name.
        pages->prepare_pages(find_profile_by_name(profile.toLatin1().constData()));
        QStringList shown;
        for (int i = 0; i < pages->VideoFormatComboBox->count(); ++i)
            shown << pages->VideoFormatComboBox->itemText(i).section(" - ", 0, 0);
        QCOMPARE(shown, containers);
        QStringList target_lines;
        for (int i = 0; i < pages->TargetComboBox->count(); ++i)
            target_lines << pages->TargetComboBox->itemText(i);
        QCOMPARE(target_lines, targets);
        // The target list is usable exactly when the family has targets; an empty list is
        // disabled.
        QCOMPARE(pages->TargetComboBox->isEnabled(), !targets.isEmpty());
        QVERIFY(pages->TargetComboBox->isVisible() || !pages->isVisible());
        // For a family without video the "disable video" box is checked and locked, so the user
        // cannot ask such a job for a picture.
        QCOMPARE(pages->DVCheckBox->isChecked(), video_disabled);
        QCOMPARE(pages->DVCheckBox->isEnabled(), !video_disabled);
        QCOMPARE(pages->AudioBitrateComboBox->itemText(pages->AudioBitrateComboBox->count() - 1),
                 last_audio_bitrate);
        // The first bit rate and the lists checked from here on are expected to be the same for
        // every family.
        QCOMPARE(pages->AudioBitrateComboBox->itemText(0), QString("32"));
        QCOMPARE(pages->SampleRateComboBox->itemText(0), QString("22500"));
        QCOMPARE(pages->FrameRateComboBox->itemText(1), QString("29.97 - NTSC"));
        QCOMPARE(pages->FrameRateComboBox->itemText(2), QString("23.98 - FILM"));
        QCOMPARE(pages->FrameSizeComboBox->count(), 14);
        QCOMPARE(pages->MEComboBox->itemText(4), QString("epzs"));
        // Some lines carry a value as item data, and that is what a job stores. The first pixel
        // format is 0, FFmpeg's yuv420p, and the third channel line is 5, the number stored for
        // "5.1 (5.1)".
        QCOMPARE(pages->PFComboBox->itemData(0).toInt(), 0);
        QCOMPARE(pages->ChannelComboBox->itemData(2).toInt(), 5);
    }

    // The codecs offered for three families. The same pages are prepared three times in a row, so
    // each call also has to clear what the one before it filled in.
    void family_codec_lists() {
        // Reads a list in display order, so that whole lists and positions can be compared.
        auto codecs = [this](QComboBox* combo) {
            QStringList names;
            for (int i = 0; i < combo->count(); ++i)
                names << combo->itemText(i);
            return names;
        };
        pages->prepare_pages(find_profile_by_name("WAV Format"));
        QCOMPARE(pages->VideoCodecComboBox->count(), 0);
        QCOMPARE(codecs(pages->AudioComboBox), QStringList({"pcm_s16le", "pcm_u16le"}));

        pages->prepare_pages(find_profile_by_name("AVI - Audio-Video Interleaved"));
        const QStringList video = codecs(pages->VideoCodecComboBox);
        QVERIFY(video.contains("msmpeg4") && video.contains("mpeg4") && video.contains("huffyuv"));
        // Equal first and last positions mean that the codec appears once, even though a
        // container's table can list several tags for one codec.
        QCOMPARE(video.indexOf("mpeg4"), video.lastIndexOf("mpeg4"));
        QVERIFY(video.indexOf("h263") < video.indexOf("mpeg4")); // the table's order
        // Names alone would not show two lines leading to the same codec, so the ids kept as item
        // data are checked for repeats too.
        QList<int> ids;
        for (int i = 0; i < pages->VideoCodecComboBox->count(); ++i) {
            const int id = pages->VideoCodecComboBox->itemData(i).toInt();
            QVERIFY2(!ids.contains(id), qPrintable(video[i]));
            ids << id;
        }
        // The audio lines follow the WAVE tag table in the same way, each codec once and at the
        // place of its first tag.
        const QStringList audio = codecs(pages->AudioComboBox);
        QCOMPARE(audio.first(), QString("pcm_s16le")); // the WAVE table's first tag
        QVERIFY(audio.contains("adpcm_ms") && audio.contains("libmp3lame"));
        QCOMPARE(audio.indexOf("adpcm_ms"), audio.lastIndexOf("adpcm_ms"));

        pages->prepare_pages(find_profile_by_name("DVD Video Format"));
        // The DVD family offers short fixed lists, compared whole and in order.
        QCOMPARE(codecs(pages->VideoCodecComboBox), QStringList({"mpeg2video"}));
        QCOMPARE(codecs(pages->AudioComboBox), QStringList({"mp2", "ac3"}));
    }

    // What a shown job looks like on the pages.
    void shows_job() {
        // `change` edits the job before it is shown, so no handler takes part; `check` then looks
        // only at the controls. This covers the direction from job to pages, and store_handlers()
        // covers the other.
        struct Case {
            const char* name;
            const char* profile;
            std::function<void(_JOB_BLOCK&)> change;
            std::function<void(TOutputPageControl&)> check;
        };
        const Case cases[] = {
            {"NTSC rate line", "AVI - Audio-Video Interleaved",
             [](_JOB_BLOCK& job) {
                 // 30000/1001 is the exact NTSC rate, about 29.97003, and it selects the list's
                 // line.
                 job.frame_rate_num = 30000;
                 job.frame_rate_den = 1001;
             },
             [](TOutputPageControl& p) {
                 QCOMPARE(p.FrameRateComboBox->currentText(), QString("29.97 - NTSC"));
             }},
            {"typed 29.97 shows as text", "AVI - Audio-Video Interleaved",
             [](_JOB_BLOCK& job) {
                 // 29999970/1001000 is exactly 29.97, which is not the same rate as 30000/1001. It
                 // is what typing 29.97 stores, so it has to show as typed and must not select the
                 // NTSC line.
                 job.frame_rate_num = 29999970;
                 job.frame_rate_den = 1001000;
             },
             [](TOutputPageControl& p) {
                 QCOMPARE(p.FrameRateComboBox->currentIndex(), -1);
                 QCOMPARE(p.FrameRateComboBox->currentText(), QString("29.97"));
             }},
            {"square pixel PAL", "AVI - Audio-Video Interleaved",
             [](_JOB_BLOCK& job) {
                 // A size that matches a line shows with that line's description, not as bare
                 // numbers.
                 job.frame_width = 768;
                 job.frame_height = 576;
             },
             [](TOutputPageControl& p) {
                 QCOMPARE(p.FrameSizeComboBox->currentText(),
                          QString("768x576 - square pixel PAL"));
             }},
            {"first line of a size", "AVI - Audio-Video Interleaved",
             [](_JOB_BLOCK& job) {
                 // When several lines have the same size, the first one is chosen, here the one at
                 // index 1.
                 job.frame_width = 352;
                 job.frame_height = 240;
             },
             [](TOutputPageControl& p) {
                 QCOMPARE(p.FrameSizeComboBox->currentIndex(), 1);
                 QCOMPARE(p.FrameSizeComboBox->currentText(),
                          QString("352x240 - VCD compliant NTSC"));
             }},
            {"size without a line", "AVI - Audio-Video Interleaved",
             [](_JOB_BLOCK& job) {
                 job.frame_width = 320;
                 job.frame_height = 240;
             },
             [](TOutputPageControl& p) {
                 // No line fits, so the selection is empty, but the edit still has to show the
                 // job's size as text.
                 QCOMPARE(p.FrameSizeComboBox->currentIndex(), -1);
                 QCOMPARE(p.FrameSizeComboBox->currentText(), QString("320x240"));
             }},
            {"VCD at 25 fps", "VideoCD Format",
             [](_JOB_BLOCK& job) {
                 // The target is not kept in the job as such; it is worked out from the output
                 // format and the frame rate. VCD at 25 frames a second is "pal-vcd".
                 job.frame_rate_num = 25;
                 job.frame_rate_den = 1;
             },
             [](TOutputPageControl& p) {
                 QCOMPARE(p.TargetComboBox->currentText(), QString("pal-vcd"));
             }},
            {"SVCD", "Super VideoCD Format", [](_JOB_BLOCK&) {},
             [](TOutputPageControl& p) {
                 QCOMPARE(p.TargetComboBox->currentText(), QString("ntsc-svcd"));
             }},
            {"DVD at 15 fps", "DVD Video Format",
             [](_JOB_BLOCK& job) {
                 // No DVD target runs at 15 frames a second, so nothing is selected. The list
                 // stays enabled so that the user can still pick a target.
                 job.frame_rate_num = 15;
                 job.frame_rate_den = 1;
             },
             [](TOutputPageControl& p) {
                 QCOMPARE(p.TargetComboBox->currentIndex(), -1);
                 QVERIFY(p.TargetComboBox->isEnabled());
             }},
            {"AVI has no target", "AVI - Audio-Video Interleaved", [](_JOB_BLOCK&) {},
             [](TOutputPageControl& p) {
                 // A profile without targets gives an empty and disabled list, unlike the DVD case
                 // above, where only the selection is missing.
                 QCOMPARE(p.TargetComboBox->count(), 0);
                 QVERIFY(!p.TargetComboBox->isEnabled());
                 QCOMPARE(p.VideoCodecComboBox->currentText(), QString("msmpeg4"));
                 QCOMPARE(p.VideoFormatComboBox->currentText().section(" - ", 0, 0),
                          QString("avi"));
             }},
            {"MP3 job", "MP3 - MPEG Layer-3 Audio", [](_JOB_BLOCK&) {},
             [](TOutputPageControl& p) {
                 // For an audio job only the "disable video" box is locked and the targets are
                 // gone. The other video controls stay enabled, although the video codec list is
                 // empty.
                 QVERIFY(p.DVCheckBox->isChecked());
                 QVERIFY(!p.DVCheckBox->isEnabled());
                 QCOMPARE(p.TargetComboBox->count(), 0);
                 QVERIFY(!p.TargetComboBox->isEnabled());
                 QCOMPARE(p.VideoCodecComboBox->count(), 0);
                 for (QWidget* control :
                      QList<QWidget*>{p.VideoCodecComboBox, p.BitrateComboBox, p.FrameRateComboBox,
                                      p.FrameSizeComboBox, p.PadEdit, p.CropEdit, p.PassSpinEdit,
                                      p.SQCheckBox, p.AspectCheckBox, p.PadColorComboBox})
                     QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
                 QCOMPARE(p.AudioComboBox->currentText(), QString("libmp3lame"));
             }},
            {"six channels show no line", "AVI - Audio-Video Interleaved",
             [](_JOB_BLOCK& job) { job.audio_channels = 6; },
             [](TOutputPageControl& p) {
                 // The 5.1 line stands for the stored number 5, so 6 matches no line, and the
                 // control shows nothing rather than a wrong line.
                 QCOMPARE(p.ChannelComboBox->currentIndex(), -1);
                 QCOMPARE(p.ChannelComboBox->currentText(), QString());
             }},
            {"five channels", "AVI - Audio-Video Interleaved",
             [](_JOB_BLOCK& job) { job.audio_channels = 5; },
             [](TOutputPageControl& p) {
                 QCOMPARE(p.ChannelComboBox->currentText(), QString("5.1 (5.1)"));
             }},
            {"unset quality and bias", "AVI - Audio-Video Interleaved",
             [](_JOB_BLOCK& job) {
                 // Both fields hold a special value for "not set". The pages must turn it into a
                 // clear box and a disabled edit at 0, and must not show the special value as a
                 // number.
                 job.audio_qscale = AUDIO_QSCALE_UNSET;
                 job.intra_quant_bias = QUANT_BIAS_DEFAULT;
             },
             [](TOutputPageControl& p) {
                 QVERIFY(!p.QualityCheckBox->isChecked());
                 QCOMPARE(p.QualitySpinEdit->value(), 0.0);
                 QVERIFY(!p.QualitySpinEdit->isEnabled());
                 QVERIFY(!p.IBiasCheckBox->isChecked());
                 QCOMPARE(p.IBiasSpinEdit->value(), 0);
                 QVERIFY(!p.IBiasSpinEdit->isEnabled());
             }},
            {"set quality, bias and options", "AVI - Audio-Video Interleaved",
             [](_JOB_BLOCK& job) {
                 // Minimum rate and buffer size use different units: 800000 / 1000 shows as 800,
                 // while 2048 * 1024 is divided by 1024 and shows as 2048.
                 job.audio_qscale = 4.5f;
                 job.intra_quant_bias = -12;
                 job.rc_min_rate = 800000;
                 job.rc_buffer_size = 2048 * 1024;
                 // A switch option counts as set when its name is in the list, with an empty text.
                 // The others are read back from their text, so "0.250000" shows as 0.25.
                 add_or_replace_option(job.named_options, "qpel", "");
                 add_or_replace_option(job.named_options, "lumi_mask", "0.250000");
                 add_or_replace_option(job.named_options, "cmp", "3");
             },
             [](TOutputPageControl& p) {
                 QVERIFY(p.QualityCheckBox->isChecked() && p.QualitySpinEdit->isEnabled());
                 QCOMPARE(p.QualitySpinEdit->value(), 4.5);
                 QCOMPARE(p.IBiasSpinEdit->value(), -12);
                 QVERIFY(p.MBCheckBox->isChecked() && p.MBSpinEdit->isEnabled());
                 QCOMPARE(p.MBSpinEdit->value(), 800);
                 QCOMPARE(p.BufSizeSpinEdit->value(), 2048);
                 QVERIFY(p.QPELCheckBox->isChecked());
                 QVERIFY(!p.QPRDCheckBox->isChecked());
                 QVERIFY(p.LUMIMaskCheckBox->isChecked());
                 QCOMPARE(p.LUMIMaskSpinEdit->value(), 0.25);
                 QCOMPARE(p.CMPSpinEdit->value(), 3);
                 QVERIFY(!p.SUBCMPCheckBox->isChecked() && !p.SUBCMPSpinEdit->isEnabled());
             }},
            {"times, texts and rectangles", "AVI - Audio-Video Interleaved",
             [](_JOB_BLOCK& job) {
                 // Times are in microseconds: 3723000000 is 3723 s, or 1:02:03. The duration of
                 // 90.5 s shows as 00:01:30, because the edit has no place for the half second.
                 job.start_offset = 3723000000LL; // 1:02:03
                 job.duration_limit = 90500000LL;
                 job.title = "Holiday";
                 // The text order is left;top;right;bottom, so these four show as "4;8;2;6". Four
                 // different values make any swap visible.
                 job.pad_left = 4;
                 job.pad_top = 8;
                 job.pad_right = 2;
                 job.pad_bottom = 6;
                 // The colour keeps red in its low byte; blue is accordingly 0xff0000, as the pad
                 // colour row of store_handlers() expects.
                 job.pad_color = 0x0000ff; // red
                 job.me_method = 1;
                 // The field is in lambda units of 118 to one quantiser step: 20 * 118 + 50 =
                 // 2410, and dividing by 118 gives 20 with the rest dropped.
                 job.video_lmax = 20 * FF_QP2LAMBDA + 50;
             },
             [](TOutputPageControl& p) {
                 QVERIFY(p.StartTimeCheckBox->isChecked());
                 QCOMPARE(p.StartTimeEdit->text(), QString("01:02:03"));
                 QVERIFY(p.DurationCheckBox->isChecked() && p.DurationTimeEdit->isEnabled());
                 QCOMPARE(p.DurationTimeEdit->text(), QString("00:01:30"));
                 QCOMPARE(p.TitileEdit->text(), QString("Holiday"));
                 QCOMPARE(p.AuthorEdit->text(), QString());
                 QCOMPARE(p.PadEdit->text(), QString("4;8;2;6"));
                 QCOMPARE(p.PadColorComboBox->currentText(), QString("Red"));
                 QCOMPARE(p.CropEdit->text(), QString("0;0;0;0"));
                 QCOMPARE(p.MEComboBox->currentText(), QString("zero"));
                 QCOMPARE(p.MaxLFSpinEdit->value(), 20);
                 QCOMPARE(p.OutputVideoFileEdit->text(), QString("/tmp/out/clip.avi"));
             }},
        };
        for (const Case& entry : cases) {
            // Every case has a job of its own, but the pages are shared, so showing a job also has
            // to wipe what the case before left in the controls.
            auto job = make_job(entry.profile);
            entry.change(*job);
            show(job.get());
            QVERIFY2(pages->current_job() == job.get(), entry.name);
            entry.check(*pages);
            // A failing check inside `check` returns from that lambda only. The test asks for the
            // failure itself, so that the row is named and the loop stops there.
            if (QTest::currentTestFailed())
                QFAIL(entry.name);
        }
    }

    // The profile is looked up by the name stored in the job, and the result is announced by a
    // signal. The spy has to exist before the first job is shown, or that signal would be missed.
    void profile_found_by_name() {
        QSignalSpy shown(pages.get(), &TOutputPageControl::job_profile_shown);
        auto job = shown_job("DVD Video Format");
        QCOMPARE(shown.count(), 1);
        // The first index is the emission and the second the argument; the pointer must be the
        // entry of the profile table itself, not an equal copy.
        QCOMPARE(shown[0][0].value<const OutputProfile*>(),
                 find_profile_by_name("DVD Video Format"));

        // An unknown profile name keeps the lists of the family shown before.
        auto stray = make_job("DVD Video Format");
        // The lookup is case-sensitive, so the lower-case name matches no profile. The signal is
        // still sent, then with a null pointer.
        copy_text(stray->profile_name, "dvd video format");
        show(stray.get());
        QCOMPARE(shown[1][0].value<const OutputProfile*>(), nullptr);
        // Six is the number of DVD targets, so the lists are those of the family shown before and
        // were not emptied.
        QCOMPARE(pages->TargetComboBox->count(), 6);
    }

    // The state after the window has deselected a job: all controls disabled and none of them
    // connected to the job any more.
    void deselection_disables_everything() {
        auto job = shown_job("AVI - Audio-Video Interleaved");
        pages->set_pages_enabled(false);
        // With no current job the handlers have nothing to write to. The block itself is still
        // alive here, so a stray write would show up in the checks below.
        pages->clear_current_job();
        for (QWidget* control : page_controls(*pages))
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));

        const int bitrate = job->video_bitrate;
        // setChecked() signals a change on a disabled box too, unlike click(), which does nothing
        // there. The handlers therefore really run and have to notice by themselves that no job is
        // shown.
        pages->DVCheckBox->setChecked(true);
        pages->QPELCheckBox->setChecked(true);
        pages->BitrateComboBox->setEditText("999");
        leave(pages->BitrateComboBox);
        // The job must be untouched, and silently so: with no job there is nothing to refuse
        // either.
        QCOMPARE(job->video_disable, 0);
        QCOMPARE(job->video_bitrate, bitrate);
        QCOMPARE(job->named_options.count(), 0);
        QVERIFY(messages.isEmpty());
    }

    // A job that converts is shown read-only and nothing is stored into it.
    void converting_job_is_read_only() {
        auto job = make_job("AVI - Audio-Video Interleaved");
        // Set before showing, since the pages take the state into account when they are given the
        // job.
        job->state = JOB_CONVERTING;
        show(job.get());
        for (QWidget* control : page_controls(*pages))
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        // Read-only does not mean blank: the values of the job still show, here its rate in
        // kbit/s.
        QCOMPARE(pages->BitrateComboBox->currentText(), QString::number(job->video_bitrate / 1000));

        const int bitrate = job->video_bitrate;
        // Entering into a disabled control goes past what a user could do, to reach the second
        // barrier: the store itself refuses while the job converts.
        enter(pages->BitrateComboBox, "2000");
        QCOMPARE(job->video_bitrate, bitrate);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].contains("converted"));

        // Once the job has finished, showing it again opens the controls, and the same entry that
        // was refused above is stored, as 2000 * 1000 bit/s.
        job->state = JOB_FINISHED;
        show(job.get());
        QVERIFY(pages->BitrateComboBox->isEnabled());
        enter(pages->BitrateComboBox, "2000");
        QCOMPARE(job->video_bitrate, 2000000);
    }

    // Each row: a user's action on the pages of a shown job, then what the job holds and
    // which refusal (if any) was shown.
    void store_handlers() {
        using Pages = TOutputPageControl;
        // `act` plays the user and `check` reads the job. A check may act as well, for example
        // clear the box again, so the refusals are compared only after both have run.
        struct Case {
            const char* name;
            std::function<void(Pages&, _JOB_BLOCK&)> act;
            std::function<void(Pages&, _JOB_BLOCK&)> check;
            const char* message; // the refusal expected, null for none
        };
        // Every row starts from the AVI preset, so a refused entry leaves the preset's value, such
        // as 200000 for the video rate. Among the rates typed here, "5000000" would be 5000000000
        // bit/s, more than an int can hold, and is refused; "-5" is taken and stored as -5000.
        const Case cases[] = {
            {"video bit rate 1150", [](Pages& p, _JOB_BLOCK&) { enter(p.BitrateComboBox, "1150"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.video_bitrate, 1150000); }, nullptr},
            {"video bit rate line of the list",
             [](Pages& p, _JOB_BLOCK&) {
                 // Picking a line in this list only changes the text. The value is stored when the
                 // control is left, like a typed one.
                 QVERIFY(pick(p.BitrateComboBox, "6000"));
                 leave(p.BitrateComboBox);
             },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.video_bitrate, 6000000); }, nullptr},
            {"video bit rate 0", [](Pages& p, _JOB_BLOCK&) { enter(p.BitrateComboBox, "0"); },
             [](Pages& p, _JOB_BLOCK& job) {
                 QCOMPARE(job.video_bitrate, 200000);
                 // The refused value is put back: the job's own shows again.
                 QCOMPARE(p.BitrateComboBox->currentText(), QString("200"));
             },
             "Invalid Video Bitrate!"},
            {"video bit rate empty", [](Pages& p, _JOB_BLOCK&) { enter(p.BitrateComboBox, ""); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.video_bitrate, 200000); },
             "Invalid Video Bitrate!"},
            {"video bit rate abc", [](Pages& p, _JOB_BLOCK&) { enter(p.BitrateComboBox, "abc"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.video_bitrate, 200000); },
             "Invalid Video Bitrate!"},
            {"video bit rate -5", [](Pages& p, _JOB_BLOCK&) { enter(p.BitrateComboBox, "-5"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.video_bitrate, -5000); }, nullptr},
            {"video bit rate that does not fit",
             [](Pages& p, _JOB_BLOCK&) { enter(p.BitrateComboBox, "5000000"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.video_bitrate, 200000); },
             "Invalid Video Bitrate!"},
            {"audio bit rate",
             [](Pages& p, _JOB_BLOCK&) { enter(p.AudioBitrateComboBox, "96 kbit"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.audio_bitrate, 96000); }, nullptr},
            {"audio bit rate refused",
             [](Pages& p, _JOB_BLOCK&) { enter(p.AudioBitrateComboBox, "x"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.audio_bitrate, 128000); },
             "Invalid Audio Bitrate!"},
            {"min bit rate cleared and checked again",
             [](Pages& p, _JOB_BLOCK& job) {
                 // The spin edit keeps its number while the box is off. Clearing the box stores 0
                 // and disables the edit; checking it again stores the 500 that is still there.
                 job.rc_min_rate = 500000;
                 p.show_job_settings(&job);
                 p.MBCheckBox->click();
                 QCOMPARE(job.rc_min_rate, 0);
                 QVERIFY(!p.MBSpinEdit->isEnabled());
                 p.MBCheckBox->click();
             },
             [](Pages& p, _JOB_BLOCK& job) {
                 QVERIFY(p.MBSpinEdit->isEnabled());
                 QCOMPARE(job.rc_min_rate, 500000);
             },
             nullptr},
            {"buffer size in 1024-bit steps",
             [](Pages& p, _JOB_BLOCK&) {
                 // Here the number is multiplied by 1024, not by 1000 as for the bit rates: 40 is
                 // stored as 40960.
                 p.BufSizeCheckBox->click();
                 enter(p.BufSizeSpinEdit, "40");
             },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.rc_buffer_size, 40 * 1024); }, nullptr},
            {"file size limit",
             [](Pages& p, _JOB_BLOCK&) {
                 // The limit is stored as typed, without a factor.
                 p.FSCheckBox->click();
                 enter(p.FSSpinEdit, "700");
             },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.file_size_limit, 700); }, nullptr},
            {"stereo line",
             [](Pages& p, _JOB_BLOCK&) {
                 QVERIFY(pick(p.ChannelComboBox, "2 (Stereo)"));
                 leave(p.ChannelComboBox);
             },
             [](Pages& p, _JOB_BLOCK& job) {
                 QCOMPARE(job.audio_channels, 2);
                 // After storing, the control shows the number that was stored and no longer the
                 // line that was picked.
                 QCOMPARE(p.ChannelComboBox->currentText(), QString("2"));
             },
             nullptr},
            {"5.1 line",
             [](Pages& p, _JOB_BLOCK&) {
                 QVERIFY(pick(p.ChannelComboBox, "5.1 (5.1)"));
                 leave(p.ChannelComboBox);
             },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.audio_channels, 5); }, nullptr},
            {"sample rate abc", [](Pages& p, _JOB_BLOCK&) { enter(p.SampleRateComboBox, "abc"); },
             [](Pages& p, _JOB_BLOCK& job) {
                 // Unlike the bit rates, a sample rate that is not a number is read as 0 and
                 // stored without a refusal.
                 QCOMPARE(job.audio_sample_rate, 0);
                 QCOMPARE(p.SampleRateComboBox->currentText(), QString("0"));
             },
             nullptr},
            {"quality box",
             [](Pages& p, _JOB_BLOCK&) {
                 p.QualityCheckBox->click();
                 enter(p.QualitySpinEdit, "3.5");
             },
             [](Pages& p, _JOB_BLOCK& job) {
                 QCOMPARE(job.audio_qscale, 3.5f);
                 // Clearing the box does not store 0 but the special value for "not set", the one
                 // that shows() turns back into a clear box.
                 p.QualityCheckBox->click();
                 QCOMPARE(job.audio_qscale, AUDIO_QSCALE_UNSET);
             },
             nullptr},
            {"pass 3", [](Pages& p, _JOB_BLOCK&) { enter(p.PassSpinEdit, "3"); },
             [](Pages& p, _JOB_BLOCK& job) {
                 // The job keeps 0, a single pass, but the edit goes back to 1, so control and job
                 // do not show the same number after this refusal.
                 QCOMPARE(job.pass, 0);
                 QCOMPARE(p.PassSpinEdit->value(), 1);
             },
             "pass number can be only 1 or 2."},
            {"single pass left unchanged",
             [](Pages& p, _JOB_BLOCK&) {
                 // A single-pass job shows 0, which is outside the allowed 1 and 2. Leaving the
                 // edit unchanged must not be judged, or merely tabbing past it would bring a
                 // refusal.
                 QCOMPARE(p.PassSpinEdit->value(), 0);
                 leave(p.PassSpinEdit);
             },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.pass, 0); }, nullptr},
            {"pass 2", [](Pages& p, _JOB_BLOCK&) { enter(p.PassSpinEdit, "2"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.pass, 2); }, nullptr},
            {"full time",
             [](Pages& p, _JOB_BLOCK& job) {
                 // The job is changed directly and shown again, so that the radio button has a
                 // limit to remove.
                 job.duration_limit = 5000000;
                 p.show_job_settings(&job);
                 p.FullTimeCheckRadioBox->click();
             },
             [](Pages& p, _JOB_BLOCK& job) {
                 QCOMPARE(job.duration_limit, 0);
                 QVERIFY(!p.DurationTimeEdit->isEnabled());
             },
             nullptr},
            {"duration and start",
             [](Pages& p, _JOB_BLOCK&) {
                 // The box has to be checked before the time is typed, as it enables the edit. The
                 // digits fill the mask from the left: "000130" is 00:01:30, or 90 s, stored as
                 // 90000000 microseconds.
                 p.DurationCheckBox->click();
                 enter(p.DurationTimeEdit, "000130");
                 p.StartTimeCheckBox->click();
                 enter(p.StartTimeEdit, "000002");
             },
             [](Pages& p, _JOB_BLOCK& job) {
                 QCOMPARE(job.duration_limit, 90000000);
                 QCOMPARE(job.start_offset, 2000000);
                 // Clearing the start box puts the offset back to 0, the beginning of the source.
                 p.StartTimeCheckBox->click();
                 QCOMPARE(job.start_offset, 0);
             },
             nullptr},
            {"no timestamp left unchanged",
             [](Pages& p, _JOB_BLOCK&) { leave(p.TimeStampTimeEdit); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.output_timestamp, 0); }, nullptr},
            {"timestamp typed and shown again",
             [](Pages& p, _JOB_BLOCK& job) {
                 // A job without a timestamp shows an empty mask, with no digit in it. The
                 // fourteen digits typed next are year, month, day, hour, minute and second.
                 QVERIFY(!p.TimeStampTimeEdit->text().contains(QRegularExpression("[0-9]")));
                 enter(p.TimeStampTimeEdit, "20240501134500");
                 p.show_job_settings(&job);
             },
             [](Pages& p, _JOB_BLOCK& job) {
                 // Built in local time, as the edit's value is, so the expected number of seconds
                 // follows the time zone of the machine that runs the test.
                 const QDateTime typed(QDate(2024, 5, 1), QTime(13, 45));
                 QCOMPARE(job.output_timestamp, typed.toSecsSinceEpoch());
                 QCOMPARE(p.TimeStampTimeEdit->text(), QString("2024-05-01 13:45:00"));
             },
             nullptr},
            {"empty title",
             [](Pages& p, _JOB_BLOCK& job) {
                 // An old title is put in first, so that an empty one after leaving proves that
                 // the text was removed and not just never set.
                 job.title = "old";
                 p.show_job_settings(&job);
                 enter(p.TitileEdit, "");
                 enter(p.AuthorEdit, "Ann");
             },
             [](Pages&, _JOB_BLOCK& job) {
                 QCOMPARE(job.title, std::string());
                 QCOMPARE(job.author, std::string("Ann"));
             },
             nullptr},
            {"pad 10;20",
             [](Pages& p, _JOB_BLOCK&) {
                 // Two numbers where four are needed: the whole entry is refused, nothing is
                 // stored in part, and the edit shows the job's values again.
                 type_into(p.PadEdit, "10;20");
                 leave(p.PadEdit);
             },
             [](Pages& p, _JOB_BLOCK& job) {
                 QCOMPARE(job.pad_left, 0);
                 QCOMPARE(job.pad_top, 0);
                 QCOMPARE(p.PadEdit->text(), QString("0;0;0;0"));
             },
             "Invalidate Pad value!"},
            {"pad 4;8;4;8",
             [](Pages& p, _JOB_BLOCK&) {
                 // Left and right as well as top and bottom are equal here; shows_job() is the
                 // place where a swap of sides would show.
                 type_into(p.PadEdit, "4;8;4;8");
                 leave(p.PadEdit);
             },
             [](Pages&, _JOB_BLOCK& job) {
                 QCOMPARE(job.pad_left, 4);
                 QCOMPARE(job.pad_top, 8);
                 QCOMPARE(job.pad_right, 4);
                 QCOMPARE(job.pad_bottom, 8);
             },
             nullptr},
            {"crop refused",
             [](Pages& p, _JOB_BLOCK&) {
                 // Three parts, one of them not a number: no side is stored, not even the valid
                 // first one.
                 type_into(p.CropEdit, "1;2;x");
                 leave(p.CropEdit);
             },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.crop_left, 0); }, "Invalidate Crop value!"},
            {"crop stored",
             [](Pages& p, _JOB_BLOCK&) {
                 // Only two sides are checked, the first and the last of the text.
                 type_into(p.CropEdit, "16;0;16;8");
                 leave(p.CropEdit);
             },
             [](Pages&, _JOB_BLOCK& job) {
                 QCOMPARE(job.crop_left, 16);
                 QCOMPARE(job.crop_bottom, 8);
             },
             nullptr},
            {"pad colour", [](Pages& p, _JOB_BLOCK&) { QVERIFY(pick(p.PadColorComboBox, "Blue")); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.pad_color, 0xff0000); }, nullptr},
            {"frame rate line",
             [](Pages& p, _JOB_BLOCK&) {
                 // The line is read by its text, so "29.97 - NTSC" gives 29.97 as 29999970/1001000
                 // and not the exact 30000/1001 that a target stores.
                 // passing_through_the_pages_changes_nothing() leaves this control out for that
                 // reason.
                 QVERIFY(pick(p.FrameRateComboBox, "29.97 - NTSC"));
                 leave(p.FrameRateComboBox);
             },
             [](Pages&, _JOB_BLOCK& job) {
                 QCOMPARE(job.frame_rate_num, 29999970);
                 QCOMPARE(job.frame_rate_den, 1001000);
             },
             nullptr},
            {"frame rate refused", [](Pages& p, _JOB_BLOCK&) { enter(p.FrameRateComboBox, "cif"); },
             [](Pages&, _JOB_BLOCK&) {}, "Incorrect frame rate(cif).\n"},
            {"frame size line",
             [](Pages& p, _JOB_BLOCK&) {
                 // The description after the size is ignored, so picking the line stores 768 by
                 // 576. A typed size must also be even: "721x480" in the next row is refused and
                 // 720 stays.
                 QVERIFY(pick(p.FrameSizeComboBox, "768x576 - square pixel PAL"));
                 leave(p.FrameSizeComboBox);
             },
             [](Pages&, _JOB_BLOCK& job) {
                 QCOMPARE(job.frame_width, 768);
                 QCOMPARE(job.frame_height, 576);
             },
             nullptr},
            {"odd frame size", [](Pages& p, _JOB_BLOCK&) { enter(p.FrameSizeComboBox, "721x480"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.frame_width, 720); },
             "Frame size must be a multiple of 2(721x480).\n"},
            {"aspect 16:9",
             [](Pages& p, _JOB_BLOCK&) {
                 p.AspectCheckBox->click();
                 enter(p.AspectEdit, "16:9");
             },
             [](Pages& p, _JOB_BLOCK& job) {
                 // The job gets the full quotient, about 1.7778, while the edit shows it rounded
                 // as "1.78". The check therefore compares with 16.0f / 9.0f and not with the
                 // text.
                 QCOMPARE(job.frame_aspect, 16.0f / 9.0f);
                 QCOMPARE(p.AspectEdit->text(), QString("1.78"));
                 p.AspectCheckBox->click();
                 QCOMPARE(job.frame_aspect, 0.0f);
             },
             nullptr},
            {"aspect 16:0",
             [](Pages& p, _JOB_BLOCK&) {
                 // A ratio with 0 on the right has no value; it is refused and the aspect stays at
                 // 0, which means none is set.
                 p.AspectCheckBox->click();
                 enter(p.AspectEdit, "16:0");
             },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.frame_aspect, 0.0f); },
             "Incorrect aspect ratio specification.\n"},
            {"codec, format and switches",
             [](Pages& p, _JOB_BLOCK&) {
                 // These controls store at the moment of the pick or click. None of them is left
                 // afterwards, unlike the bit rate, size and channel lists.
                 QVERIFY(pick(p.VideoCodecComboBox, "mpeg4"));
                 QVERIFY(pick(p.AudioComboBox, "mp2"));
                 QVERIFY(
                     pick(p.VideoFormatComboBox, "asf - ASF (Advanced / Active Streaming Format)"));
                 p.DVCheckBox->click();
                 p.DACheckBox->click();
                 p.SQCheckBox->click();
             },
             [](Pages&, _JOB_BLOCK& job) {
                 QCOMPARE(job.video_codec_id, static_cast<int>(AV_CODEC_ID_MPEG4));
                 QCOMPARE(job.audio_codec_id, static_cast<int>(AV_CODEC_ID_MP2));
                 // The format is stored as a pointer to FFmpeg's own description, so it is
                 // recognised by its short name.
                 QCOMPARE(QString(job.output_format->name), QString("asf"));
                 QCOMPARE(job.video_disable, 1);
                 QCOMPARE(job.audio_disable, 1);
                 QCOMPARE(job.keep_source_quality, 1);
             },
             nullptr},
            {"volume", [](Pages& p, _JOB_BLOCK&) { enter(p.VolumeSpinEdit, "512"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.audio_volume, 512); }, nullptr},
            {"macroblock quantiser 277",
             [](Pages& p, _JOB_BLOCK&) { enter(p.MaxMQSSpinEdit, "277"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.mb_lmax, 32686); }, nullptr},
            {"macroblock quantiser 278",
             [](Pages& p, _JOB_BLOCK&) { enter(p.MaxMQSSpinEdit, "278"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.mb_lmax, 31 * FF_QP2LAMBDA); },
             "Max macroblock quantiser scale must be >= 1 and <= 277"},
            {"macroblock quantiser 0", [](Pages& p, _JOB_BLOCK&) { enter(p.MinMQSSpinEdit, "0"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.mb_lmin, 2 * FF_QP2LAMBDA); },
             "Min macroblock quantiser scale must be >= 1 and <= 277"},
            {"lagrange factors",
             [](Pages& p, _JOB_BLOCK&) {
                 // Both are stored in lambda units, 118 to one step: 20 becomes 2360 and 3 becomes
                 // 354. The macroblock limits above use the same factor, so their largest value of
                 // 277 is stored as 32686.
                 enter(p.MaxLFSpinEdit, "20");
                 enter(p.MinLFSpinEdit, "3");
             },
             [](Pages&, _JOB_BLOCK& job) {
                 QCOMPARE(job.video_lmax, 20 * 118);
                 QCOMPARE(job.video_lmin, 3 * 118);
             },
             nullptr},
            {"scale 0.005", [](Pages& p, _JOB_BLOCK&) { enter(p.ScaleSpinEdit, "0.005"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.video_qscale, 0.0f); },
             "Quantiser Scale must be >= 0.01 and <= 255"},
            {"scale 255", [](Pages& p, _JOB_BLOCK&) { enter(p.ScaleSpinEdit, "255"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.video_qscale, 255.0f); }, nullptr},
            {"max quantiser 32", [](Pages& p, _JOB_BLOCK&) { enter(p.MaxScaleSpinEdit, "32"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.video_qmax, 31); },
             "Max Quantiser Scale must be >= 1 and <= 31"},
            {"min quantiser 0", [](Pages& p, _JOB_BLOCK&) { enter(p.MinScaleSpinEdit, "0"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.video_qmin, 2); },
             "Min Quantiser Scale must be >= 1 and <= 31"},
            {"min quantiser 4", [](Pages& p, _JOB_BLOCK&) { enter(p.MinScaleSpinEdit, "4"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.video_qmin, 4); }, nullptr},
            {"max difference 0", [](Pages& p, _JOB_BLOCK&) { enter(p.MaxDiffSpinEdit, "0"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.video_max_qdiff, 3); },
             "Max difference between the quantiser scale must be >= 1 and <= 31"},
            {"squish 100",
             [](Pages& p, _JOB_BLOCK&) {
                 // Checking the box stores the edit's 0, which is allowed here, so the 100 typed
                 // next causes the only refusal and the field stays at 0.
                 p.SquishCheckBox->click();
                 enter(p.SquishSpinEdit, "100");
             },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.video_qsquish, 0.0f); },
             "quantiser must be >= 0.0 and <= 99.0\n"},
            {"squish 1.5",
             [](Pages& p, _JOB_BLOCK&) {
                 // The same steps with a value inside 0 to 99, to show that the box and the edit
                 // do store when nothing is wrong.
                 p.SquishCheckBox->click();
                 enter(p.SquishSpinEdit, "1.5");
             },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.video_qsquish, 1.5f); }, nullptr},
            {"pixel format",
             [](Pages& p, _JOB_BLOCK&) {
                 QVERIFY(p.PFCheckBox->isChecked()); // the preset's yuv420p
                 QCOMPARE(p.PFComboBox->currentText(), QString("yuv420p"));
                 QVERIFY(pick(p.PFComboBox, "yuvj420p"));
             },
             [](Pages& p, _JOB_BLOCK& job) {
                 QCOMPARE(job.pixel_format, static_cast<int>(AV_PIX_FMT_YUVJ420P));
                 p.PFCheckBox->click();
                 // -1 stands for "no pixel format chosen", because 0 is a real format.
                 QCOMPARE(job.pixel_format, -1);
                 QVERIFY(!p.PFComboBox->isEnabled());
             },
             nullptr},
            {"gop and intra",
             [](Pages& p, _JOB_BLOCK&) {
                 // No click on the GOP box is needed, as the preset already has it checked. The
                 // check below clears it and expects 0.
                 enter(p.GOPSpinEdit, "25");
                 p.IntraFrameCheckBox->click();
             },
             [](Pages& p, _JOB_BLOCK& job) {
                 QCOMPARE(job.gop_size, 25);
                 QCOMPARE(job.intra_only, 1);
                 p.GOPCheckBox->click();
                 QCOMPARE(job.gop_size, 0);
             },
             nullptr},
            // Checking the box stores the spin's 0 and says so; then 3 is stored.
            {"b frames 3",
             [](Pages& p, _JOB_BLOCK&) {
                 p.BFramesCheckBox->click();
                 enter(p.BFramesSpinEdit, "3");
             },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.max_b_frames, 3); },
             "Number of B frames must be >= 1 and <= 8"},
            {"b frames 0",
             [](Pages& p, _JOB_BLOCK& job) {
                 // A typed 0 is refused with a message and yet stored, so the job's 2 becomes 0.
                 // Compare the next row, where the 9 is refused and the 2 stays.
                 job.max_b_frames = 2;
                 p.show_job_settings(&job);
                 enter(p.BFramesSpinEdit, "0");
             },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.max_b_frames, 0); },
             "Number of B frames must be >= 1 and <= 8"},
            {"b frames 9",
             [](Pages& p, _JOB_BLOCK& job) {
                 // Above the range nothing is stored: the job keeps its 2 B frames.
                 job.max_b_frames = 2;
                 p.show_job_settings(&job);
                 enter(p.BFramesSpinEdit, "9");
             },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.max_b_frames, 2); },
             "Number of B frames must be >= 1 and <= 8"},
            {"b frames cleared",
             [](Pages& p, _JOB_BLOCK& job) {
                 // Clearing the box stores the same 0 as typing it does, but without a refusal.
                 job.max_b_frames = 2;
                 p.show_job_settings(&job);
                 p.BFramesCheckBox->click();
             },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.max_b_frames, 0); }, nullptr},
            {"qpel and qprd on and off",
             [](Pages& p, _JOB_BLOCK&) {
                 // Switches without a value are kept in the job's list of named options; clicking
                 // adds the name and clicking again removes it.
                 p.QPELCheckBox->click();
                 p.QPRDCheckBox->click();
             },
             [](Pages& p, _JOB_BLOCK& job) {
                 // The buffer starts with "x", so that the empty text found afterwards must have
                 // been written by get_option() and cannot be left over from the start.
                 char value[OPT_TEXT_SIZE] = "x";
                 QVERIFY(get_option(job.named_options, "qpel", value));
                 QCOMPARE(QString(value), QString());
                 QVERIFY(contains_option(job.named_options, "qprd"));
                 p.QPELCheckBox->click();
                 QVERIFY(!contains_option(job.named_options, "qpel"));
                 // Clearing qpel takes out its own entry only; the one that remains is qprd.
                 QCOMPARE(job.named_options.count(), 1);
             },
             nullptr},
            {"lumi_mask 0.25",
             [](Pages& p, _JOB_BLOCK&) {
                 // Checking the box adds the option with the edit's current value, and the number
                 // typed next replaces it. That is why the count stays at one.
                 p.LUMIMaskCheckBox->click();
                 enter(p.LUMIMaskSpinEdit, "0.25");
             },
             [](Pages& p, _JOB_BLOCK& job) {
                 char value[OPT_TEXT_SIZE] = {};
                 QVERIFY(get_option(job.named_options, "lumi_mask", value));
                 // Real numbers are written with six decimals, the form in which shows_job() reads
                 // them back.
                 QCOMPARE(QString(value), QString("0.250000"));
                 QCOMPARE(job.named_options.count(), 1);
                 p.LUMIMaskCheckBox->click();
                 QCOMPARE(job.named_options.count(), 0);
             },
             nullptr},
            {"cmp 2.7",
             [](Pages& p, _JOB_BLOCK&) {
                 // This option is a whole number, so the fraction is dropped and "2" is stored,
                 // not 3.
                 p.CMPCheckBox->click();
                 enter(p.CMPSpinEdit, "2.7");
             },
             [](Pages&, _JOB_BLOCK& job) {
                 char value[OPT_TEXT_SIZE] = {};
                 QVERIFY(get_option(job.named_options, "cmp", value));
                 QCOMPARE(QString(value), QString("2"));
             },
             nullptr},
            {"option value too long",
             [](Pages& p, _JOB_BLOCK& job) {
                 add_or_replace_option(job.named_options, "dark_mask", "0.500000");
                 p.show_job_settings(&job);
                 // With six decimals, 1e45 takes 46 digits, the point and 6 more, 53 characters in
                 // all against the 49 allowed. The option must keep its old text and must not be
                 // cut short.
                 p.DarkMaskSpinEdit->setValue(1e45);
                 leave(p.DarkMaskSpinEdit);
             },
             [](Pages&, _JOB_BLOCK& job) {
                 char value[OPT_TEXT_SIZE] = {};
                 QVERIFY(get_option(job.named_options, "dark_mask", value));
                 QCOMPARE(QString(value), QString("0.500000"));
             },
             "The value of the option \"dark_mask\" can't be longer than 49 characters."},
            {"motion estimation lines",
             [](Pages& p, _JOB_BLOCK& job) {
                 // Three lists steps in one row: "zero" stores 1 and "x1" stores 6, and each is
                 // checked before the next pick would overwrite it. With no line selected, leaving
                 // the control stores 5.
                 QVERIFY(pick(p.MEComboBox, "zero"));
                 leave(p.MEComboBox);
                 QCOMPARE(job.me_method, 1);
                 QVERIFY(pick(p.MEComboBox, "x1"));
                 leave(p.MEComboBox);
                 QCOMPARE(job.me_method, 6);
                 p.MEComboBox->setCurrentIndex(-1);
                 leave(p.MEComboBox);
             },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.me_method, 5); }, nullptr},
            {"ibias cleared",
             [](Pages& p, _JOB_BLOCK& job) {
                 job.intra_quant_bias = 40;
                 p.show_job_settings(&job);
                 p.IBiasCheckBox->click();
             },
             [](Pages& p, _JOB_BLOCK& job) {
                 // A cleared bias box stores the special value and not 0, so that "not set" can be
                 // told from a bias of zero. The second bias is then entered as a negative number,
                 // which is allowed.
                 QCOMPARE(job.intra_quant_bias, 999999);
                 p.PBiasCheckBox->click();
                 enter(p.PBiasSpinEdit, "-64");
                 QCOMPARE(job.inter_quant_bias, -64);
             },
             nullptr},
            {"rate control texts",
             [](Pages& p, _JOB_BLOCK&) {
                 // An empty equation is accepted and stored as it is. One that divides by zero is
                 // refused in the next row, and the preset's "tex^qComp" stays.
                 enter(p.RCEQEdit, "");
                 p.RCOverrideCheckBox->click();
                 enter(p.RCOverrideEdit, "0,10,2");
                 p.IntrMaxtrixCheckBox->click();
                 enter(p.IntrMaxtrixEdit, "8,16");
             },
             [](Pages& p, _JOB_BLOCK& job) {
                 QCOMPARE(job.rc_equation, std::string());
                 QCOMPARE(job.rc_override_text, std::string("0,10,2"));
                 QCOMPARE(job.intra_matrix_text, std::string("8,16"));
                 // Clearing the box empties the stored text, and the matrix text next to it is not
                 // touched.
                 p.RCOverrideCheckBox->click();
                 QCOMPARE(job.rc_override_text, std::string());
             },
             nullptr},
            {"rate control equation that divides by zero",
             [](Pages& p, _JOB_BLOCK&) { enter(p.RCEQEdit, "tex/iCount"); },
             [](Pages&, _JOB_BLOCK& job) { QCOMPARE(job.rc_equation, std::string("tex^qComp")); },
             "The rate control equation tex/iCount divides by zero for some pictures.\n"},
            {"codec 1 and 2 numbers",
             [](Pages& p, _JOB_BLOCK&) {
                 // One number or switch from several groups, to show that each handler writes to
                 // its own field. The edits with a check box are used only after their box has
                 // been clicked.
                 enter(p.BQFactorSpinEdit, "2.5");
                 enter(p.ComplexitySpinEdit, "0.75");
                 p.METhresholdCheckBox->click();
                 enter(p.METhresholdSpinEdit, "7");
                 enter(p.DCSpinEdit, "10");
                 p.SkipExpCheckBox->click();
                 enter(p.SkipExpSpinEdit, "2");
                 p.DeinterlaceCheckBox->click();
                 p.CalcPSNRCheckBox->click();
                 p.GPTSCheckBox->click();
             },
             [](Pages&, _JOB_BLOCK& job) {
                 QCOMPARE(job.b_qfactor, 2.5f);
                 QCOMPARE(job.rc_initial_cplx, 0.75f);
                 QCOMPARE(job.me_threshold, 7);
                 QCOMPARE(job.intra_dc_precision, 10);
                 QCOMPARE(job.frame_skip_exp, 2);
                 QCOMPARE(job.deinterlace, 1);
                 QCOMPARE(job.compute_psnr, 1);
                 QCOMPARE(job.generate_pts, 1);
             },
             nullptr},
            {"output name too long",
             [](Pages& p, _JOB_BLOCK&) {
                 // 5 + 1100 + 4 = 1109 characters, more than the 1023 that fit. The name is
                 // refused whole; a cut name would point to another file.
                 p.OutputVideoFileEdit->setText("/tmp/" + QString(1100, 'a') + ".avi");
                 leave(p.OutputVideoFileEdit);
             },
             [](Pages&, _JOB_BLOCK& job) {
                 QCOMPARE(QString(job.output_file_name), QString("/tmp/out/clip.avi"));
             },
             "The output file name can't be longer than 1023 characters."},
        };
        for (const Case& entry : cases) {
            // A new job for each row, on the same pages: whatever the row before left checked or
            // typed has to be replaced by showing the new job.
            auto job = shown_job("AVI - Audio-Video Interleaved");
            entry.act(*pages, *job);
            entry.check(*pages, *job);
            if (QTest::currentTestFailed())
                QFAIL(entry.name);
            // The whole list is compared, so a row without a message also proves that no refusal
            // was shown, and a row with one that it came exactly once.
            const QStringList expected = entry.message ? QStringList{entry.message} : QStringList{};
            QVERIFY2(messages == expected,
                     qPrintable(QString("%1: %2").arg(entry.name, messages.join("|"))));
        }
    }

    // Handlers that refresh the job's row.
    // The group of today's encoders: its lists follow the job's encoder, its values are
    // checked in that encoder's own terms.
    void encoder_settings() {
        auto job = shown_job("MP4 - H.264/AVC Video");
        QVERIFY(pages->CRFCheckBox->isChecked());
        QVERIFY(pages->CRFSpinEdit->isEnabled());
        QCOMPARE(pages->CRFSpinEdit->value(), 23.0);
        QCOMPARE(pages->SpeedComboBox->currentText(), QString("medium"));
        // Index 0 is the empty line that stands for "not set", so a real choice has to be found
        // above it.
        QVERIFY(pages->SpeedComboBox->findText("veryslow") > 0);
        QCOMPARE(pages->VideoProfileComboBox->currentText(), QString("high"));
        QCOMPARE(pages->DeadlineComboBox->count(), 1); // only the empty line: x264 has none
        QVERIFY(!pages->TenBitCheckBox->isChecked());

        // The range belongs to the encoder, and the refusal names both the range and the encoder.
        // The job keeps its 23.
        enter(pages->CRFSpinEdit, "60");
        QCOMPARE(messages, QStringList({"Quality (CRF) must be >= 0 and <= 51 for libx264"}));
        QCOMPARE(job->video_quality, 23.0f);
        // Emptied after each expected refusal, so that the next comparison starts from nothing.
        messages.clear();
        enter(pages->CRFSpinEdit, "18.5");
        QCOMPARE(job->video_quality, 18.5f);

        // The list can be typed into, so the text has to be checked against the encoder's own
        // names. The refusal lists them, and only its beginning is compared.
        enter(pages->SpeedComboBox, "turbo");
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].startsWith("Speed Preset must be one of ultrafast, "));
        QCOMPARE(job->video_speed, std::string("medium"));
        messages.clear();
        QVERIFY(pick(pages->SpeedComboBox, "veryfast"));
        leave(pages->SpeedComboBox);
        QCOMPARE(job->video_speed, std::string("veryfast"));
        // The level is typed as text and stored as text.
        enter(pages->LevelComboBox, "4.1");
        QCOMPARE(job->video_level, std::string("4.1"));

        // 10 bits: the High profile becomes High 10, and back.
        pages->TenBitCheckBox->setChecked(true);
        QCOMPARE(job->pixel_format, static_cast<int>(AV_PIX_FMT_YUV420P10LE));
        QCOMPARE(job->video_profile, std::string("high10"));
        // The handler changes the profile as well as the pixel format, so the other control has to
        // show the new name without the job being shown again.
        QCOMPARE(pages->VideoProfileComboBox->currentText(), QString("high10"));
        pages->TenBitCheckBox->setChecked(false);
        QCOMPARE(job->pixel_format, static_cast<int>(AV_PIX_FMT_YUV420P));
        QCOMPARE(job->video_profile, std::string("high"));
        QVERIFY(messages.isEmpty());

        // Another encoder: what x264 took and x265 does not goes back to x265's defaults.
        QVERIFY(pick(pages->VideoCodecComboBox, "libx265"));
        // "high" is no profile of x265 and is emptied, while "veryfast" is a speed of both
        // encoders and stays.
        QCOMPARE(job->video_codec_id, static_cast<int>(AV_CODEC_ID_HEVC));
        QCOMPARE(job->video_profile, std::string());
        QCOMPARE(job->video_speed, std::string("veryfast"));
        QCOMPARE(pages->VideoProfileComboBox->currentText(), QString());
        // The list itself has been replaced with that of the new encoder, still with the empty
        // line in front.
        QVERIFY(pages->VideoProfileComboBox->findText("main10") > 0);

        // A bit rate typed switches rate control to bit rate; passing through does not.
        pages->BitrateComboBox->setFocus();
        // Leaving without a change must not count as typing a rate, or tabbing past the control
        // would switch the quality setting off.
        leave(pages->BitrateComboBox);
        QCOMPARE(job->video_quality, 18.5f);
        enter(pages->BitrateComboBox, "800");
        QCOMPARE(job->video_bitrate, 800000);
        // Quality and bit rate exclude each other: the typed rate unsets the quality, clears its
        // box and disables its edit.
        QCOMPARE(job->video_quality, VIDEO_QUALITY_UNSET);
        QVERIFY(!pages->CRFCheckBox->isChecked());
        QVERIFY(!pages->CRFSpinEdit->isEnabled());
        QCOMPARE(pages->CRFSpinEdit->value(), 28.0); // x265's own default, ready for the box
        // Checking the box stores what the edit holds, so the 28 prepared above becomes the job's
        // quality. The earlier 18.5 does not come back.
        pages->CRFCheckBox->setChecked(true);
        QCOMPARE(job->video_quality, 28.0f);
        QVERIFY(messages.isEmpty());

        // The old encoders have no such settings.
        auto avi = make_job("AVI - Audio-Video Interleaved");
        // From here on a second job is shown, so the refusals below concern `avi` and no longer
        // the first job.
        show(avi.get());
        QCOMPARE(pages->SpeedComboBox->count(), 1);
        // setChecked() sends the change just as a click would. The refusal names the setting and
        // the encoder, and the job's field keeps its "not set" value.
        pages->CRFCheckBox->setChecked(true);
        QCOMPARE(messages, QStringList({"Quality (CRF): the video encoder msmpeg4 has none."}));
        QCOMPARE(avi->video_quality, VIDEO_QUALITY_UNSET);
        messages.clear();
        pages->TenBitCheckBox->setChecked(true);
        QCOMPARE(messages, QStringList({"10-bit Output: the video encoder msmpeg4 has none."}));
        // The refused switch to 10 bits must leave the pixel format alone as well.
        QCOMPARE(avi->pixel_format, static_cast<int>(AV_PIX_FMT_YUV420P));

        // VP9 names its speed by number and has a deadline.
        auto vp9 = make_job("WebM - VP9 Video");
        show(vp9.get());
        // The speed is kept as text for this encoder too, so the number 4 is compared as "4".
        QCOMPARE(pages->SpeedComboBox->currentText(), QString("4"));
        QCOMPARE(pages->DeadlineComboBox->currentText(), QString("good"));
        QVERIFY(pick(pages->DeadlineComboBox, "realtime"));
        leave(pages->DeadlineComboBox);
        QCOMPARE(vp9->video_deadline, std::string("realtime"));
    }

    // Counts the signal that asks the window to redraw the job's row. It is expected once per
    // change of output name, target or format, and not for a control left unchanged.
    void row_refresh() {
        auto job = shown_job("MPEG-2 Video Format");
        QSignalSpy rows(pages.get(), &TOutputPageControl::job_row_changed);

        pages->OutputVideoFileEdit->setText("/tmp/out/other.vob");
        leave(pages->OutputVideoFileEdit);
        QCOMPARE(QString(job->output_file_name), QString("/tmp/out/other.vob"));
        QCOMPARE(rows.count(), 1);
        leave(pages->OutputVideoFileEdit); // unchanged: no refresh
        QCOMPARE(rows.count(), 1);

        // A target sets format, size and rates in one step. The job keeps its profile name and its
        // output name, including the extension the user chose.
        QVERIFY(pick(pages->TargetComboBox, "pal-svcd"));
        QCOMPARE(rows.count(), 2);
        QCOMPARE(QString(job->output_format->name), QString("svcd"));
        QCOMPARE(job->frame_width, 480);
        QCOMPARE(job->frame_height, 576);
        QCOMPARE(QString(job->profile_name), QString("MPEG-2 Video Format"));
        QCOMPARE(QString(job->output_file_name), QString("/tmp/out/other.vob"));
        // The new values are shown at once.
        QCOMPARE(pages->FrameSizeComboBox->currentText(), QString("480x576 - SVCD compliant PAL"));
        QCOMPARE(pages->TargetComboBox->currentText(), QString("pal-svcd"));
        // Showing the new values must not replace the job: the pages still refer to the same
        // block.
        QVERIFY(pages->current_job() == job.get());

        // A second target over the first one: everything the SVCD target had set has to be
        // replaced. The rate is stored as the exact 30000/1001 here, so the list shows its NTSC
        // line.
        QVERIFY(pick(pages->TargetComboBox, "ntsc-dvd"));
        QCOMPARE(QString(job->output_format->name), QString("dvd"));
        QCOMPARE(job->frame_height, 480);
        QCOMPARE(job->frame_rate_num, 30000);
        QCOMPARE(pages->FrameRateComboBox->currentText(), QString("29.97 - NTSC"));
        QCOMPARE(pages->BitrateComboBox->currentText(), QString("6000"));
        QCOMPARE(pages->AudioComboBox->currentText(), QString("ac3"));
        QCOMPARE(rows.count(), 3);

        // The format list reports a change of the row in the same way, which brings the count to
        // four.
        QVERIFY(pick(pages->VideoFormatComboBox, "vob - MPEG-2 PS (VOB)"));
        QCOMPARE(QString(job->output_format->name), QString("vob"));
        QCOMPARE(rows.count(), 4);
        QVERIFY(messages.isEmpty());
    }

    // The rectangle dialog edits the text only; the job changes when the edit is left.
    void rectangle_dialog() {
        auto job = shown_job("AVI - Audio-Video Interleaved");
        // Has to be called before the dialog is opened: opening it blocks until it is closed, and
        // the timer fires inside the dialog's own event loop. The values are captured by copy
        // because the call has long returned by then.
        auto answer_dialog = [](bool accept, int top) {
            QTimer::singleShot(0, [accept, top] {
                auto* dialog = qobject_cast<TKIVORectForm*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                // The dialog starts with the numbers of the edit's text, read as
                // left;top;right;bottom, and not with those of the job, which are still 0.
                QCOMPARE(dialog->LeftSpinEdit->value(), 4);
                QCOMPARE(dialog->TopSpinEdit->value(), 8);
                QCOMPARE(dialog->RightSpinEdit->value(), 2);
                QCOMPARE(dialog->BottomSpinEdit->value(), 6);
                dialog->TopSpinEdit->setValue(top);
                (accept ? dialog->OkButton : dialog->CancelButton)->click();
            });
        };
        // setText() changes only what the edit shows. The job is not written until the edit is
        // left or the dialog is accepted.
        pages->PadEdit->setText("4;8;2;6");
        answer_dialog(false, 30);
        pages->PadEditButtonClick();
        // After Cancel both the text and the job are as before; the 30 typed in the dialog is
        // gone.
        QCOMPARE(pages->PadEdit->text(), QString("4;8;2;6"));
        QCOMPARE(job->pad_left, 0);
        // OK stores the values at once: the edit need not be left.
        answer_dialog(true, 30);
        // This time the dialog is opened through the button inside the edit, which is the edit's
        // first action, so both ways in are covered.
        pages->PadEdit->actions().constFirst()->trigger();
        QCOMPARE(pages->PadEdit->text(), QString("4;30;2;6"));
        QCOMPARE(job->pad_left, 4);
        QCOMPARE(job->pad_top, 30);
        QCOMPARE(job->pad_bottom, 6);

        // Text that does not parse opens the dialog with zeros.
        pages->CropEdit->setText("nonsense");
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TKIVORectForm*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->LeftSpinEdit->value() + dialog->TopSpinEdit->value() +
                         dialog->RightSpinEdit->value() + dialog->BottomSpinEdit->value(),
                     0);
            dialog->RightSpinEdit->setValue(8);
            dialog->OkButton->click();
        });
        // The text is built anew from the four numbers, so "nonsense" is replaced by a text that
        // parses again.
        pages->CropEditButtonClick();
        QCOMPARE(pages->CropEdit->text(), QString("0;0;8;0"));
        QCOMPARE(job->crop_right, 8);
        QVERIFY(messages.isEmpty());

        // Values the settings refuse are refused on OK, and the job keeps its bands.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TKIVORectForm*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The dialog itself accepts a negative number; it is the store behind it that refuses.
            // The 8 on the right, stored by the step before, has to survive.
            dialog->LeftSpinEdit->setValue(-8);
            dialog->OkButton->click();
        });
        pages->CropEditButtonClick();
        QCOMPARE(messages, QStringList{"Invalidate Crop value!"});
        QCOMPARE(job->crop_left, 0);
        QCOMPARE(job->crop_right, 8);
    }

    // Passing through every control of the pages without changing anything, as the tab key
    // does, refuses nothing and changes nothing, for a job of every profile without a source,
    // with no timestamp and with one.
    void passing_through_the_pages_changes_nothing() {
        // The profile table ends with an entry that has no name.
        for (int i = 0; output_profiles[i].name; ++i) {
            // The 30 seconds are there on purpose: an edit that lost them would change the
            // timestamp just by being left.
            const qint64 stored_date =
                QDateTime(QDate(2024, 5, 1), QTime(13, 45, 30)).toSecsSinceEpoch();
            // Written as qint64{0} because the values of the list must all have one type.
            for (const qint64 timestamp : {qint64{0}, stored_date}) {
                const QString name =
                    QString("%1, timestamp %2").arg(output_profiles[i].name).arg(timestamp);
                auto job = make_job(output_profiles[i].name);
                job->output_timestamp = timestamp;
                show(job.get());
                // Taken after showing, so that only what leaving the controls does is compared.
                // The snapshot is a text of the job's settings, which lets a failure print both
                // states.
                const std::string before = job_settings_snapshot(*job);
                // Disabled controls are skipped, as the tab key skips them.
                for (QWidget* control : page_controls(*pages)) {
                    // A frame rate line is read by its text ("29.97 - NTSC" gives 29.97), a
                    // rule of its own.
                    if (control != pages->FrameRateComboBox && control->isEnabled())
                        leave(control);
                }
                QVERIFY2(messages.isEmpty(), qPrintable(name + ": " + messages.join('|')));
                // Compared for every job separately, since a job of one profile can hold values
                // that the controls of another would store back unchanged.
                QVERIFY2(job_settings_snapshot(*job) == before,
                         qPrintable(name + ":\n" + QString::fromStdString(before) + "\n" +
                                    QString::fromStdString(job_settings_snapshot(*job))));
            }
        }
    }

    // At their own size no caption of the pages is cut; with KIVO_SCREENSHOT_DIR set the
    // pages are also saved as pictures to look at.
    void captions_fit() {
        auto job = make_job("DVD Video Format");
        copy_text(job->output_file_name, "/home/user/Videos/holiday clip.vob");
        show(job.get());
        // Sized to what the layouts ask for, so the test judges the pages' own measure and not a
        // window someone has enlarged.
        pages->resize(pages->sizeHint());
        pages->show();
        // Without the variable the folder is empty and no pictures are saved; the checks run
        // either way.
        const QString folder = qEnvironmentVariable("KIVO_SCREENSHOT_DIR");
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            // Only the current page is laid out, and that happens through the event loop. Without
            // this turn the widths read below would be those from before the layout.
            QApplication::processEvents();
            for (QWidget* widget : pages->widget(i)->findChildren<QWidget*>()) {
                // Only labels and buttons, including check boxes and radio buttons, have a caption
                // that could be cut.
                if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QAbstractButton*>(widget))
                    continue;
                const auto* label = qobject_cast<QLabel*>(widget);
                const QString caption =
                    label ? label->text() : qobject_cast<QAbstractButton*>(widget)->text();
                if (caption.isEmpty())
                    continue; // the buttons inside the edits
                // The minimum size hint includes the caption in the current font, so a widget
                // narrower than that would show it cut.
                QVERIFY2(widget->width() >= widget->minimumSizeHint().width(),
                         qPrintable(pages->tabText(i) + ": " + caption + " " +
                                    QString::number(widget->width()) + " < " +
                                    QString::number(widget->minimumSizeHint().width())));
            }
            if (!folder.isEmpty())
                pages->grab().save(QString("%1/settings_page_%2.png").arg(folder).arg(i));
        }
    }

    // The skins place group titles with an offset and padding of their own; at the pages'
    // own size every title still lies inside its frame, under every skin.
    void group_titles_fit_under_every_skin() {
        // One job serves all skins, while the pages are rebuilt for each, so it has to live
        // outside the loop.
        auto job = make_job("DVD Video Format");
        for (const QString& skin : skin_names()) {
            QVERIFY(apply_skin(skin));
            // Built after the skin has been applied, so that the controls take their sizes from it
            // from the beginning.
            pages = std::make_unique<TOutputPageControl>();
            pages->fill_initial_lists();
            show(job.get());
            // The smallest size the pages allow, which is the hardest case for a title.
            pages->resize(pages->minimumSizeHint());
            pages->show();
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                QApplication::processEvents();
                for (QGroupBox* group : pages->widget(i)->findChildren<QGroupBox*>()) {
                    if (group->title().isEmpty())
                        continue;
                    // Filled in by hand, because the function with which a group box fills its own
                    // style option is protected.
                    QStyleOptionGroupBox option;
                    option.initFrom(group);
                    option.text = group->title();
                    option.lineWidth = 1;
                    // The style works out the title's place from the parts named here, so both the
                    // frame and the label are asked for.
                    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
                    const QRect label = group->style()->subControlRect(
                        QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
                    const int text = group->fontMetrics().horizontalAdvance(group->title());
                    // Two conditions: the place given to the title is at least as wide as its
                    // text, and it ends inside the group.
                    QVERIFY2(label.width() >= text && label.right() < group->width(),
                             qPrintable(skin + ": " + group->title() + " needs " +
                                        QString::number(label.x() + text) + ", has " +
                                        QString::number(group->width())));
                }
            }
        }
        // A skin is a style sheet for the whole application, so it has to be taken off again or
        // the tests that follow would run under the last one.
        qApp->setStyleSheet(QString());
    }

    // With the real message box: one box per refusal, owned by the window, captioned
    // "ERROR", and the focus back on the control afterwards.
    void refusal_message_box() {
        // An empty function brings the real message box back, the only time that happens in this
        // class.
        set_settings_message_function({});
        QWidget window;
        QVERIFY(in_active_window(window));

        auto job = shown_job("AVI - Audio-Video Interleaved");
        // The edit needs the real focus, since the refusal is to be caused by losing it. Index 1
        // is the "Video" page.
        QVERIFY(focus_on(pages->BitrateComboBox, 1));
        type_into(pages->BitrateComboBox, "0");

        QStringList boxes;
        QTimer closer;
        // While a box is open it runs its own event loop, so only something already ticking can
        // close it. Each tick looks for a modal box, notes its caption and text, and accepts it.
        connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->windowTitle() + ": " + box->text();
                QVERIFY(box->parentWidget() == &window);
                box->accept();
            }
        });
        // Started before the focus moves, as the box may open during that very call.
        closer.start(20);
        // Moving the focus makes the edit check its "0". That the next control also gains and
        // loses the focus around the box must not bring a second refusal.
        pages->PassSpinEdit->setFocus(Qt::TabFocusReason);
        // One box, and none after it.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, 60000);
        // One more turn of the event loop with the timer still running: a second box would open
        // now, be closed and be counted.
        QVERIFY(kivo::test::turn_event_loop());
        closer.stop();
        // Put back before the comparisons below, so that a failure there does not leave the real
        // box to the tests that follow.
        set_settings_message_function([](QWidget*, const QString& text) { messages.append(text); });

        QCOMPARE(boxes, QStringList{"ERROR: Invalid Video Bitrate!"});
        // The offscreen platform does not activate the window again after the box; the
        // focus it gets back is the window's focus widget.
        QCOMPARE(window.focusWidget(), pages->BitrateComboBox);
        // The refused text has been replaced by the job's rate, as in the store handler row for 0.
        QCOMPARE(pages->BitrateComboBox->currentText(), QString("200"));
        QCOMPARE(job->video_bitrate, 200000);
        // The window is about to delete the pages with its other children, so this pointer has to
        // give them up first.
        pages.release();
    }

    // The button of the output edit picks a file in a save dialog and stores it at once.
    void output_file_dialog() {
        auto job = shown_job("AVI - Audio-Video Interleaved");
        QSignalSpy rows(pages.get(), &TOutputPageControl::job_row_changed);
        const QString chosen = QDir::tempPath() + "/chosen name.avi";
        // Queued before the dialog is opened, because the call that opens it does not return until
        // the dialog has been closed.
        QTimer::singleShot(0, [chosen] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->nameFilters(), QStringList{"All files (*)"});
            dialog->selectFile(chosen);
            // Called by name because accept() is protected in QFileDialog.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        pages->OutputVideoFileEdit->actions().constFirst()->trigger();
        QCOMPARE(pages->OutputVideoFileEdit->text(), chosen);
        // The job holds the name as bytes in the local encoding, so it is decoded in the same way
        // before it is compared. The blank in the name has to survive as well.
        QCOMPARE(QString::fromLocal8Bit(job->output_file_name), chosen);
        // Choosing a file counts as one change of the row. The edit did not have to be left for
        // it.
        QCOMPARE(rows.count(), 1);
    }

    // The real focus path: typing into a control and moving on with the tab key.
    void stores_when_left_by_focus() {
        QWidget window;
        QVERIFY(in_active_window(window));

        auto job = shown_job("AVI - Audio-Video Interleaved");
        QVERIFY(focus_on(pages->BitrateComboBox, 1));
        type_into(pages->BitrateComboBox, "900");
        // setFocus() delivers the focus-out event at once in an active window, so the stored rate
        // can be checked right after it without waiting.
        pages->PassSpinEdit->setFocus(Qt::TabFocusReason);
        QCOMPARE(job->video_bitrate, 900000);
        type_into(pages->PassSpinEdit, "2");
        // The way back proves the same for the spin edit, which has the focus since the step
        // before.
        pages->BitrateComboBox->setFocus(Qt::TabFocusReason);
        QCOMPARE(job->pass, 2);
        pages.release();
    }

    // A conversion starts while the focus is in an edit: the pages turn read-only, which moves
    // the focus away. The user did not leave the edit, so no refusal may pop up.
    void read_only_pages_refuse_nothing_when_the_focus_moves() {
        QWidget window;
        QVERIFY(in_active_window(window));

        auto job = shown_job("AVI - Audio-Video Interleaved");
        // Three kinds of control: an edit with a mask, a plain text edit and a list that can be
        // typed into. Each reacts to losing the focus through a handler of its own.
        for (QWidget* edit : std::initializer_list<QWidget*>{
                 pages->TimeStampTimeEdit, pages->TitileEdit, pages->BitrateComboBox}) {
            // The round before left the job converting, so it is set back; otherwise the edit
            // would be disabled and could not take the focus.
            job->state = JOB_WAITING;
            pages->set_pages_enabled(true);
            show(job.get());
            QVERIFY(focus_on(edit, edit == pages->BitrateComboBox ? 1 : 0));
            // What the window does when the converter takes the job.
            job->state = JOB_CONVERTING;
            // The same two calls as in show(), written out because show() also clears the messages
            // and would wipe the very refusal this test looks for.
            pages->set_pages_enabled(true);
            pages->show_job_settings(job.get());
            // Gives focus changes that were only queued the chance to arrive, so that a late
            // refusal is seen too.
            QApplication::processEvents();
            QVERIFY(!edit->isEnabled());
            QVERIFY2(messages.isEmpty(),
                     qPrintable(edit->objectName() + ": " + messages.join('|')));
        }
        pages.release();
    }
};

// As in the conversion test, the class is declared in a source file, so its moc output is included
// after it.
QTEST_MAIN(SettingsPagesTest)
#include "settings_pages_test.moc"

// The same text typed into a control of the settings pages and given to kivo-convert after
// the option of that control: both front ends store the same value or give the same refusal.

#include "convert_settings.h"
#include "output_profiles.h"
#include "settings_pages.h"
#include "settings_pages_controls.h"
#include "settings_pages_driving.h"
#include "settings_pages_message.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

using namespace kivo::test;

namespace {

// Every refusal the pages report lands here through the function that initTestCase installs. The
// tests share the list, so each one clears it just before it drives a control; text left from an
// earlier step would count as the answer to the next.
QStringList messages;

// A fresh job owned by the caller. Each comparison makes two from the same profile, one for the
// window and one for the command line, so any difference afterwards comes from the front ends. The
// output name is set after the preset has run, so it stands whatever the preset writes.
std::unique_ptr<_JOB_BLOCK> make_job(const char* profile = "AVI - Audio-Video Interleaved") {
    auto job = std::make_unique<_JOB_BLOCK>();
    run_preset(find_profile_by_name(profile), job.get());
    copy_text(job->output_file_name, "/tmp/out/clip.avi");
    return job;
}

// Takes off line feeds at the end only: "a\nb\n\n" becomes "a\nb", and a text of nothing but line
// feeds becomes empty. It is applied to the window's message, so a trailing line feed there
// doesn't count as a difference.
std::string without_line_feeds(std::string text) {
    // The empty test has to come first, because back() on an empty string is undefined.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// An absent option reads as "(none)", which keeps it distinct from one stored with an empty value.
// The result is a std::string, so it outlives the local buffer.
std::string named_option(const _JOB_BLOCK& job, const char* name) {
    char value[OPT_TEXT_SIZE] = {};
    return get_option(job.named_options, name, value) ? value : "(none)";
}

using Pages = TOutputPageControl;

// One row of a table. The option and text go to the command line, the same text goes through enter
// to the window, and stored then reads both jobs. The two stored values are compared with each
// other, not with a value in the row, so an accepted row proves agreement and not which value is
// right.
struct Case {
    const char* option;
    const char* text;
    std::function<void(Pages&, const QString&)> enter;
    // Returning std::string makes the comparison go by content, also for rows that hand back a
    // text member of the job as it is.
    std::function<std::string(const _JOB_BLOCK&)> stored;
    const char* refusal; // empty: accepted
};

// Types the text into the control and leaves it; `box`, when given, is checked first.
std::function<void(Pages&, const QString&)> typed(QComboBox* Pages::*combo) {
    // What is captured is a pointer to the member, not a widget: the tables are built before any
    // Pages object exists, and each row is run on a new one.
    return [combo](Pages& pages, const QString& text) {
        type_into(pages.*combo, text);
        leave(pages.*combo);
    };
}

// An edit or a spin box.
template <typename Field>
std::function<void(Pages&, const QString&)> typed(Field* Pages::*field,
                                                  QCheckBox* Pages::*box = nullptr) {
    // Without a box the member pointer is null and tests false, so the checking step is skipped.
    return [field, box](Pages& pages, const QString& text) {
        // Checking the box stores the field's old value and may refuse it: only the typed
        // value counts here.
        if (box)
            (pages.*box)->setChecked(true);
        // This must stay between checking the box and typing. A refusal of the old value would
        // otherwise be taken as the answer to the text, or push the count past the single message
        // a row may give.
        messages.clear();
        type_into(pages.*field, text);
        leave(pages.*field);
    };
}

// Picks the list's line that is the text, or that starts with the text and " - " (the
// formats' lines carry their long names), as a click in the drop-down list does.
template <typename Combo> std::function<void(Pages&, const QString&)> picked(Combo* Pages::*combo) {
    // The lambda returns void because QVERIFY2 leaves the function it stands in with a plain
    // return.
    return [combo](Pages& pages, const QString& text) {
        QComboBox* list = pages.*combo;
        // By default findText wants the whole line and the same case. Trying that first lets an
        // exact line win over one that merely begins with the text.
        int line = list->findText(text);
        if (line < 0)
            line = list->findText(text + QStringLiteral(" - "), Qt::MatchStartsWith);
        // On failure this leaves only the lambda. The test is marked as failed, but the caller
        // carries on with the list unchanged.
        QVERIFY2(line >= 0, qPrintable(text));
        // Qt emits currentIndexChanged only if the index differs from the current one, so picking
        // the line already shown signals no change.
        list->setCurrentIndex(line);
    };
}

// Which encoder the job uses and what it takes: what a codec change has to get right.
std::string encoder_of(const _JOB_BLOCK& job) {
    // Joining the fields lets one comparison catch a change that is only half made, such as a new
    // codec id beside the former encoder's name or speed. The labels show in a failure which part
    // differs.
    return std::to_string(job.video_codec_id) + " " + job.video_encoder_name +
           " quality=" + std::to_string(job.video_quality) + " speed=" + job.video_speed +
           " profile=" + job.video_profile + " pix=" + std::to_string(job.pixel_format);
}

} // namespace

// Qt Test runs the private slots as tests, except initTestCase, which it calls once before them.
// The shared helper sits under plain private so that it isn't run as a test itself.
class SettingsFrontEndsTest : public QObject {
    Q_OBJECT

private slots:
    // Without this the list would stay empty, and each row that expects a refusal would fail on
    // the window's side.
    void initTestCase() {
        set_settings_message_function([](QWidget*, const QString& text) { messages.append(text); });
    }

    void same_text_same_result() {
        const auto video_bitrate = [](const _JOB_BLOCK& job) {
            return std::to_string(job.video_bitrate);
        };
        // 4294967297 is 2^32 + 1, which becomes 1 if cut to 32 bits. The row asks that both front
        // ends accept it and store the same number.
        const auto channels = [](const _JOB_BLOCK& job) {
            return std::to_string(job.audio_channels);
        };
        // 2147483648 is one more than a signed 32-bit integer holds, and -99999999999 is far below
        // its lower end.
        const auto sample_rate = [](const _JOB_BLOCK& job) {
            return std::to_string(job.audio_sample_rate);
        };
        // Both dimensions are read, so a refused size that had changed just one of them on one
        // side would show.
        const auto size = [](const _JOB_BLOCK& job) {
            return std::to_string(job.frame_width) + "x" + std::to_string(job.frame_height);
        };
        // The separators matter: without them pads of 1 and 12 would read the same as 11 and 2.
        const auto pads = [](const _JOB_BLOCK& job) {
            return std::to_string(job.pad_left) + ";" + std::to_string(job.pad_top) + ";" +
                   std::to_string(job.pad_right) + ";" + std::to_string(job.pad_bottom);
        };
        const auto b_frames = [](const _JOB_BLOCK& job) {
            return std::to_string(job.max_b_frames);
        };
        // Many texts sit just past a limit: 32 where 31 is the highest, 9 for 8, 278 for 277,
        // 0.005 for 0.01. Taken as kbit/s, 5000000 is 5000000000 bit/s and -2147484 is
        // -2147484000, both outside a signed 32-bit integer, while -5 fits and is accepted.
        const Case cases[] = {
            {"--vbitrate", "5000000", typed(&Pages::BitrateComboBox), video_bitrate,
             "Invalid Video Bitrate!"},
            {"--vbitrate", "-2147484", typed(&Pages::BitrateComboBox), video_bitrate,
             "Invalid Video Bitrate!"},
            {"--vbitrate", "1150 kbit/s", typed(&Pages::BitrateComboBox), video_bitrate, ""},
            {"--vbitrate", "-5", typed(&Pages::BitrateComboBox), video_bitrate, ""},
            {"--abitrate", "abc", typed(&Pages::AudioBitrateComboBox),
             [](const _JOB_BLOCK& job) { return std::to_string(job.audio_bitrate); },
             "Invalid Audio Bitrate!"},
            {"--ac", "4294967297", typed(&Pages::ChannelComboBox), channels, ""},
            {"--ac", "5.1 (5.1)", typed(&Pages::ChannelComboBox), channels, ""},
            {"--ar", "2147483648", typed(&Pages::SampleRateComboBox), sample_rate, ""},
            {"--ar", "-99999999999", typed(&Pages::SampleRateComboBox), sample_rate, ""},
            {"--ar", "22050 Hz", typed(&Pages::SampleRateComboBox), sample_rate, ""},
            {"--size", "721x480", typed(&Pages::FrameSizeComboBox), size,
             "Frame size must be a multiple of 2(721x480)."},
            {"--size", "0x240", typed(&Pages::FrameSizeComboBox), size,
             "Incorrect frame size(0x240)."},
            {"--rate", "cif", typed(&Pages::FrameRateComboBox),
             [](const _JOB_BLOCK& job) {
                 // The pair is compared, not the ratio, so 25/1 and 50/2 would count as different.
                 return std::to_string(job.frame_rate_num) + "/" +
                        std::to_string(job.frame_rate_den);
             },
             "Incorrect frame rate(cif)."},
            {"--aspect", "16:0", typed(&Pages::AspectEdit, &Pages::AspectCheckBox),
             [](const _JOB_BLOCK& job) { return std::to_string(job.frame_aspect); },
             "Incorrect aspect ratio specification."},
            {"--pad", "10;20", typed(&Pages::PadEdit), pads, "Invalidate Pad value!"},
            {"--pad", "4;8;4;8", typed(&Pages::PadEdit), pads, ""},
            {"--crop", "1;2;x", typed(&Pages::CropEdit),
             [](const _JOB_BLOCK& job) { return std::to_string(job.crop_left); },
             "Invalidate Crop value!"},
            {"--pass", "3", typed(&Pages::PassSpinEdit),
             [](const _JOB_BLOCK& job) { return std::to_string(job.pass); },
             "pass number can be only 1 or 2."},
            {"--gop", "25", typed(&Pages::GOPSpinEdit, &Pages::GOPCheckBox),
             [](const _JOB_BLOCK& job) { return std::to_string(job.gop_size); }, ""},
            {"--minrate", "500", typed(&Pages::MBSpinEdit, &Pages::MBCheckBox),
             [](const _JOB_BLOCK& job) { return std::to_string(job.rc_min_rate); }, ""},
            {"--fs", "-1", typed(&Pages::FSSpinEdit, &Pages::FSCheckBox),
             [](const _JOB_BLOCK& job) { return std::to_string(job.file_size_limit); },
             "The file size limit can't be negative."},
            {"--bframes", "9", typed(&Pages::BFramesSpinEdit, &Pages::BFramesCheckBox), b_frames,
             "Number of B frames must be >= 1 and <= 8"},
            {"--bframes", "3", typed(&Pages::BFramesSpinEdit, &Pages::BFramesCheckBox), b_frames,
             ""},
            {"--qmax", "32", typed(&Pages::MaxScaleSpinEdit),
             [](const _JOB_BLOCK& job) { return std::to_string(job.video_qmax); },
             "Max Quantiser Scale must be >= 1 and <= 31"},
            {"--qscale", "0.005", typed(&Pages::ScaleSpinEdit),
             [](const _JOB_BLOCK& job) { return std::to_string(job.video_qscale); },
             "Quantiser Scale must be >= 0.01 and <= 255"},
            {"--mblmax", "278", typed(&Pages::MaxMQSSpinEdit),
             [](const _JOB_BLOCK& job) { return std::to_string(job.mb_lmax); },
             "Max macroblock quantiser scale must be >= 1 and <= 277"},
            {"--lmax", "20", typed(&Pages::MaxLFSpinEdit),
             [](const _JOB_BLOCK& job) { return std::to_string(job.video_lmax); }, ""},
            {"--squish", "100", typed(&Pages::SquishSpinEdit, &Pages::SquishCheckBox),
             [](const _JOB_BLOCK& job) { return std::to_string(job.video_qsquish); },
             "quantiser must be >= 0.0 and <= 99.0"},
            {"--lumi-mask", "0.25", typed(&Pages::LUMIMaskSpinEdit, &Pages::LUMIMaskCheckBox),
             [](const _JOB_BLOCK& job) { return named_option(job, "lumi_mask"); }, ""},
            {"--cmp", "2.7", typed(&Pages::CMPSpinEdit, &Pages::CMPCheckBox),
             [](const _JOB_BLOCK& job) { return named_option(job, "cmp"); }, ""},
            {"--title", "Holiday", typed(&Pages::TitileEdit),
             [](const _JOB_BLOCK& job) { return job.title; }, ""},
        };
        compare_front_ends("AVI - Audio-Video Interleaved", cases);
    }

    // Today's encoders, judged in the terms of the job's encoder (x264 here).
    void todays_encoder_settings() {
        // The --vbitrate row reads this too: it checks that setting a bitrate has the same effect
        // on the stored quality in both front ends, not the bitrate itself.
        const auto quality = [](const _JOB_BLOCK& job) {
            return std::to_string(job.video_quality);
        };
        const auto speed = [](const _JOB_BLOCK& job) { return job.video_speed; };
        const auto profile = [](const _JOB_BLOCK& job) { return job.video_profile; };
        // The expected refusals name libx264 and its limits, so they hold only for a profile whose
        // job uses that encoder. 52 is one above the highest quality value, and 20.5 shows that a
        // fraction is accepted.
        const Case cases[] = {
            {"--crf", "52", typed(&Pages::CRFSpinEdit, &Pages::CRFCheckBox), quality,
             "Quality (CRF) must be >= 0 and <= 51 for libx264"},
            {"--crf", "20.5", typed(&Pages::CRFSpinEdit, &Pages::CRFCheckBox), quality, ""},
            {"--preset", "veryfast", typed(&Pages::SpeedComboBox), speed, ""},
            {"--preset", "4", typed(&Pages::SpeedComboBox), speed,
             "Speed Preset must be one of ultrafast, superfast, veryfast, faster, fast, medium, "
             "slow, slower, veryslow, placebo for libx264"},
            {"--vprofile", "main10", typed(&Pages::VideoProfileComboBox), profile,
             "Profile must be one of baseline, main, high, high10 for libx264"},
            {"--vlevel", "4.1", typed(&Pages::LevelComboBox),
             [](const _JOB_BLOCK& job) { return job.video_level; }, ""},
            {"--deadline", "realtime", typed(&Pages::DeadlineComboBox),
             [](const _JOB_BLOCK& job) { return job.video_deadline; },
             "Deadline: the video encoder libx264 has none."},
            {"--vbitrate", "900", typed(&Pages::BitrateComboBox), quality, ""},
        };
        compare_front_ends("MP4 - H.264/AVC Video", cases);
    }

    // The lists: a line picked on the page is the same change as its name after the option.
    // The profiles' jobs come with one of today's encoders named.
    void picked_lines_same_as_the_command_line() {
        // The codec rows compare the whole of encoder_of, not just the id. The format row reads
        // the name through output_format, so the job must still have a format after the change.
        const Case cases[] = {
            {"--vcodec", "libvpx-vp9", picked(&Pages::VideoCodecComboBox), encoder_of, ""},
            {"--vcodec", "libx265", picked(&Pages::VideoCodecComboBox), encoder_of, ""},
            {"--acodec", "flac", picked(&Pages::AudioComboBox),
             [](const _JOB_BLOCK& job) { return std::to_string(job.audio_codec_id); }, ""},
            {"--format", "webm", picked(&Pages::VideoFormatComboBox),
             [](const _JOB_BLOCK& job) { return std::string(job.output_format->name); }, ""},
            {"--pad-color", "Teal", picked(&Pages::PadColorComboBox),
             [](const _JOB_BLOCK& job) { return std::to_string(job.pad_color); }, ""},
        };
        compare_front_ends("MKV - Matroska H.264 Video", cases);
        // The same codec as in the first table, reached from another starting encoder. It needs
        // its own table because a call takes one profile for all its rows.
        const Case av1_cases[] = {
            {"--vcodec", "libvpx-vp9", picked(&Pages::VideoCodecComboBox), encoder_of, ""},
        };
        compare_front_ends("WebM - AV1 Video", av1_cases);
    }

    // A codec picked after one of today's encoders had been: the job names the encoder of
    // the codec now picked, as after the same two codecs on the command line.
    void a_codec_picked_after_todays_encoder() {
        // Both codecs are applied in this order to one job; the profile gives the state before the
        // first.
        const struct {
            const char* profile;
            const char* today;
            const char* then;
        } cases[] = {
            {"MPEG-4 Video Format", "libx264", "mpeg4"},
            {"MPEG-4 Video Format", "libx264", "mpeg2video"},
            {"AVI - Audio-Video Interleaved", "libx264", "mpeg4"},
            {"MKV - Matroska H.264 Video", "libx265", "libvpx-vp9"},
        };
        for (const auto& c : cases) {
            const QString name = QString("%1: %2, then %3").arg(c.profile, c.today, c.then);
            // Declared before the pages, so it is destroyed after them; they work on it through a
            // raw pointer.
            auto window_job = make_job(c.profile);
            Pages pages;
            pages.fill_initial_lists();
            pages.set_pages_enabled(true);
            pages.show_job_settings(window_job.get());
            messages.clear();
            // Both picks go to the same pages, so the second meets whatever the first left in the
            // controls and the job.
            for (const char* codec : {c.today, c.then}) {
                picked (&Pages::VideoCodecComboBox)(pages, QString::fromLatin1(codec));
                // Catches a pick that found no line, since the check inside picked doesn't stop
                // this loop, and also a page that moved to another codec in response.
                QVERIFY2(pages.VideoCodecComboBox->currentText() == QString::fromLatin1(codec),
                         qPrintable(name));
            }
            QVERIFY2(messages.isEmpty(), qPrintable(name + ": " + messages.join('|')));

            // The command line gets both options in a single call, in the order of the picks, on a
            // job that starts from the same profile.
            auto line_job = make_job(c.profile);
            std::string message;
            QVERIFY2(apply_convert_settings(line_job.get(),
                                            {{"--vcodec", c.today}, {"--vcodec", c.then}}, message),
                     message.c_str());
            QVERIFY2(encoder_of(*window_job) == encoder_of(*line_job),
                     qPrintable(name + ": the window stores " + encoder_of(*window_job).c_str() +
                                ", the command line " + encoder_of(*line_job).c_str()));
        }
    }

private:
    // Taking the array by reference lets the compiler deduce the number of rows, so a table can
    // grow without a count to keep in step.
    template <std::size_t count>
    void compare_front_ends(const char* profile, const Case (&cases)[count]) {
        // Differences are gathered and reported together at the end, so one run shows all the rows
        // that disagree.
        QStringList failures;
        for (const Case& entry : cases) {
            const QString name = QString("%1 %2").arg(entry.option, entry.text);

            // New job and new pages for each row, so no row depends on what an earlier one typed
            // and rows can be reordered freely. The job comes first so that it outlives the pages.
            auto window_job = make_job(profile);
            Pages pages;
            pages.fill_initial_lists();
            pages.set_pages_enabled(true);
            pages.show_job_settings(window_job.get());
            // Cleared after the set-up, so that anything reported while the lists were filled or
            // the job was shown isn't taken for the answer to the text.
            messages.clear();
            entry.enter(pages, QString::fromUtf8(entry.text));
            // A row may give one message at most, as only the first is compared below. Unlike the
            // other checks, this one ends the whole table at once.
            QVERIFY2(messages.size() <= 1, qPrintable(name + ": " + messages.join('|')));
            const std::string window_refusal =
                messages.isEmpty() ? "" : without_line_feeds(messages.first().toStdString());

            auto line_job = make_job(profile);
            std::string line_message;
            const bool accepted =
                apply_convert_settings(line_job.get(), {{entry.option, entry.text}}, line_message);
            // The command line puts the option and text before its reason, the window doesn't. For
            // "--pass 3: pass number can be only 1 or 2." the prefix is "--pass 3: ", and what
            // follows it is the text to compare.
            const std::string prefix = std::string(entry.option) + " " + entry.text + ": ";
            // A refusal without the prefix is recorded whole and the row ends here: cutting it
            // would compare the wrong text, and substr throws if the message is shorter than the
            // prefix.
            if (!accepted && !line_message.starts_with(prefix)) {
                failures << name + ": " + line_message.c_str();
                continue;
            }
            const std::string line_refusal = accepted ? "" : line_message.substr(prefix.size());

            // Each side is held against the expected text on its own, so a failure tells which one
            // departs from it, and the same wrong message on both sides doesn't pass.
            if (window_refusal != entry.refusal)
                failures << name + ": the window says \"" + window_refusal.c_str() + "\"";
            if (line_refusal != entry.refusal)
                failures << name + ": the command line says \"" + line_refusal.c_str() + "\"";
            // Checked after a refusal as well: both jobs must then hold the same value too, so a
            // front end that refuses a text but still stores something is noticed.
            if (entry.stored(*window_job) != entry.stored(*line_job))
                failures << name + ": the window stores " + entry.stored(*window_job).c_str() +
                                ", the command line " + entry.stored(*line_job).c_str();
        }
        // The leading line feed puts each failure on a line of its own, below the test's name.
        QVERIFY2(failures.isEmpty(), qPrintable("\n" + failures.join('\n')));
    }
};

// Supplies main with the application object that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(SettingsFrontEndsTest)
#include "settings_front_ends_test.moc"

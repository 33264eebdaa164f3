// A setting changed on the pages changes the converted file: jobs made from real sources,
// changed through the controls, converted by the engine and checked with ffprobe.

#include "conversion_job.h"
#include "file_contents.h"
#include "media_fixtures.h"
#include "media_probe.h"
#include "settings_pages.h"
#include "settings_pages_controls.h"
#include "settings_pages_driving.h"
#include "settings_pages_message.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <functional>

using namespace kivo::test;

namespace {

// Refusals from the pages land here, because initTestCase() replaces the message function.
// Otherwise a refusal would open a modal box, and an unattended run would wait for someone to
// close it.
QStringList messages;

// atof() gives 0 for text that does not start with a number, so a probe answer without a number
// fails a range check below instead of throwing.
double number(const std::string& text) {
    return std::atof(text.c_str());
}

// Busy pictures, so that the encoder's rate control can reach both bit rates of a test.
std::string busy_source() {
    return fixture("settings_busy_3s.avi");
}

} // namespace

// Every slot goes through convert_changed() and then looks at the written file, so what is judged
// is the whole path from a control through the job to the encoder, not the job's fields.
class SettingsConversionTest : public QObject {
    Q_OBJECT

private:
    // Makes a job of `source` under the profile as the window does, lets `change` work on
    // the pages that show it, and converts it.
    Converted convert_changed(const std::string& source, const char* profile,
                              const std::function<void(TOutputPageControl&)>& change) {
        // Declared before the pages, so it is destroyed after them: the pages get only a plain
        // pointer to the job and must not outlive it.
        ConversionJob conversion;
        _PROBE_RESULT created = create_job(source.c_str(), find_profile_by_name(profile),
                                           make_temp_dir("settings-conversion").c_str());
        // Without a job there is nothing to show or convert, so the caller gets a
        // value-initialised Converted.
        if (!created.job)
            return {};
        // From here `conversion` owns the job; `created.job` is empty after the move.
        conversion.job = std::move(created.job);

        TOutputPageControl pages;
        pages.fill_initial_lists();
        pages.set_pages_enabled(true);
        // The lists are filled and the job is shown before `change` runs, because the controls'
        // handlers store into the job that is current at that moment.
        pages.show_job_settings(conversion.job.get());
        change(pages);
        // The pages let go of the job before the engine takes it, so nothing the controls still do
        // can reach it during the conversion.
        pages.set_pages_enabled(false);
        pages.clear_current_job();

        Converted converted;
        // Taken from the job, not rebuilt here, so that the checks open the very file the engine
        // was told to write.
        converted.output = conversion.job->output_file_name;
        converted.result = convert(conversion);
        return converted;
    }

private slots:
    void initTestCase() {
        set_settings_message_function([](QWidget*, const QString& text) { messages.append(text); });
    }

    void init() { messages.clear(); }

    // The size and rate are typed as free text. ffprobe reports the rate as a fraction, so 15
    // frames a second reads "15/1".
    void frame_size_and_rate() {
        const Converted converted =
            convert_changed(av_source_1s(), "AVI - Audio-Video Interleaved", [](auto& p) {
                enter(p.FrameSizeComboBox, "176x144");
                enter(p.FrameRateComboBox, "15");
            });
        QCOMPARE(converted.result, RESULT_SUCCESS);
        auto video = probe_file(converted.output).first("video");
        QCOMPARE(video["width"] + "x" + video["height"], std::string("176x144"));
        QCOMPARE(video["r_frame_rate"], std::string("15/1"));
    }

    // Converts one source at two pairs of rates. A setting that did not reach the encoder would
    // give both files the same rate, and one of them would then fall outside its band.
    void bit_rates() {
        // The inner lambda may capture the two rates by reference, because convert_changed() calls
        // it before it returns.
        auto convert_at = [this](const char* video_rate, const char* audio_rate) {
            return convert_changed(busy_source(), "MPEG-4 Video Format", [&](auto& p) {
                enter(p.BitrateComboBox, video_rate);
                enter(p.ToleranceSpinEdit, "100");
                enter(p.AudioBitrateComboBox, audio_rate);
            });
        };
        const Converted low = convert_at("300", "64");
        const Converted high = convert_at("900", "160");
        QCOMPARE(low.result, RESULT_SUCCESS);
        QCOMPARE(high.result, RESULT_SUCCESS);
        // The controls take kbit/s and the probe gives bit/s, so "300" is checked as 300000. The
        // bands do not overlap: video 180000 to 420000 against 540000 to 1260000, audio 48000 to
        // 80000 against 120000 to 200000.
        const struct {
            const Converted& file;
            const char* stream;
            double rate;
            double tolerance; // a share of the rate either side
        } rates[] = {
            {low, "v:0", 300000, 0.4},
            {high, "v:0", 900000, 0.4},
            {low, "a:0", 64000, 0.25},
            {high, "a:0", 160000, 0.25},
        };
        for (const auto& r : rates) {
            const double rate = number(probe_value(r.file.output, "stream=bit_rate", r.stream));
            QVERIFY2(rate > r.rate * (1 - r.tolerance) && rate < r.rate * (1 + r.tolerance),
                     qPrintable(QString("%1 at %2: %3").arg(r.stream).arg(r.rate).arg(rate)));
        }
    }

    void sample_rate_and_channels() {
        const Converted converted =
            convert_changed(av_source_1s(), "MP3 - MPEG Layer-3 Audio", [](auto& p) {
                enter(p.SampleRateComboBox, "22050");
                // A failing QVERIFY returns from this lambda only; the failure is recorded, but
                // the conversion still runs. The channel line is stored when the control is left,
                // hence the leave() after the pick.
                QVERIFY(pick(p.ChannelComboBox, "1 (Mono)"));
                leave(p.ChannelComboBox);
            });
        QCOMPARE(converted.result, RESULT_SUCCESS);
        const ProbedFile probed = probe_file(converted.output);
        QCOMPARE(probed.count("video"), 0);
        auto audio = probed.first("audio");
        QCOMPARE(audio["sample_rate"], std::string("22050"));
        QCOMPARE(audio["channels"], std::string("1"));
    }

    // Start 2 s and length 3 s need a source that reaches second 5. The digits fill the time edits
    // from the left, so "000002" is 00:00:02.
    void start_time_and_duration() {
        const Converted converted =
            convert_changed(long_source(), "AVI - Audio-Video Interleaved", [](auto& p) {
                p.StartTimeCheckBox->click();
                enter(p.StartTimeEdit, "000002");
                p.DurationCheckBox->click();
                enter(p.DurationTimeEdit, "000003");
            });
        QCOMPARE(converted.result, RESULT_SUCCESS);
        const std::string duration = probe_value(converted.output, "format=duration");
        // The length may be off by 0.2 s, since a stream ends on a whole frame or packet and not
        // exactly at the asked time.
        QVERIFY2(std::abs(number(duration) - 3.0) < 0.2, duration.c_str());
    }

    void file_size_limit() {
        const Converted converted =
            convert_changed(long_source(), "AVI - Audio-Video Interleaved", [](auto& p) {
                // At a nominal 2000 kbit/s, or 250000 bytes a second, the limit of 60 * 1024 =
                // 61440 bytes is reached after about a quarter of a second, so the limit ends the
                // file and not the source.
                enter(p.BitrateComboBox, "2000");
                p.FSCheckBox->click();
                enter(p.FSSpinEdit, "60");
            });
        QCOMPARE(converted.result, RESULT_SUCCESS);
        // The lower bound of 51200 bytes shows that the file was filled up to the limit and is not
        // just short.
        const long long size = file_size(converted.output);
        // The conversion stops before a packet that would pass the limit.
        QVERIFY2(size > 50 * 1024 && size <= 60 * 1024, qPrintable(QString::number(size)));
        QVERIFY(decodes_cleanly(converted.output));
    }

    void crop_and_pad_with_colour() {
        const Converted converted =
            convert_changed(pal_source(), "AVI - Audio-Video Interleaved", [](auto& p) {
                enter(p.BitrateComboBox, "2000");
                // The bands come on top of the frame size: 256 lines plus 16 above and 16 below
                // make the 288 checked further down. The four numbers are left;top;right;bottom.
                enter(p.FrameSizeComboBox, "352x256");
                type_into(p.CropEdit, "0;16;0;16");
                leave(p.CropEdit);
                type_into(p.PadEdit, "0;16;0;16");
                leave(p.PadEdit);
                QVERIFY(pick(p.PadColorComboBox, "Red"));
            });
        QCOMPARE(converted.result, RESULT_SUCCESS);
        auto video = probe_file(converted.output).first("video");
        QCOMPARE(video["width"] + "x" + video["height"], std::string("352x288"));
        // Red sits in the low byte of the colour value; element 0 of the converted colour is its
        // luma.
        const int red_luma = pad_color_to_yuv(0x0000ff)[0];
        // Rows 2 to 13 lie inside the top band of rows 0 to 15, and 274 to 285 inside the bottom
        // band of 272 to 287. The two spare rows keep blur at the picture's edge out of the mean.
        QVERIFY(std::abs(mean_luma(converted.output, 0, 2, 352, 12) - red_luma) < 5);
        QVERIFY(std::abs(mean_luma(converted.output, 0, 274, 352, 12) - red_luma) < 5);
    }

    // The author typed on the pages is looked up under the tag name "artist", where the container
    // keeps it.
    void disable_audio_and_texts() {
        const Converted converted =
            convert_changed(av_source_1s(), "AVI - Audio-Video Interleaved", [](auto& p) {
                p.DACheckBox->click();
                enter(p.TitileEdit, "Holiday");
                enter(p.AuthorEdit, "Ann");
            });
        QCOMPARE(converted.result, RESULT_SUCCESS);
        QCOMPARE(probe_stream_count(converted.output, "a"), 0);
        QCOMPARE(probe_stream_count(converted.output, "v"), 1);
        QCOMPARE(probe_value(converted.output, "format_tags=title"), std::string("Holiday"));
        QCOMPARE(probe_value(converted.output, "format_tags=artist"), std::string("Ann"));
    }

    void target_from_the_list() {
        const Converted converted = convert_changed(av_source_1s(), "VideoCD Format", [](auto& p) {
            // The target takes effect on the pick itself, without leaving the control, and brings
            // size, rate and codec with it.
            QVERIFY(pick(p.TargetComboBox, "pal-vcd"));
        });
        QCOMPARE(converted.result, RESULT_SUCCESS);
        const ProbedFile probed = probe_file(converted.output);
        QCOMPARE(probed.format_name, std::string("mpeg"));
        auto video = probed.first("video");
        QCOMPARE(video["width"] + "x" + video["height"], std::string("352x288"));
        QCOMPARE(video["r_frame_rate"], std::string("25/1"));
        QCOMPARE(video["codec_name"], std::string("mpeg1video"));
    }

    // The flag boxes reach the encoder: the same source gives other bytes with them.
    void codec_flags_change_the_bitstream() {
        // `box` is a pointer to a member, so one helper can click any check box; null means a
        // conversion with no box touched.
        auto convert_with_box = [this](QCheckBox* TOutputPageControl::*box) {
            const Converted converted =
                convert_changed(av_source_1s(), "MPEG-4 Video Format", [box](auto& p) {
                    if (box)
                        (p.*box)->click();
                });
            return converted.result == RESULT_SUCCESS ? file_bytes(converted.output)
                                                      : std::string();
        };
        const std::string plain = convert_with_box(nullptr);
        const std::string qpel = convert_with_box(&TOutputPageControl::QPELCheckBox);
        const std::string trell = convert_with_box(&TOutputPageControl::TRELLCheckBox);
        // A failed conversion comes back as an empty string, which would differ from `plain` and
        // pass the comparisons below, so it is ruled out first.
        QVERIFY(!plain.empty() && !qpel.empty() && !trell.empty());
        QVERIFY(plain != qpel);
        QVERIFY(plain != trell);
        QVERIFY(plain == convert_with_box(nullptr)); // the encoder itself is repeatable
    }

    void b_frames_make_b_pictures() {
        const Converted converted =
            convert_changed(av_source_1s(), "MPEG-4 Video Format", [](auto& p) {
                // The box comes first because its spin edit takes part only while the box is
                // checked.
                p.BFramesCheckBox->click();
                enter(p.BFramesSpinEdit, "2");
            });
        QCOMPARE(converted.result, RESULT_SUCCESS);
        const std::string types = picture_types(converted.output);
        QVERIFY2(types.find('B') != std::string::npos, types.c_str());
        // The counter-check: the same source and profile without the change has no B pictures, so
        // those found above come from the setting.
        QVERIFY(picture_types(
                    convert_changed(av_source_1s(), "MPEG-4 Video Format", [](auto&) {}).output)
                    .find('B') == std::string::npos);
    }
};

// The class with Q_OBJECT lives in this source file, so the moc output has to be included after
// it. QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(SettingsConversionTest)
#include "settings_conversion_test.moc"

/*
 * Runs whole conversions through convert() and checks how pausing, stopping, two-pass encoding,
 * refusals, encoder options and metadata come out. A test usually opens a source, applies a
 * profile and then changes single fields of the job, so that its own values are the last ones
 * written before the run. Outcomes are read from the result code, the codec log, the progress
 * lines and the output file itself. Tests that pause or stop a run call convert() on a worker
 * thread and steer it through the shared ConversionJob.
 */
#include "conversion_job.h"
#include "media_fixtures.h"
#include "option_parsers.h"
#include "output_files.h"
#include "waiting.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace kivo::test {
namespace {

constexpr const char* AVI = "AVI - Audio-Video Interleaved";

// A case-sensitive substring search within single entries; a text spread over two entries is not
// found.
bool log_mentions(ConversionJob& conversion, const std::string& text) {
    for (const std::string& line : codec_log_lines(conversion.codec_log))
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(RunControl, PauseHoldsTheLoopAndStopEndsWithCode30) {
    // With more than one thread the stages run side by side: the pause and the stop must
    // reach every one of them.
    for (const int threads : {1, 3}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        ConversionJob conversion;
        const std::string output = output_folder("engine-control") + "/out.vob";
        ASSERT_TRUE(open_source(conversion.job.get(), long_source()));
        apply_profile(conversion.job.get(), "DVD Video Format", output);
        conversion.job->thread_count = threads;
        // Written by the worker and read after join(), which orders the two accesses, so a plain
        // int is enough.
        int result = -1;
        std::thread worker([&] { result = convert(conversion); });
        // Pause once the first pictures are on disk.
        ASSERT_TRUE(wait_until([&] {
            // The second condition ends the wait when the run is over before 64 KiB are written,
            // instead of letting it time out; hold_paused then reports the case.
            return size_being_written(output) >= 64 * 1024 || conversion.job->state == JOB_FINISHED;
        }));
        ASSERT_TRUE(hold_paused(conversion, 0)) << "the run ended before it could be paused";
        const int seconds = conversion.job->progress_seconds;
        const long long size = size_being_written(output);
        // The counter shows that the held loop is still looking at its state. Waiting for three
        // more looks, from 5 to 8 for example, gives it several chances to move on wrongly,
        // without relying on a fixed sleep.
        const uint64_t looks = conversion.pause_hold.looks;
        ASSERT_TRUE(wait_until([&] { return conversion.pause_hold.looks >= looks + 3; }));
        EXPECT_TRUE(conversion.pause_hold.held);
        EXPECT_EQ(conversion.job->progress_seconds, seconds);
        EXPECT_EQ(size_being_written(output), size);
        // The stop is asked for while the run is still paused, so the hold itself has to notice
        // it; nothing resumes the job first.
        conversion.stop_request = 1;
        worker.join();
        EXPECT_EQ(result, RESULT_CANCELLED);
        EXPECT_STREQ(result_code_text(result), "The video converting was cancelled by the user");
        EXPECT_TRUE(decodes_cleanly(output));
        auto video = probe_file(output).first("video");
        EXPECT_EQ(video["codec_name"], "mpeg2video");
        // The source lasts 10 s, so a duration below 9 shows that the run was cut short, while the
        // checks above require the partial file to be playable.
        EXPECT_LT(std::atof(video["duration"].c_str()), 9.0);
    }
}

TEST(RunControl, SecondRunOfAJobStartsAtItsOffsetAgain) {
    // One ConversionJob serves both runs, so anything the first run changed in the job would show
    // in the second.
    ConversionJob conversion;
    const std::string folder = output_folder("engine-control");
    ASSERT_TRUE(open_source(conversion.job.get(), long_source()));
    // In microseconds: 8000000 is 8 s.
    conversion.job->start_offset = 8000000;
    std::vector<double> durations;
    for (const char* name : {"/first.avi", "/second.avi"}) {
        apply_profile(conversion.job.get(), AVI, folder + name);
        ASSERT_EQ(convert(conversion), RESULT_SUCCESS) << name;
        auto video = probe_file(folder + name).first("video");
        durations.push_back(std::atof(video["duration"].c_str()));
        EXPECT_TRUE(decodes_cleanly(folder + name));
    }
    // From the key picture at or before 8 s to the end at 10 s, both times.
    EXPECT_GE(durations[0], 2.0);
    // From 8 s to 10 s is 2 s, and the upper limit leaves room for a key picture up to half a
    // second before the offset.
    EXPECT_LE(durations[0], 2.5);
    // Equal lengths show that the first run left the offset as it was; an offset lost or added
    // twice would change the second file.
    EXPECT_DOUBLE_EQ(durations[1], durations[0]);
}

// Each test works in a current folder of its own, where no statistics file may appear:
// they belong beside the job's output.
class TwoPass : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The current folder belongs to the whole process, so it is remembered before the change
        // and TearDown puts it back for the tests that follow.
        previous_ = fs::current_path();
        const std::string root = output_folder("engine-two-pass");
        work_ = root + "/work";
        outputs_ = root + "/outputs";
        fs::create_directories(work_);
        fs::create_directories(outputs_);
        fs::current_path(work_);
    }
    void TearDown() override { fs::current_path(previous_); }

    // Each call builds a new ConversionJob, so the second pass can learn about the first only from
    // the statistics file on disk. -1 means that the source did not open.
    int run_pass(int pass, const std::string& output, const char* profile) {
        ConversionJob conversion;
        if (!open_source(conversion.job.get(), av_source_1s()))
            return -1;
        apply_profile(conversion.job.get(), profile, output);
        conversion.job->pass = pass;
        // Two passes share out a bit rate: a quality setting has no second pass.
        conversion.job->video_bitrate = 150000;
        conversion.job->video_quality = VIDEO_QUALITY_UNSET;
        return convert(conversion);
    }

    // Names beginning with a dot are listed too, so a forgotten statistics file would show up. The
    // order of a directory listing is unspecified, which does not matter to callers that expect
    // one name or none.
    static std::vector<std::string> names_in(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path previous_;
    std::string work_;
    std::string outputs_;
};

// The encoders that write their statistics line by line (mpeg4), into a file of their own
// (x264), or all at once when drained (libvpx).
TEST_P(TwoPass, FirstPassWritesTheStatisticsBesideTheOutputSecondReadsAndRemovesThem) {
    const std::string output = outputs_ + "/movie.out";
    ASSERT_EQ(run_pass(1, output, GetParam()), RESULT_SUCCESS);
    // The name is a dot, the output's file name and a fixed ending: movie.out gives
    // .movie.out.kivo-2pass-0.log.
    const std::string statistics = outputs_ + "/.movie.out.kivo-2pass-0.log";
    ASSERT_TRUE(fs::exists(statistics));
    EXPECT_GT(fs::file_size(statistics), 0u);
    // The work folder is the current one, so a file an encoder writes under a bare relative name
    // would land here.
    EXPECT_TRUE(names_in(work_).empty());

    ASSERT_EQ(run_pass(2, output, GetParam()), RESULT_SUCCESS);
    EXPECT_TRUE(decodes_cleanly(output));
    // The whole listing is compared, so the second pass must remove the statistics and leave
    // nothing else beside the movie.
    EXPECT_EQ(names_in(outputs_), std::vector<std::string>{"movie.out"});
    EXPECT_TRUE(names_in(work_).empty());
}

INSTANTIATE_TEST_SUITE_P(Encoders, TwoPass,
                         testing::Values("MPEG-4 Video Format", "MP4 - H.264/AVC Video",
                                         "WebM - VP9 Video"));

// TEST_F borrows the parameterised fixture for its folders alone; no parameter exists here, so
// GetParam() must not be called. No first pass has run for this output name, so there are no
// statistics to read.
TEST_F(TwoPass, SecondPassWithoutStatisticsGivesCode14) {
    EXPECT_EQ(run_pass(2, outputs_ + "/second.mp4", "MPEG-4 Video Format"), RESULT_LOG_FILE);
}

TEST_F(TwoPass, AStoppedFirstPassLeavesNoStatistics) {
    ConversionJob conversion;
    const std::string output = outputs_ + "/stopped.mp4";
    ASSERT_TRUE(open_source(conversion.job.get(), long_source()));
    apply_profile(conversion.job.get(), "MPEG-4 Video Format", output);
    conversion.job->pass = 1;
    int result = -1;
    std::thread worker([&] { result = convert(conversion); });
    // The wait's outcome is not checked here: a run that finished by itself fails the
    // RESULT_CANCELLED assertion below.
    wait_until([&] {
        return size_being_written(output) >= 16 * 1024 || conversion.job->state == JOB_FINISHED;
    });
    conversion.stop_request = 1;
    worker.join();
    ASSERT_EQ(result, RESULT_CANCELLED);
    // Statistics from a stopped pass would cover only part of the pictures, so a second pass must
    // not find them.
    EXPECT_FALSE(fs::exists(outputs_ + "/.stopped.mp4.kivo-2pass-0.log"));
}

struct ResultCase {
    // Picks the branch in the test body and also becomes the end of the test's name, so it must be
    // unique and made of letters, digits and underscores.
    const char* name;
    const char* profile;
    int expected;
};

// Each result code from a situation a user can get into.
class ResultCodes : public testing::TestWithParam<ResultCase> {};

// The case name is used in two steps: first to choose or skip the source, then, once the profile
// is applied, to spoil one thing in the job. A name that matches no branch would run an ordinary
// conversion.
TEST_P(ResultCodes, ComeFromRealSituations) {
    const ResultCase& c = GetParam();
    ConversionJob conversion;
    _JOB_BLOCK* job = conversion.job.get();
    const std::string folder = output_folder("engine-result");
    const std::string name = c.name;
    std::string source = av_source_1s();
    if (name == "output_is_source") {
        // A copy is used because this case names the source as its output; a failing check could
        // otherwise destroy the source that other tests share.
        source = folder + "/source.avi";
        fs::copy_file(av_source_1s(), source);
    }
    if (name == "audio_only_psp")
        source = audio_source_1s();
    else if (name == "video_only_psp")
        source = pal_source();
    if (name != "no_input") {
        ASSERT_TRUE(open_source(job, source));
    }
    apply_profile(job, c.profile, folder + "/out.avi");
    if (name == "empty_name") {
        job->output_file_name[0] = '\0';
    } else if (name == "unknown_extension") {
        // With the profile's format gone, only the extension is left to choose one, and .xyz
        // belongs to no format.
        job->output_format = nullptr;
        copy_text(job->output_file_name, (folder + "/out.xyz").c_str());
    } else if (name == "nothing_wanted") {
        job->video_disable = job->audio_disable = 1;
    } else if (name == "folder_is_a_file") {
        { std::ofstream(folder + "/plain") << "a file"; }
        // The parent of the output is a regular file, so the folder can neither be used nor made.
        copy_text(job->output_file_name, (folder + "/plain/out.avi").c_str());
    } else if (name == "no_input") {
        job->video_codec_id = AV_CODEC_ID_MPEG4;
    } else if (name == "no_encoder") {
        // The codec is known, so the failure comes from the missing encoder and not from an
        // unknown id.
        job->video_codec_id = AV_CODEC_ID_VP6; // the library decodes it but cannot encode it
    } else if (name == "encoder_refuses") {
        set_video_codec(job, "h261"); // only 176x144 and 352x288
    } else if (name == "audio_only_psp" || name == "video_only_psp") {
        copy_text(job->output_file_name, (folder + "/out.mp4").c_str());
    } else if (name == "psp_sound_disabled") {
        copy_text(job->output_file_name, (folder + "/out.mp4").c_str());
        job->audio_disable = 1;
    } else if (name == "sound_into_pictures_format" || name == "pictures_into_sound_format") {
        // Each case leaves just the kind of stream its format cannot hold. With image2 the
        // pictures are disabled and sound remains, so pictures are needed; with wav the sound is
        // disabled and pictures remain, so sound is needed.
        const bool pictures = name == "sound_into_pictures_format";
        job->output_format = av_guess_format(pictures ? "image2" : "wav", nullptr, nullptr);
        copy_text(job->output_file_name, (folder + (pictures ? "/out.jpg" : "/out.wav")).c_str());
        (pictures ? job->video_disable : job->audio_disable) = 1;
    } else if (name == "output_is_source") {
        copy_text(job->output_file_name, source.c_str());
    } else if (name == "rc_equation_unusable") {
        job->rc_equation = "1/0"; // stored without the parser, which refuses it
    }
    EXPECT_EQ(convert(conversion), c.expected);
    if (c.expected == RESULT_NEEDS_PICTURES || c.expected == RESULT_NEEDS_SOUND) {
        // These refusals must come before an output file is created, or an empty one would be left
        // behind.
        EXPECT_FALSE(fs::exists(job->output_file_name));
    }
    if (name == "output_is_source") {
        // An unchanged size shows that the source was not truncated by being opened for writing.
        EXPECT_EQ(fs::file_size(source), fs::file_size(av_source_1s()));
        EXPECT_STREQ(result_code_text(c.expected), "The output file can't be the source file!");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Situations, ResultCodes,
    testing::Values(ResultCase{"empty_name", AVI, RESULT_EMPTY_OUTPUT_NAME},
                    ResultCase{"unknown_extension", AVI, RESULT_NO_OUTPUT_FORMAT},
                    ResultCase{"nothing_wanted", AVI, RESULT_NO_STREAMS},
                    ResultCase{"folder_is_a_file", AVI, RESULT_OUTPUT_OPEN},
                    ResultCase{"no_input", AVI, RESULT_NO_MATCHING_INPUT},
                    ResultCase{"no_encoder", AVI, RESULT_NO_ENCODER},
                    ResultCase{"encoder_refuses", AVI, RESULT_ENCODER_OPEN},
                    ResultCase{"audio_only_psp", "PSP Video Format", RESULT_NEEDS_PICTURES},
                    ResultCase{"video_only_psp", "PSP Video Format", RESULT_NEEDS_SOUND},
                    ResultCase{"psp_sound_disabled", "PSP Video Format", RESULT_NEEDS_SOUND},
                    ResultCase{"sound_into_pictures_format", AVI, RESULT_NEEDS_PICTURES},
                    ResultCase{"pictures_into_sound_format", AVI, RESULT_NEEDS_SOUND},
                    ResultCase{"output_is_source", AVI, RESULT_OUTPUT_IS_SOURCE},
                    ResultCase{"rc_equation_unusable", AVI, RESULT_RC_EQUATION}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing here creates made/for/this, so the run has to make all three levels before it opens the
// output.
TEST(ResultCodes, AMissingOutputFolderIsMadeWithItsParents) {
    const std::string folder = output_folder("engine-result") + "/made/for/this";
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), av_source_1s()));
    apply_profile(conversion.job.get(), AVI, folder + "/out.avi");
    EXPECT_EQ(convert(conversion), RESULT_SUCCESS);
    EXPECT_TRUE(decodes_cleanly(folder + "/out.avi"));
}

// An output that cannot be opened is refused before anything is converted, with the
// system's reason after the result's text.
TEST(ResultCodes, AnOutputThatCannotBeOpenedSaysWhy) {
    const std::string folder = output_folder("engine-result");
    { std::ofstream(folder + "/plain") << "a file"; }
    fs::create_directory(folder + "/locked");
    // Reading and entering stay allowed but writing does not, so the folder is found and creating
    // a file in it fails.
    fs::permissions(folder + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    const bool root = geteuid() == 0; // writes into any folder
    struct {
        std::string output;
        const char* reason;
    } const cases[] = {
        {folder + "/plain/out.avi", "Not a directory"},
        {folder + "/plain/below/out.avi", "Not a directory"},
        {folder + "/" + std::string(300, 'n') + ".avi", "File name too long"},
        {folder + "/locked/out.avi", root ? nullptr : "Permission denied"},
    };
    for (const auto& c : cases) {
        // A null reason marks a case that cannot fail for this user: root may write into the
        // locked folder.
        if (!c.reason)
            continue;
        // A new job for each case, so that the reason from one failure cannot turn up in the next.
        ConversionJob conversion;
        ASSERT_TRUE(open_source(conversion.job.get(), av_source_1s()));
        apply_profile(conversion.job.get(), AVI, c.output);
        EXPECT_EQ(convert(conversion), RESULT_OUTPUT_OPEN) << c.output;
        char text[TEXT_SIZE];
        result_text(conversion.job.get(), text);
        EXPECT_EQ(std::string(text), std::string("Could not open output file. ") + c.reason);
        // Both sizes still at zero show that no packets were written before the refusal.
        EXPECT_EQ(conversion.job->video_size + conversion.job->audio_size, 0);
    }
    // Write permission is given back so that the folder can be emptied and removed later.
    fs::permissions(folder + "/locked", fs::perms::owner_all);
}

TEST(ResultCodes, MalformedRateControlOverrideGivesCode4) {
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), av_source_1s()));
    apply_profile(conversion.job.get(), AVI, output_folder("engine-result") + "/out.avi");
    // The third field is not a number. It is put straight into the job, so the error can surface
    // only when convert() reads the text.
    conversion.job->rc_override_text = "0,10,x";
    EXPECT_EQ(convert(conversion), RESULT_RC_OVERRIDE);
}

TEST(ResultCodes, ReadOnlyOutputFileIsReplaced) {
    const std::string output = output_folder("engine-result") + "/out.avi";
    { std::ofstream(output) << "old"; }
    // An ordinary user cannot open a read-only file for writing, but replacing it needs write
    // permission on the folder alone.
    fs::permissions(output, fs::perms::owner_read);
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), av_source_1s()));
    apply_profile(conversion.job.get(), AVI, output);
    EXPECT_EQ(convert(conversion), RESULT_SUCCESS);
    EXPECT_TRUE(decodes_cleanly(output));
}

TEST(ResultCodes, APipeAsOutputIsWrittenToNotReplaced) {
    const std::string pipe = output_folder("engine-result") + "/out.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    // Opening a pipe for reading waits for a writer and the other way round, so the reader needs
    // its own thread, started before the conversion.
    std::thread reader([&] {
        std::ifstream in(pipe, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    ConversionJob conversion;
    ASSERT_TRUE(open_source(conversion.job.get(), audio_source_1s()));
    apply_profile(conversion.job.get(), "WAV Format", pipe);
    // EXPECT and not ASSERT, so that a failed run still gets to the lines that release and join
    // the reader.
    EXPECT_EQ(convert(conversion), RESULT_SUCCESS);
    // Should the run never have opened the pipe, this lets the reader end.
    if (const int release = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); release >= 0)
        ::close(release);
    reader.join();
    EXPECT_TRUE(fs::is_fifo(pipe));
    // 44100 samples of 2 channels and 2 bytes make 176400 bytes, so the limit leaves a wide margin
    // yet rules out a header alone.
    EXPECT_GT(received.size(), 100000u); // 1 s of 16-bit stereo at 44100 Hz
    EXPECT_EQ(received.rfind("RIFF", 0), 0u);
}

TEST(EncoderOptions, MatricesOnlyWhereTheStreamCarriesThem) {
    std::string matrix;
    // Builds 64 comma-separated values from 8 to 71, one for each coefficient of an 8x8 block.
    for (int i = 0; i < 64; ++i) {
        if (i)
            matrix += ',';
        matrix += std::to_string(8 + i);
    }
    const auto run_with_matrix = [&](const char* profile, const char* extension, bool& logged) {
        ConversionJob conversion;
        const std::string output = output_folder("engine-options") + "/out." + extension;
        // ASSERT_TRUE returns without a value and so cannot be used in a lambda that returns a
        // string. On this early return `logged` keeps the caller's value.
        if (!open_source(conversion.job.get(), av_source_1s()))
            return std::string();
        apply_profile(conversion.job.get(), profile, output);
        conversion.job->intra_matrix_text = matrix;
        conversion.job->inter_matrix_text = matrix;
        EXPECT_EQ(convert(conversion), RESULT_SUCCESS);
        logged = log_mentions(conversion, "matrix left out");
        return output;
    };
    // Both flags start as the opposite of what is expected, so a run that never sets its flag
    // fails the check instead of passing by luck.
    bool mpeg1_logged = true;
    const std::string mpeg1 = run_with_matrix("MPEG-1 Video Format", "mpg", mpeg1_logged);
    EXPECT_FALSE(mpeg1_logged);
    EXPECT_TRUE(decodes_cleanly(mpeg1));
    bool msmpeg4_logged = false;
    run_with_matrix(AVI, "avi", msmpeg4_logged);
    EXPECT_TRUE(msmpeg4_logged);
}

TEST(EncoderOptions, LoopFilterFlagOnlyForH263Plus) {
    ConversionJob conversion;
    const std::string output = output_folder("engine-options") + "/out.mp4";
    ASSERT_TRUE(open_source(conversion.job.get(), av_source_1s()));
    apply_profile(conversion.job.get(), "MPEG-4 Video Format", output);
    // The profile's encoder is MPEG-4, so the option must be dropped with a note in the log while
    // the conversion still succeeds.
    add_or_replace_option(conversion.job->named_options, "loop", "");
    ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
    EXPECT_TRUE(log_mentions(conversion, "loop flag left out"));
    EXPECT_TRUE(decodes_cleanly(output));
}

TEST(EncoderOptions, SvcdWithScanOffsetThreadsAndPsnr) {
    ConversionJob conversion;
    const std::string output = output_folder("engine-options") + "/out.mpg";
    ASSERT_TRUE(open_source(conversion.job.get(), av_source_1s()));
    apply_profile(conversion.job.get(), "Super VideoCD Format", output);
    conversion.job->thread_count = 2;
    conversion.job->compute_psnr = 1;
    ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
    ASSERT_FALSE(conversion.progress_lines.empty());
    const std::string& last = conversion.progress_lines.back();
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // "Frame:".
    EXPECT_EQ(last.rfind("Frame:", 0), 0u) << last;
    EXPECT_NE(last.find("L"), std::string::npos);
    EXPECT_NE(last.find("PSNR=Y:"), std::string::npos) << last;
    EXPECT_TRUE(decodes_cleanly(output));
}

struct MetadataCase {
    const char* profile;
    const char* extension;
    // The author is read back under a key that depends on the container: "artist" for avi and mov,
    // "author" for rm.
    const char* author_key;
};

class Metadata : public testing::TestWithParam<MetadataCase> {};

TEST_P(Metadata, TextsGoUnderTheKeysTheContainerReads) {
    const MetadataCase& c = GetParam();
    ConversionJob conversion;
    const std::string output = output_folder("engine-meta") + "/out." + c.extension;
    ASSERT_TRUE(open_source(conversion.job.get(), av_source_1s()));
    apply_profile(conversion.job.get(), c.profile, output);
    conversion.job->title = "T1";
    conversion.job->author = "AU1";
    conversion.job->copyright = "C1";
    conversion.job->comment = "CM1";
    conversion.job->output_timestamp = 1146711721; // 2006-05-04 03:02:01 UTC
    ASSERT_EQ(convert(conversion), RESULT_SUCCESS);
    EXPECT_EQ(probe_value(output, "format_tags=title"), "T1");
    EXPECT_EQ(probe_value(output, std::string("format_tags=") + c.author_key), "AU1");
    EXPECT_EQ(probe_value(output, "format_tags=copyright"), "C1");
    EXPECT_EQ(probe_value(output, "format_tags=comment"), "CM1");
    if (std::string(c.extension) == "mov") {
        // The first 19 characters hold the date and time to the second; any fraction and zone mark
        // after them are ignored.
        EXPECT_EQ(probe_value(output, "format_tags=creation_time").substr(0, 19),
                  "2006-05-04T03:02:01");
    }
}

// The extension becomes the end of each test's name, so two cases must not share one.
INSTANTIATE_TEST_SUITE_P(Containers, Metadata,
                         testing::Values(MetadataCase{AVI, "avi", "artist"},
                                         MetadataCase{"RealPlay Video Format", "rm", "author"},
                                         MetadataCase{"MOV - QuickTime", "mov", "artist"}),
                         [](const auto& info) { return std::string(info.param.extension); });

} // namespace
} // namespace kivo::test

// The command-line converter end to end: the real program on real files.

#include "command.h"
#include "file_contents.h"
#include "media_fixtures.h"
#include "open_files.h"
#include "output_files.h"
#include "process_state.h"
#include "protocol_like_names.h"
#include "waiting.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace kivo::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct run_result {
    int exit_status = -1;
    std::string output;
    std::string errors;
};

class KivoConvert : public ::testing::Test {
protected:
    void SetUp() override { folder = make_temp_dir("kivo-convert"); }
    void TearDown() override { fs::remove_all(folder); }

    run_result run(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), KIVO_CONVERT_PATH);
        return run_command_line(std::move(arguments));
    }

    // The same from `current_folder`, where relative names are taken from.
    run_result run_in(const std::string& current_folder, std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"",
                                             current_folder, KIVO_CONVERT_PATH});
        return run_command_line(std::move(arguments));
    }

    run_result run_command_line(std::vector<std::string> arguments) const {
        const std::string errors_file = folder + "/.stderr";
        CommandResult result = run_command(arguments, errors_file);
        std::ifstream in(errors_file);
        std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(errors_file);
        return {result.exit_status, result.output, errors};
    }

    std::vector<std::string> outputs() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string folder;
};

std::string long_source() {
    return fixture("long_clip.avi");
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST_F(KivoConvert, ListsTheProfilesInTableOrder) {
    const run_result result = run({"--list-profiles"});
    EXPECT_EQ(result.exit_status, 0);
    const std::vector<std::string> lines = lines_of(result.output);
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[0], "1\tWMA - Windows Media Audio\twma");
    EXPECT_EQ(lines[17], "18\tPSP Video Format\tmp4");
    EXPECT_EQ(lines[27], "28\tMOV - QuickTime\tmov");
    EXPECT_EQ(lines[28], "29\tMP4 - H.264/AVC Video\tmp4");
    EXPECT_EQ(lines[35], "36\tMP4 for the Web (720p)\tmp4");
}

TEST_F(KivoConvert, InfoPrintsTheSummary) {
    const run_result result = run({"--info", av_clip()});
    EXPECT_EQ(result.exit_status, 0);
    const std::vector<std::string> lines = lines_of(result.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Summary:");
    EXPECT_NE(result.output.find("\n  Codec:      mpeg4\n"), std::string::npos);
    EXPECT_NE(result.output.find("\nAudio:\n"), std::string::npos);

    const run_result failed = run({"--info", not_media_file()});
    EXPECT_EQ(failed.exit_status, 1);
    EXPECT_NE(failed.output.find("Failed to open video file!"), std::string::npos);
}

TEST_F(KivoConvert, ConvertsWithTheDefaultProfileIntoTheOutputFolder) {
    const run_result result = run({"--outdir", folder, av_clip()});
    EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
    const std::string output = folder + "/av_clip.wma";
    EXPECT_NE(result.output.find("Success"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(output), std::string::npos) << result.output;
    EXPECT_EQ(probe_value(output, "format=format_name"), "asf");
    EXPECT_EQ(probe_stream_count(output, "v"), 0);
    EXPECT_TRUE(decodes_cleanly(output));
    // The progress line went to standard error, not among the results.
    EXPECT_NE(result.errors.find("Size:"), std::string::npos) << result.errors;
}

TEST_F(KivoConvert, APspJobGetsItsThumbnail) {
    const run_result result = run({"--profile", "PSP Video Format", "--outdir", folder, av_clip()});
    ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
    const std::string thumbnail = folder + "/av_clip.thm";
    ASSERT_TRUE(fs::exists(thumbnail));
    EXPECT_EQ(probe_value(thumbnail, "stream=width,height", "v:0"), "160");
}

TEST_F(KivoConvert, SettingsReachTheJob) {
    const std::string output = folder + "/small.avi";
    const run_result result = run({"--profile", "AVI - Audio-Video Interleaved", "--output", output,
                                   "--size", "160x120", "--rate", "15", "--ar", "22050", "--ac",
                                   "1", "--title", "Holiday", "--threads", "0", av_clip()});
    EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
    EXPECT_EQ(probe_value(output, "stream=width", "v:0"), "160");
    EXPECT_EQ(probe_value(output, "stream=r_frame_rate", "v:0"), "15/1");
    EXPECT_EQ(probe_value(output, "stream=sample_rate", "a:0"), "22050");
    EXPECT_EQ(probe_value(output, "stream=channels", "a:0"), "1");
    EXPECT_EQ(probe_value(output, "format_tags=title"), "Holiday");
    EXPECT_TRUE(decodes_cleanly(output));
}

TEST_F(KivoConvert, ASettingTheEncoderCannotTakeIsNamedAfterTheResult) {
    const std::string output = folder + "/low.mp2";
    const run_result result =
        run({"--profile", "3", "--output", output, "--ar", "8000", audio_only_clip()});
    EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
    EXPECT_EQ(result.output, audio_only_clip() + ": Success -> " + output +
                                 " (sample rate 8000 Hz changed to 16000 Hz)\n");
    EXPECT_EQ(probe_value(output, "stream=sample_rate", "a:0"), "16000");
}

// A channel count given on the command line is made, and a change of count is said after
// the result; without one today's profiles keep the source's count.
TEST_F(KivoConvert, ChannelCountsAreMadeAndSaid) {
    const struct {
        const char* profile;
        const char* channels; // --ac, null for none
        std::string source;
        const char* made;
        const char* said;
    } cases[] = {
        {"FLAC - Free Lossless Audio", "2", fixture("surround_5_1_side.mkv"), "2",
         " (6 channels mixed down to 2)"},
        {"FLAC - Free Lossless Audio", "6", audio_only_clip(), "6", " (2 channels up-mixed to 6)"},
        {"Opus - Opus Audio", nullptr, fixture("surround_7_1.mkv"), "8", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.source);
        const std::string output = folder + "/channels.out";
        std::vector<std::string> arguments{"--profile", c.profile, "--output", output};
        if (c.channels)
            arguments.insert(arguments.end(), {"--ac", c.channels});
        arguments.push_back(c.source);
        const run_result result = run(arguments);
        EXPECT_EQ(result.exit_status, 0) << result.errors;
        EXPECT_EQ(result.output, c.source + ": Success -> " + output + c.said + "\n");
        EXPECT_EQ(probe_value(output, "stream=channels", "a:0"), c.made);
    }
}

// --rate makes a variable rate constant; without it each picture keeps its time.
TEST_F(KivoConvert, RateMakesAVariableRateConstant) {
    const std::string source = fixture("variable_rate.mkv");
    const auto pictures = [](const std::string& file) {
        return run_command({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                            "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", file})
            .output;
    };
    const std::string kept = folder + "/kept.mkv";
    ASSERT_EQ(
        run({"--profile", "MKV - Matroska H.264 Video", "--output", kept, source}).exit_status, 0);
    const std::string constant = folder + "/constant.mkv";
    ASSERT_EQ(run({"--profile", "MKV - Matroska H.264 Video", "--output", constant, "--rate", "25",
                   source})
                  .exit_status,
              0);
    EXPECT_EQ(pictures(kept), pictures(source));
    EXPECT_GT(std::atoi(pictures(constant).c_str()), std::atoi(pictures(source).c_str()));
}

TEST_F(KivoConvert, TimesAndTheStreamChoiceReachTheEngine) {
    const std::string cut = folder + "/cut.wav";
    const run_result timed = run({"--profile", "WAV Format", "--output", cut, "--start", "00:00:01",
                                  "--duration", "0.5", av_clip()});
    EXPECT_EQ(timed.exit_status, 0) << timed.output << timed.errors;
    EXPECT_NEAR(std::stod(probe_value(cut, "format=duration")), 0.5, 0.1);

    // Stream 1 lasts two seconds, stream 0 one second.
    const std::string source = fixture("two_audio_streams.mkv");
    for (const auto& [stream, duration] : {std::pair{"0", 1.0}, std::pair{"1", 2.0}}) {
        const std::string output = folder + "/stream" + stream + ".wav";
        const run_result chosen =
            run({"--profile", "WAV Format", "--astream", stream, "--output", output, source});
        EXPECT_EQ(chosen.exit_status, 0) << chosen.output << chosen.errors;
        EXPECT_NEAR(std::stod(probe_value(output, "format=duration")), duration, 0.1) << stream;
    }
}

// The sample rate at either end of the range of an int: the nearest rate the encoder has.
TEST_F(KivoConvert, ExtremeSampleRatesGetTheEncodersNearest) {
    for (const auto& [rate, expected] :
         {std::pair{"-2147483648", "16000"}, std::pair{"2147483648", "48000"}}) {
        const std::string output = folder + "/tone.mp2";
        const run_result result = run({"--profile", "MP2 - MPEG Layer-2 Audio", "--ar", rate,
                                       "--output", output, audio_only_clip()});
        EXPECT_EQ(result.exit_status, 0) << rate << result.output << result.errors;
        EXPECT_EQ(probe_value(output, "stream=sample_rate", "a:0"), expected) << rate;
    }
}

// The controls of the "Advance Video" and "Codec 1" pages that reach the encoder.
TEST_F(KivoConvert, PageControlsOfTheEncoderHaveSettings) {
    const auto convert = [&](const std::string& name, std::vector<std::string> settings) {
        const std::string output = folder + "/" + name + ".avi";
        std::vector<std::string> arguments = {"--profile", "AVI - Audio-Video Interleaved", "--an",
                                              "--output", output};
        arguments.insert(arguments.end(), settings.begin(), settings.end());
        arguments.push_back(video_only_clip());
        const run_result result = run(arguments);
        EXPECT_EQ(result.exit_status, 0) << name << result.output << result.errors;
        return output;
    };
    const std::string plain = convert("plain", {});
    EXPECT_EQ(picture_types(convert("gop", {"--gop", "5"})).substr(0, 11), "IPPPPIPPPPI");
    const std::string intra = picture_types(convert("intra", {"--intra"}));
    EXPECT_GE(intra.size(), 50u);
    EXPECT_EQ(intra.find_first_not_of('I'), std::string::npos) << intra;
    EXPECT_NE(
        picture_types(convert("bframes", {"--vcodec", "mpeg4", "--bframes", "2"})).find("PBB"),
        std::string::npos);
    const std::string coarse = convert("coarse", {"--qscale", "31"});
    const std::string fine = convert("fine", {"--qscale", "2"});
    EXPECT_LT(fs::file_size(coarse) * 2, fs::file_size(fine));
    EXPECT_NE(file_bytes(convert("deinterlaced", {"--deinterlace"})), file_bytes(plain));
    // A switch turned off again: as if never given.
    EXPECT_EQ(file_bytes(convert("undone", {"--deinterlace", "--no-deinterlace"})),
              file_bytes(plain));
}

TEST_F(KivoConvert, TodaysEncoderSettingsReachTheEncoder) {
    const auto convert = [&](const std::string& name, std::vector<std::string> settings) {
        const std::string output = folder + "/" + name;
        std::vector<std::string> arguments = {"--an", "--output", output};
        arguments.insert(arguments.end(), settings.begin(), settings.end());
        arguments.push_back(video_only_clip());
        const run_result result = run(arguments);
        EXPECT_EQ(result.exit_status, 0) << name << result.output << result.errors;
        return output;
    };
    const std::string h264 = "MP4 - H.264/AVC Video";
    const std::string fine = convert("fine.mp4", {"--profile", h264, "--crf", "15"});
    const std::string coarse = convert("coarse.mp4", {"--profile", h264, "--crf", "40"});
    EXPECT_LT(fs::file_size(coarse) * 2, fs::file_size(fine));
    // A bit rate given: the rate control follows it instead of the profile's quality.
    const std::string low = convert("low.mp4", {"--profile", h264, "--vbitrate", "60"});
    const std::string high = convert("high.mp4", {"--profile", h264, "--vbitrate", "600"});
    EXPECT_LT(fs::file_size(low) * 3, fs::file_size(high));
    const std::string ten_bit =
        convert("ten.mp4", {"--profile", h264, "--preset", "ultrafast", "--10bit"});
    EXPECT_EQ(probe_value(ten_bit, "stream=pix_fmt", "v:0"), "yuv420p10le");
    EXPECT_EQ(probe_value(ten_bit, "stream=profile", "v:0"), "High 10");
    // A 10-bit profile named alone makes 10-bit pictures, as its name says.
    for (const auto& [profile, name, expected] :
         {std::tuple{h264, "high10", "High 10"},
          std::tuple{std::string("MP4 - H.265/HEVC Video"), "main10", "Main 10"}}) {
        const std::string output =
            convert(std::string(name) + ".mp4",
                    {"--profile", profile, "--preset", "ultrafast", "--vprofile", name});
        EXPECT_EQ(probe_value(output, "stream=pix_fmt", "v:0"), "yuv420p10le") << name;
        EXPECT_EQ(probe_value(output, "stream=profile", "v:0"), expected) << name;
    }
    const std::string vp9 = convert(
        "fast.webm", {"--profile", "WebM - VP9 Video", "--preset", "8", "--deadline", "realtime"});
    EXPECT_EQ(probe_value(vp9, "stream=codec_name", "v:0"), "vp9");
    // Another encoder of the codec: libaom's speeds run from 0 to 8, SVT-AV1's to 13.
    const std::string aom = convert(
        "aom.webm", {"--profile", "WebM - AV1 Video", "--vcodec", "libaom-av1", "--preset", "8"});
    EXPECT_EQ(probe_value(aom, "stream=codec_name", "v:0"), "av1");
}

// A named option the conversion would overwrite with a setting of its own.
TEST_F(KivoConvert, NamedOptionsThatASettingCoversAreRefused) {
    const struct {
        const char* option;
        const char* message;
    } cases[] = {
        {"g=5", "--opt g=5: the conversion sets 'g' itself: use --gop instead"},
        {"bf=2", "use --bframes instead"},
        {"ab=64000", "use --abitrate instead"},
        {"maxrate=1000000", "use --maxrate instead"},
        {"lmin=200", "use --lmin instead"},
        {"strict=-2", "--opt strict=-2: the conversion sets 'strict' itself"},
    };
    for (const auto& c : cases) {
        const run_result result = run({"--outdir", folder, "--opt", c.option, av_clip()});
        EXPECT_EQ(result.exit_status, 2) << c.option;
        EXPECT_NE(result.errors.find(c.message), std::string::npos)
            << "expected: " << c.message << "\ngot: " << result.errors;
    }
    EXPECT_TRUE(outputs().empty());
}

TEST_F(KivoConvert, ANonMediaFileFailsButTheOthersConvert) {
    const run_result result =
        run({"--profile", "8", "--outdir", folder, not_media_file(), audio_only_clip()});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.output.find(not_media_file() + ": Fail: Failed to open video file!"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find(audio_only_clip() + ": Success"), std::string::npos)
        << result.output;
    EXPECT_TRUE(decodes_cleanly(folder + "/audio_only.wav"));
}

// Each job converts in a worker of its own, so nothing of what ran before reaches its file:
// copies of one source in one run give the same bytes, H.264 included (whose encoder reads
// memory nobody wrote, and so varies with what its process held before).
TEST_F(KivoConvert, CopiesOfOneSourceInOneRunGiveTheSameBytes) {
    std::vector<std::string> copies;
    for (int i = 0; i < 6; ++i) {
        copies.push_back(folder + "/copy" + std::to_string(i) + ".avi");
        fs::copy_file(av_clip(), copies.back());
    }
    std::vector<std::string> arguments = {"--jobs",    "1",  "--threads", "1",
                                          "--profile", "29", "--outdir",  folder + "/out"};
    arguments.insert(arguments.end(), copies.begin(), copies.end());
    const run_result result = run(arguments);
    ASSERT_EQ(result.exit_status, 0) << result.output;
    const std::string first = file_bytes(folder + "/out/copy0.mp4");
    ASSERT_FALSE(first.empty());
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(file_bytes(folder + "/out/copy" + std::to_string(i) + ".mp4") == first)
            << "copy " << i << " differs";
}

TEST_F(KivoConvert, NamesAreFilesNeverProtocols) {
    make_protocol_like_files(folder, av_clip());
    for (const std::string& name : protocol_like_names()) {
        const run_result info = run_in(folder, {"--info", name});
        EXPECT_EQ(info.exit_status, 0) << name << ": " << info.output;
        EXPECT_NE(info.output.find("\nVideo:\n"), std::string::npos) << name << ": " << info.output;
    }
    const run_result converted =
        run_in(folder, {"--profile", "WAV Format", "--output", "10:30.wav", "concat:clip.avi"});
    EXPECT_EQ(converted.exit_status, 0) << converted.output << converted.errors;
    EXPECT_TRUE(decodes_cleanly(folder + "/10:30.wav"));
}

// The library would write "file:<path>" to <path>; and read a source of that name from
// <path> while the check that the output is no source found no file of that name. An output
// "file:<path>" is a file in the folders "file:" and <path> below the current one, made for
// it as any missing output folder is.
TEST_F(KivoConvert, AFileUrlNeverReachesTheSource) {
    const std::string source = folder + "/source.avi";
    fs::copy_file(av_clip(), source);
    const std::string work = folder + "/work";
    fs::create_directory(work);
    const struct {
        std::string output;
        std::string source;
        int exit_status;
        const char* message;
    } cases[] = {
        {source, "file:" + source, 1, "Fail: Failed to open video file!"},
        {"file:" + source, source, 0, "Success"},
    };
    for (const auto& c : cases) {
        const run_result result = run_in(
            work, {"--profile", "AVI - Audio-Video Interleaved", "--output", c.output, c.source});
        EXPECT_EQ(result.exit_status, c.exit_status) << c.output << " from " << c.source;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        EXPECT_TRUE(file_bytes(source) == file_bytes(av_clip()))
            << c.output << " from " << c.source;
    }
    EXPECT_TRUE(decodes_cleanly(work + "/file:" + source));
}

// A job holds its source open only while it converts: a list far longer than the limit of
// open files (64 here, 1024 on many systems) converts whole.
TEST_F(KivoConvert, AListLongerThanTheOpenFileLimitConverts) {
    constexpr int files = 150;
    const std::string outputs = folder + "/out";
    fs::create_directory(outputs);
    std::vector<std::string> arguments = {"/bin/sh",
                                          "-c",
                                          "ulimit -n 64 && exec \"$@\"",
                                          "sh",
                                          KIVO_CONVERT_PATH,
                                          "--profile",
                                          "WAV Format",
                                          "--outdir",
                                          outputs};
    for (const std::string& name : many_names_for(short_sound_clip(), folder + "/in", files))
        arguments.push_back(name);
    const run_result result = run_command_line(arguments);
    EXPECT_EQ(result.exit_status, 0) << result.output.substr(0, 2000);
    int successes = 0;
    for (const std::string& line : lines_of(result.output))
        successes += line.find(": Success -> ") != std::string::npos;
    EXPECT_EQ(successes, files);
    EXPECT_EQ(std::distance(fs::directory_iterator(outputs), fs::directory_iterator()), files);
}

TEST_F(KivoConvert, RefusedSettingsExitWithTwoAndConvertNothing) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--size", "abc"}, "--size abc: Incorrect frame size(abc)."},
        {{"--size", "721x480"}, "Frame size must be a multiple of 2(721x480)."},
        {{"--rate", "cif"}, "Incorrect frame rate(cif)."},
        {{"--vbitrate", "abc"}, "Invalid Video Bitrate!"},
        {{"--abitrate", "0"}, "Invalid Audio Bitrate!"},
        {{"--pass", "3"}, "pass number can be only 1 or 2."},
        {{"--pad", "10;20"}, "Invalidate Pad value!"},
        {{"--crop", "x"}, "Invalidate Crop value!"},
        {{"--pad", "0;-6;0;0"}, "Invalidate Pad value!"},
        {{"--pad", "99999999999999999999;0;0;0"}, "Invalidate Pad value!"},
        // The frame with its pad bands is one picture, whichever comes first.
        {{"--size", "16000x16000", "--pad", "4000;4000;4000;4000"},
         "--pad 4000;4000;4000;4000: Invalidate Pad value!"},
        {{"--pad", "4000;4000;4000;4000", "--size", "16000x16000"},
         "--size 16000x16000: Incorrect frame size(16000x16000)."},
        {{"--start", "-00:00:05"}, "--start -00:00:05: a start time can't be negative"},
        {{"--duration", "-00:00:01"}, "a duration can't be negative"},
        {{"--fs", "-1"}, "--fs -1: The file size limit can't be negative."},
        {{"--fs", "10MB"}, "--fs 10MB: not a whole number"},
        {{"--vcodec", "nosuchcodec"}, "Unknown codec 'nosuchcodec'"},
        {{"--format", "nosuchformat"}, "Unknown output format: nosuchformat"},
        {{"--target", "pal-laserdisc"}, "Unknown target: laserdisc"},
        {{"--opt", "nosuchoption=1"}, "--opt nosuchoption=1"},
        {{"--rc-eq", "1/0"},
         "--rc-eq 1/0: The rate control equation 1/0 divides by zero for some pictures."},
        {{"--threads", "-1"}, "--threads -1"},
        {{"--astream", "0"}, "no audio stream of that index"},
        {{"--profile", "99"}, "unknown profile '99'"},
        {{"--profile", "No Such Profile"}, "unknown profile"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--size"}, "--size needs a value"},
        {{"--jobs", "0", "--size", "160x120"}, "--jobs 0: give auto or a number from 1 to 64"},
        {{"--jobs", "many"}, "--jobs many: give auto or a number"},
        // Today's encoders, each in its own terms.
        {{"--profile", "29", "--crf", "52"},
         "--crf 52: Quality (CRF) must be >= 0 and <= 51 for libx264"},
        {{"--profile", "31", "--preset", "medium"},
         "Speed Preset must be >= -8 and <= 8 for libvpx-vp9"},
        {{"--profile", "30", "--vprofile", "high"},
         "Profile must be one of main, main10 for libx265"},
        {{"--profile", "29", "--vprofile", "baseline", "--10bit"},
         "Profile baseline holds 8-bit pictures only"},
        {{"--profile", "14", "--crf", "20"}, "Quality (CRF): the video encoder msmpeg4 has none."},
        // An encoder of a device the conversion cannot feed is not taken.
        {{"--profile", "29", "--vcodec", "h264_vaapi"},
         "--vcodec h264_vaapi: The encoder 'h264_vaapi' does not open on this machine"},
        // A sound-only profile's settings of pictures name no hidden video encoder.
        {{"--profile", "35", "--crf", "20"}, "--crf 20: Quality (CRF): the job makes sound only."},
        {{"--profile", "34", "--vprofile", "high"}, "Profile: the job makes sound only."},
        {{"--profile", "35", "--10bit"}, "10-bit Output: the job makes sound only."},
        // The web MP4 is for decoders of 8-bit pictures.
        {{"--profile", "36", "--10bit"},
         "--10bit: 10-bit Output: MP4 for the Web (720p) is made for phones and browsers"},
        {{"--profile", "36", "--vprofile", "high10"},
         "Profile high10 holds 10-bit pictures only. 10-bit Output: MP4 for the Web (720p)"},
        // The encoder named, not the codec's first: libaom's speeds end at 8.
        {{"--profile", "32", "--vcodec", "libaom-av1", "--preset", "12"},
         "Speed Preset must be >= 0 and <= 8 for libaom-av1"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--outdir", folder};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        if (c.arguments.size() > 1 || c.arguments[0] == "--bogus")
            arguments.push_back(av_clip());
        const run_result result = run(arguments);
        EXPECT_EQ(result.exit_status, 2) << c.message;
        EXPECT_NE(result.errors.find(c.message), std::string::npos)
            << "expected: " << c.message << "\ngot: " << result.errors;
        EXPECT_TRUE(outputs().empty()) << c.message;
    }
}

// The MPEG video encoders' limits, checked by the settings rules before a run: a size one
// refuses at open, or takes and then ends the whole program over in the middle of the run
// (VideoCD's constant rate at 4000x4000), is refused with the limit; sizes within convert.
TEST_F(KivoConvert, PictureSizesOfTheMpegTargetsAreRefusedAtTheirEncodersLimits) {
    const struct {
        const char* profile;
        std::vector<std::string> settings;
        const char* refusal; // null: converted at that size
        int width;
        int height;
    } cases[] = {
        {"VideoCD Format",
         {"--size", "4000x4000"},
         "--size 4000x4000: At a constant bit rate of 1150 kbit/s, MPEG video takes pictures of "
         "at most 2378 macroblocks of 16x16 pixels; 4000x4000 has 62500.",
         0,
         0},
        {"VideoCD Format", {"--size", "832x832"}, "832x832 has 2704.", 0, 0},
        {"VideoCD Format", {"--size", "768x768"}, nullptr, 768, 768},
        // Without the constant rate the encoder takes any size up to its largest.
        {"VideoCD Format", {"--minrate", "off", "--size", "1280x1280"}, nullptr, 1280, 1280},
        {"VideoCD Format",
         {"--minrate", "off", "--size", "1280x1280", "--minrate", "1150"},
         "--minrate 1150: At a constant bit rate of 1150 kbit/s",
         0,
         0},
        {"VideoCD Format", {"--pad", "0;0;0;2000"}, "--pad 0;0;0;2000: At a constant", 0, 0},
        {"DVD Video Format",
         {"--minrate", "9000", "--size", "2400x2400"},
         "at most 18617 macroblocks",
         0,
         0},
        {"MPEG-1 Video Format",
         {"--size", "4096x64"},
         "--size 4096x64: MPEG-1 video takes pictures of at most 4095x4095 pixels, not 4096x64.",
         0,
         0},
        {"MPEG-1 Video Format", {"--size", "64x4094"}, nullptr, 64, 4094},
        {"MPEG-2 Video Format",
         {"--size", "4096x64"},
         "--size 4096x64: MPEG-2 video takes no picture width or height that is a multiple of "
         "4096, not 4096x64.",
         0,
         0},
        {"MPEG-2 Video Format",
         {"--size", "16384x32"},
         "MPEG-2 video takes pictures of at most 16383x16383 pixels, not 16384x32.",
         0,
         0},
        {"MPEG-2 Video Format", {"--size", "4098x64"}, nullptr, 4098, 64},
        {"Super VideoCD Format", {"--size", "64x8192"}, "multiple of 4096, not 64x8192.", 0, 0},
        {"DVD Video Format", {"--size", "16382x32"}, nullptr, 16382, 32},
        // A codec changed to MPEG-1 under a size it cannot take.
        {"AVI - Audio-Video Interleaved",
         {"--size", "4800x64", "--vcodec", "mpeg1video"},
         "--vcodec mpeg1video: MPEG-1 video takes pictures of at most 4095x4095",
         0,
         0},
    };
    for (const auto& c : cases) {
        const std::string output = folder + "/out.mpg";
        std::vector<std::string> arguments = {"--profile", c.profile, "--output", output};
        arguments.insert(arguments.end(), c.settings.begin(), c.settings.end());
        arguments.push_back(av_clip());
        const run_result result = run(arguments);
        const std::string what = std::string(c.profile) + " " + c.settings.back();
        if (c.refusal) {
            EXPECT_EQ(result.exit_status, 2) << what << "\n" << result.errors;
            EXPECT_NE(result.errors.find(c.refusal), std::string::npos)
                << what << "\nexpected: " << c.refusal << "\ngot: " << result.errors;
            EXPECT_FALSE(fs::exists(output)) << what;
            continue;
        }
        ASSERT_EQ(result.exit_status, 0) << what << "\n" << result.errors;
        EXPECT_EQ(probe_value(output, "stream=width", "v:0"), std::to_string(c.width)) << what;
        EXPECT_EQ(probe_value(output, "stream=height", "v:0"), std::to_string(c.height)) << what;
        fs::remove(output);
    }
}

// A format of pictures only took a job's sound alone and wrote it as a ".jpg" that was no
// picture, with "Success"; a format of sound only, pictures alone. Whichever setting comes
// last is refused; a format that can be made of the job's streams converts.
TEST_F(KivoConvert, AFormatTheJobsStreamsCannotMakeIsRefused) {
    const std::string needs_pictures = "The output format needs pictures, and the job has none.";
    const std::string needs_sound = "The output format needs sound, and the job has none.";
    const struct {
        std::vector<std::string> settings;
        const char* output;
        std::string refusal; // empty: converted into that format
        const char* format;
    } cases[] = {
        {{"--profile", "AVI - Audio-Video Interleaved", "--format", "image2", "--vn"},
         "p.jpg",
         "--vn: " + needs_pictures,
         nullptr},
        {{"--profile", "AVI - Audio-Video Interleaved", "--vn", "--format", "image2"},
         "p.jpg",
         "--format image2: " + needs_pictures,
         nullptr},
        // The sound profile's job has its pictures disabled.
        {{"--format", "image2"}, "p.jpg", "--format image2: " + needs_pictures, nullptr},
        {{"--profile", "MP3 - MPEG Layer-3 Audio", "--format", "image2"},
         "p.jpg",
         "--format image2: " + needs_pictures,
         nullptr},
        {{"--profile", "AVI - Audio-Video Interleaved", "--format", "wav", "--an"},
         "p.wav",
         "--an: " + needs_sound,
         nullptr},
        {{"--profile", "AVI - Audio-Video Interleaved", "--format", "wav", "--vn"},
         "p.wav",
         "",
         "wav"},
        {{"--profile", "AVI - Audio-Video Interleaved", "--format", "image2", "--an"},
         "p%03d.jpg",
         "",
         "image2"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--output", folder + "/" + c.output};
        arguments.insert(arguments.end(), c.settings.begin(), c.settings.end());
        arguments.push_back(av_clip());
        const run_result result = run(arguments);
        const std::string what = c.settings[c.settings.size() - 2] + " " + c.settings.back();
        if (!c.refusal.empty()) {
            EXPECT_EQ(result.exit_status, 2) << what << "\n" << result.errors;
            EXPECT_NE(result.errors.find(c.refusal), std::string::npos)
                << what << "\nexpected: " << c.refusal << "\ngot: " << result.errors;
            EXPECT_TRUE(outputs().empty()) << what;
            continue;
        }
        EXPECT_EQ(result.exit_status, 0) << what << "\n" << result.errors;
        const std::vector<std::string> written = outputs();
        ASSERT_FALSE(written.empty()) << what;
        EXPECT_EQ(probe_value(folder + "/" + written.front(), "format=format_name"), c.format)
            << what;
        for (const std::string& name : written)
            fs::remove(folder + "/" + name);
    }
}

TEST_F(KivoConvert, UsageErrors) {
    EXPECT_EQ(run({}).exit_status, 2);
    EXPECT_EQ(run({"--output", "a.wma", av_clip(), audio_only_clip()}).exit_status, 2);
    EXPECT_EQ(run({"--output", "a.wma", "--outdir", folder, av_clip()}).exit_status, 2);
    // An empty name is no name: refused, not taken as "no --output".
    const run_result empty_name = run({"--outdir", folder, "--output", "", av_clip()});
    EXPECT_EQ(empty_name.exit_status, 2);
    EXPECT_NE(empty_name.errors.find("empty"), std::string::npos) << empty_name.errors;
    EXPECT_TRUE(outputs().empty());
    const run_result help = run({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    for (const char* option : {"--list-profiles", "--info", "--profile", "--output", "--outdir",
                               "--size", "--pad-color", "--vstream", "--opt", "--threads"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

namespace {

// A running kivo-convert, its results going to a file.
class RunningConvert {
public:
    RunningConvert(std::vector<std::string> arguments, const std::string& results)
        : results_(results) {
        arguments.insert(arguments.begin(), KIVO_CONVERT_PATH);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, results.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunningConvert() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    RunningConvert(const RunningConvert&) = delete;
    RunningConvert& operator=(const RunningConvert&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int number) const { kill(pid_, number); }

    // Waits until the program runs its converter thread beside the main one: from then on it
    // handles a stop request itself.
    bool wait_until_converting() const {
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        return wait_until([&] {
            std::error_code error;
            const auto count =
                std::distance(fs::directory_iterator(tasks, error), fs::directory_iterator());
            return !error && count >= 2;
        });
    }

    // The worker processes converting its jobs now.
    std::vector<pid_t> workers() const {
        std::vector<pid_t> children;
        std::error_code error;
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (const auto& task : fs::directory_iterator(tasks, error)) {
            std::ifstream list(task.path() / "children");
            for (pid_t child = 0; list >> child;)
                children.push_back(child);
        }
        return children;
    }

    // The wait status once the program has ended; nothing when it is still running after
    // `limit` (it is then killed).
    std::optional<int> wait(std::chrono::seconds limit) {
        int status = 0;
        ended_ = wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
        return ended_ ? std::optional<int>(status) : std::nullopt;
    }

    std::string printed() const {
        std::ifstream in(results_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string results_;
    pid_t pid_ = 0;
    bool ended_ = false;
};

// Waits until the run has written more than `bytes` to `output`.
void wait_until_written(const std::string& output, long long bytes) {
    wait_until([&] { return size_being_written(output) > bytes; });
}

} // namespace

TEST_F(KivoConvert, InterruptStopsTheJobAndKeepsAFinishedFile) {
    const std::string source = long_source();
    const std::string output = folder + "/stopped.mp4";
    RunningConvert convert({"--profile", "MPEG-4 Video Format", "--output", output, source},
                           folder + "/.results");
    ASSERT_TRUE(convert.started());
    wait_until_written(output, 100 * 1024);
    convert.signal(SIGINT);
    const std::optional<int> status = convert.wait(120s);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);

    const std::string printed = convert.printed();
    EXPECT_NE(printed.find("Fail: The video converting was cancelled by the user"),
              std::string::npos)
        << printed;
    EXPECT_TRUE(decodes_cleanly(output));
    EXPECT_LT(std::stod(probe_value(output, "format=duration")), 59.0);
}

// Several jobs at once.

class KivoConvertQueue : public KivoConvert {
protected:
    // Sources of different lengths under their own names in `sources`: the long one first,
    // so that the short ones end before it.
    void SetUp() override {
        KivoConvert::SetUp();
        sources = folder + "/sources";
        fs::create_directory(sources);
        for (const auto& [name, file] :
             {std::pair{"long.avi", long_source()}, std::pair{"short1.avi", av_clip()},
              std::pair{"short2.avi", av_clip()}, std::pair{"sound.wav", audio_only_clip()}})
            fs::copy_file(file, sources + "/" + name);
        for (const char* name : {"long.avi", "short1.avi", "short2.avi", "sound.wav"})
            files.push_back(sources + "/" + name);
    }

    std::vector<std::string> convert(const std::string& outdir, std::vector<std::string> options) {
        fs::create_directory(outdir);
        options.insert(options.end(),
                       {"--profile", "MPEG-4 Video Format", "--duration", "6", "--outdir", outdir});
        options.insert(options.end(), files.begin(), files.end());
        last = run(options);
        std::vector<std::string> outputs;
        for (const std::string& file : files)
            outputs.push_back(file_bytes(outdir + "/" + fs::path(file).stem().string() + ".mp4"));
        return outputs;
    }

    std::string sources;
    std::vector<std::string> files;
    run_result last;
};

TEST_F(KivoConvertQueue, JobsAtOnceGiveTheSameFilesAndResultsInListOrder) {
    // The user's single thread per job keeps the encoders' output independent of the queue.
    const std::vector<std::string> one_at_a_time =
        convert(folder + "/one", {"--jobs", "1", "--threads", "1"});
    ASSERT_EQ(last.exit_status, 0) << last.output << last.errors;
    const std::vector<std::string> expected_lines = lines_of(last.output);
    for (const char* jobs : {"3", "auto"}) {
        const std::string outdir = folder + "/jobs-" + jobs;
        const std::vector<std::string> at_once =
            convert(outdir, {"--jobs", jobs, "--threads", "1"});
        EXPECT_EQ(last.exit_status, 0) << last.output << last.errors;
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_FALSE(at_once[i].empty()) << files[i];
            EXPECT_TRUE(at_once[i] == one_at_a_time[i]) << files[i] << ", --jobs " << jobs;
        }
        // The same lines in the same order, but for the folder.
        std::vector<std::string> lines = lines_of(last.output);
        ASSERT_EQ(lines.size(), expected_lines.size()) << last.output;
        for (size_t i = 0; i < lines.size(); ++i) {
            const size_t at = lines[i].find(outdir);
            ASSERT_NE(at, std::string::npos) << lines[i];
            lines[i].replace(at, outdir.size(), folder + "/one");
            EXPECT_EQ(lines[i], expected_lines[i]);
        }
    }
    // One after another, the progress is the job's own line; several at once, a summary
    // of the queue when standard error is no terminal.
    EXPECT_NE(last.errors.find("running"), std::string::npos) << last.errors;
    EXPECT_EQ(last.errors.find("Frame:"), std::string::npos) << last.errors;
    EXPECT_NE(last.errors.find("4 done, 0 running, 0 waiting (100% of the queue)"),
              std::string::npos)
        << last.errors;
}

TEST_F(KivoConvertQueue, AFailingJobAmongOthersFailsAlone) {
    fs::copy_file(not_media_file(), sources + "/broken.avi");
    files.insert(files.begin() + 1, sources + "/broken.avi");
    convert(folder + "/out", {"--jobs", "3"});
    EXPECT_EQ(last.exit_status, 1);
    const std::vector<std::string> lines = lines_of(last.output);
    ASSERT_EQ(lines.size(), files.size()) << last.output;
    // The file that is no media fails when its job is made, before the others start.
    EXPECT_EQ(lines[0], files[1] + ": Fail: Failed to open video file!");
    EXPECT_EQ(lines[1].rfind(files[0] + ": Success", 0), 0u) << lines[1];
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(files[i] + ": Success", 0), 0u) << lines[i];
    EXPECT_TRUE(decodes_cleanly(folder + "/out/long.mp4"));
    EXPECT_NEAR(std::stod(probe_value(folder + "/out/long.mp4", "format=duration")), 6.0, 0.3);
}

// Two two-pass jobs at once, of sources with different frame rates: each pass 2 must read
// its own pass 1's numbers, and no statistics outlive the second passes.
TEST_F(KivoConvertQueue, TwoPassJobsAtOnceKeepTheirOwnStatistics) {
    const std::string work = folder + "/work";
    const std::string outdir = folder + "/two-pass";
    fs::create_directory(work);
    fs::create_directory(outdir);
    fs::copy_file(fixture("engine_ntsc.avi"), sources + "/ntsc.avi");
    const std::vector<std::string> two = {sources + "/short1.avi", sources + "/ntsc.avi"};
    const auto statistics = [&] {
        std::vector<std::string> names;
        for (const std::string& where : {work, outdir})
            for (const auto& entry : fs::directory_iterator(where))
                if (entry.path().filename().string().find(".log") != std::string::npos)
                    names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const char* pass : {"1", "2"}) {
        std::vector<std::string> arguments = {"--profile",  "29",  "--jobs", "2",
                                              "--vbitrate", "200", "--pass", pass,
                                              "--outdir",   outdir};
        arguments.insert(arguments.end(), two.begin(), two.end());
        const run_result result = run_in(work, arguments);
        ASSERT_EQ(result.exit_status, 0) << "pass " << pass << "\n"
                                         << result.output << result.errors;
        if (std::string(pass) == "1") {
            EXPECT_EQ(statistics(),
                      (std::vector<std::string>{outdir + "/.ntsc.mp4.kivo-2pass-0.log",
                                                outdir + "/.ntsc.mp4.kivo-2pass-0.log.mbtree",
                                                outdir + "/.short1.mp4.kivo-2pass-0.log",
                                                outdir + "/.short1.mp4.kivo-2pass-0.log.mbtree"}));
        }
    }
    EXPECT_TRUE(statistics().empty());
    EXPECT_TRUE(fs::is_empty(work));
    for (const char* name : {"/short1.mp4", "/ntsc.mp4"}) {
        EXPECT_TRUE(decodes_cleanly(outdir + name)) << name;
        EXPECT_EQ(probe_value(outdir + name, "stream=codec_name", "v:0"), "h264") << name;
    }
}

TEST_F(KivoConvertQueue, OnATerminalEachRunningJobHasItsLine) {
    // `script` gives the program a terminal and keeps what it wrote there.
    const std::string typescript = folder + "/typescript";
    // Two long jobs side by side, long enough for several reports each.
    fs::copy_file(sources + "/long.avi", sources + "/long2.avi");
    std::string command =
        shell_quote(KIVO_CONVERT_PATH) + " --jobs 2 --profile 11 --outdir " + shell_quote(folder);
    for (const char* name : {"long.avi", "long2.avi", "sound.wav"}) {
        command += ' ';
        command += shell_quote(sources + "/" + name);
    }
    const CommandResult result =
        run_command({"script", "-qec", command + " >/dev/null", typescript});
    EXPECT_EQ(result.exit_status, 0);
    const std::string screen = file_bytes(typescript);
    EXPECT_NE(screen.find("long.avi: Frame:"), std::string::npos) << screen;
    EXPECT_NE(screen.find("long2.avi: Frame:"), std::string::npos) << screen;
    EXPECT_NE(screen.find("sound.wav: Size:"), std::string::npos) << screen;
    // Both lines are redrawn in place: the cursor goes back up over two lines.
    EXPECT_NE(screen.find("\033[2A"), std::string::npos) << screen;
}

TEST_F(KivoConvert, AFailedWriteFailsTheJobWithItsReason) {
    const run_result full =
        run({"--profile", "AVI - Audio-Video Interleaved", "--output", "/dev/full", av_clip()});
    EXPECT_EQ(full.exit_status, 1);
    EXPECT_NE(
        full.output.find("Fail: The output file could not be written: No space left on device"),
        std::string::npos)
        << full.output;

    // A file that may not grow: the program reports it instead of being ended by the system.
    const std::string output = folder + "/limited.avi";
    const std::string source = long_source();
    const CommandResult limited =
        run_command({"prlimit", "--fsize=65536", KIVO_CONVERT_PATH, "--profile",
                     "AVI - Audio-Video Interleaved", "--output", output, source});
    EXPECT_EQ(limited.exit_status, 1);
    EXPECT_NE(limited.output.find("Fail: The output file could not be written: File too large"),
              std::string::npos)
        << limited.output;
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(outputs_being_written(output).empty());
}

// Under a memory limit the encoder fails on a 4K picture: the job fails with the
// library's reason, as the ffmpeg tool does, and keeps no file. The limit lets the program
// start and the encoder open; the sanitizers' shadow memory does not fit under it.
TEST_F(KivoConvert, AnEncoderOutOfMemoryFailsTheJobWithItsReason) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit leaves AddressSanitizer no room";
#endif
    const std::string output = folder + "/4k.mp4";
    const CommandResult limited = run_command(
        {"prlimit", "--as=" + std::to_string(900000LL * 1024), KIVO_CONVERT_PATH, "--threads", "1",
         "--profile", "MP4 - H.264/AVC Video", "--output", output, fixture("tools_4k.avi")});
    EXPECT_EQ(limited.exit_status, 1) << limited.output;
    EXPECT_EQ(limited.output.find("Success"), std::string::npos) << limited.output;
    EXPECT_NE(limited.output.find("Fail: The video encoder failed: "), std::string::npos)
        << limited.output;
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(outputs_being_written(output).empty());
}

TEST_F(KivoConvert, AKilledRunLeavesNoFinishedLookingFileAndTheNextRunClearsItsPart) {
    const std::string output = folder + "/killed.mp4";
    {
        RunningConvert convert({"--profile", "PSP Video Format", "--output", output, long_source()},
                               folder + "/.results");
        ASSERT_TRUE(convert.started());
        wait_until_written(output, 100 * 1024);
        convert.signal(SIGKILL);
        ASSERT_TRUE(convert.wait(120s));
    }
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(outputs_being_written(output).size(), 1u);

    const run_result next = run({"--profile", "WAV Format", "--outdir", folder, audio_only_clip()});
    EXPECT_EQ(next.exit_status, 0) << next.output << next.errors;
    EXPECT_TRUE(outputs_being_written(output).empty());
}

// Whether a process has ended (a zombie that nobody has reaped yet has ended too).
bool process_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const std::size_t name_end = line.rfind(')');
    return name_end == std::string::npos || line.substr(name_end + 2, 1) == "Z";
}

// Whether a worker has set itself up: it has entered its sandbox, which no process that is
// not a set-up worker of ours is in.
bool in_sandbox(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("NoNewPrivs:"))
            return line.find('1') != std::string::npos;
    return false;
}

// The jobs convert in worker processes, which end with the program however it ends.
TEST_F(KivoConvert, AKilledProgramTakesItsWorkersWithIt) {
    const std::string second = folder + "/second.avi";
    fs::copy_file(long_source(), second);
    std::vector<pid_t> workers;
    {
        RunningConvert convert({"--profile", "MP4 - H.265/HEVC Video", "--jobs", "2", "--outdir",
                                folder + "/out", long_source(), second},
                               folder + "/.results");
        ASSERT_TRUE(convert.started());
        wait_until([&] {
            workers = convert.workers();
            return workers.size() >= 2 && std::all_of(workers.begin(), workers.end(), in_sandbox);
        });
        ASSERT_EQ(workers.size(), 2u);
        // Stopped, a worker cannot notice that its converter has gone: it is ended for it.
        for (const pid_t worker : workers)
            kill(worker, SIGSTOP);
        convert.signal(SIGKILL);
        ASSERT_TRUE(convert.wait(30s));
    }
    EXPECT_TRUE(
        wait_until([&] { return std::all_of(workers.begin(), workers.end(), process_ended); }));
    for (const pid_t worker : workers)
        if (!process_ended(worker))
            kill(worker, SIGKILL);
}

// A worker that no longer reacts cannot hold the program: SIGTERM ends it all the same, the
// worker killed once the stop's grace has passed, and the job is stopped.
TEST_F(KivoConvert, SigtermEndsTheProgramWhoseWorkerDoesNotReact) {
    const std::string output = folder + "/stuck.mp4";
    RunningConvert convert(
        {"--profile", "MP4 - H.265/HEVC Video", "--output", output, long_source()},
        folder + "/.results");
    ASSERT_TRUE(convert.started());
    std::vector<pid_t> workers;
    wait_until([&] {
        workers = convert.workers();
        return !workers.empty() && in_sandbox(workers.front());
    });
    ASSERT_EQ(workers.size(), 1u);
    kill(workers.front(), SIGSTOP);
    convert.signal(SIGTERM);
    const std::optional<int> status = convert.wait(30s);
    ASSERT_TRUE(status) << "still running after SIGTERM";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(convert.printed().find("Fail: The video converting was cancelled by the user"),
              std::string::npos)
        << convert.printed();
    EXPECT_TRUE(process_ended(workers.front()));
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(outputs_being_written(output).empty());
}

// GNU parallel over a folder, on one machine and through --sshlogin (the local machine as
// ":"), as a media library is spread over several: one kivo-convert per file, with its own
// exit status, the output named from the source, no terminal.
TEST_F(KivoConvertQueue, UnderGnuParallelEachFileHasItsOwnExitStatus) {
    // Parallel shares the cores among its jobs: each keeps one thread, so its file is the
    // one a single thread writes.
    const std::vector<std::string> single_thread =
        convert(folder + "/reference", {"--jobs", "1", "--threads", "1"});
    ASSERT_EQ(last.exit_status, 0) << last.errors;
    const std::string broken = sources + "/broken.avi";
    fs::copy_file(not_media_file(), broken);
    std::vector<std::string> inputs = files;
    inputs.push_back(broken);

    const std::string kivo = shell_quote(KIVO_CONVERT_PATH) + " --profile 11 --duration 6 ";
    struct form {
        const char* what;
        std::string parallel_options;
        std::string output_options;
        std::string output_folder; // where the outputs go; empty: beside each source
    };
    const std::string outdir = folder + "/out";
    fs::create_directory(outdir);
    const form forms[] = {
        {"one machine", "", "--outdir " + shell_quote(outdir) + " {}", outdir},
        {"--sshlogin", "--sshlogin 2/: ", "--output {.}.mp4 {}", ""},
    };
    for (const form& f : forms) {
        const std::string joblog = folder + "/joblog";
        std::string command = "parallel --will-cite --joblog " + shell_quote(joblog) + " " +
                              f.parallel_options + kivo + f.output_options + " :::";
        for (const std::string& input : inputs) {
            command += ' ';
            command += shell_quote(input);
        }
        const CommandResult result = run_command({"sh", "-c", command + " </dev/null"});
        // Parallel's own status counts the jobs that failed.
        EXPECT_EQ(result.exit_status, 1) << f.what << "\n" << result.output;

        std::map<std::string, int> exit_values; // by source, the command's last word
        for (const std::string& line : lines_of(file_bytes(joblog))) {
            std::vector<std::string> columns;
            std::istringstream row(line);
            for (std::string column; std::getline(row, column, '\t');)
                columns.push_back(column);
            if (columns.size() >= 9 && columns[0] != "Seq")
                exit_values[columns[8].substr(columns[8].rfind(' ') + 1)] = std::stoi(columns[6]);
        }
        ASSERT_EQ(exit_values.size(), inputs.size()) << f.what << "\n" << file_bytes(joblog);
        for (size_t i = 0; i < files.size(); ++i) {
            const fs::path source(files[i]);
            EXPECT_EQ(exit_values[files[i]], 0) << f.what;
            const std::string output =
                (f.output_folder.empty() ? source.parent_path().string() : f.output_folder) + "/" +
                source.stem().string() + ".mp4";
            EXPECT_TRUE(file_bytes(output) == single_thread[i]) << f.what << ": " << output;
            fs::remove(output);
        }
        EXPECT_EQ(exit_values[broken], 1) << f.what;
        EXPECT_NE(result.output.find(broken + ": Fail: Failed to open video file!"),
                  std::string::npos)
            << result.output;
        fs::remove(joblog);
    }
}

// Writes a file into a pipe for each reader that opens it, until one has taken it all, then
// keeps the pipe open without writing more: that reader waits for the rest for good. (Job
// creation reads a little of the source and closes it; the conversion opens it again.)
class StallingWriter {
public:
    StallingWriter(const std::string& pipe, std::string bytes)
        : thread_([this, pipe, bytes = std::move(bytes)] { serve(pipe, bytes); }) {}
    ~StallingWriter() {
        thread_.join();
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    StallingWriter(const StallingWriter&) = delete;
    StallingWriter& operator=(const StallingWriter&) = delete;

    bool wait_until_written() const {
        wait_until([&] { return done_.load(); });
        return written_;
    }

private:
    void serve(const std::string& pipe, const std::string& bytes) {
        while (!written_) {
            if (descriptor_ >= 0)
                ::close(descriptor_);
            // Fails until a reader has opened the pipe.
            if (!wait_until([&] {
                    descriptor_ = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                    return descriptor_ >= 0;
                }))
                break;
            fcntl(descriptor_, F_SETFL, 0);
            size_t at = 0;
            while (at < bytes.size()) {
                const ssize_t written = ::write(descriptor_, bytes.data() + at, bytes.size() - at);
                if (written <= 0)
                    break; // the reader has closed the pipe
                at += static_cast<size_t>(written);
            }
            written_ = at == bytes.size();
        }
        done_ = true;
    }

    int descriptor_ = -1;
    std::atomic<bool> written_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A pipe nobody reads, or whose writer stalls, blocks the job in a system call; a stop still
// ends it, as a stop, with what could be finished.
TEST_F(KivoConvert, AStopEndsAJobBlockedOnAPipe) {
    std::signal(SIGPIPE, SIG_IGN); // a writer whose reader has ended gets an error instead
    const std::string pipe = folder + "/pipe";
    const std::string ten_seconds = fixture("ten_seconds.wav");
    const struct {
        const char* name;
        int signal;
        long blocking_call; // where the job waits for the pipe
    } cases[] = {
        {"output pipe nobody opens", SIGTERM, SYS_openat},
        {"output pipe nobody reads", SIGINT, SYS_write},
        {"source pipe whose writer stalls", SIGTERM, SYS_read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        fs::remove(pipe);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        const bool source_pipe = name.starts_with("source");
        const std::string output = source_pipe ? folder + "/from_pipe.wav" : pipe;
        // Our end of the pipe, open without reading.
        const int reader =
            name == "output pipe nobody reads" ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        std::optional<StallingWriter> writer;
        if (source_pipe)
            writer.emplace(pipe, file_bytes(ten_seconds));
        {
            RunningConvert convert({"--profile", "WAV Format", "--output", output,
                                    source_pipe ? pipe : audio_only_clip()},
                                   folder + "/.results");
            ASSERT_TRUE(convert.started());
            ASSERT_TRUE(convert.wait_until_converting());
            if (writer) {
                ASSERT_TRUE(writer->wait_until_written());
            }
            ASSERT_TRUE(wait_until([&] {
                return sleeps_in_system_call(c.blocking_call, convert.pid());
            })) << "the job never blocked on the pipe";
            convert.signal(c.signal);
            const std::optional<int> status = convert.wait(120s);
            ASSERT_TRUE(status) << "still running after the stop";
            ASSERT_TRUE(WIFEXITED(*status));
            EXPECT_EQ(WEXITSTATUS(*status), 1);
            EXPECT_NE(
                convert.printed().find("Fail: The video converting was cancelled by the user"),
                std::string::npos)
                << convert.printed();
        }
        if (reader >= 0)
            ::close(reader);
        writer.reset();
        if (source_pipe) {
            EXPECT_TRUE(decodes_cleanly(output));
        }
    }
}

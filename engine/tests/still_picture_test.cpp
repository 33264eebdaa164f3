// A cover picture (an MP3's attached picture) converted as a still video for as long as
// the sound lasts.

#include "conversion_job.h"
#include "media_fixtures.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace kivo::test {
namespace {

// Seconds of pictures in the file: its video packets over its frame rate.
double picture_seconds(const std::string& file) {
    const auto video = probe_file(file).first("video");
    if (!video.count("nb_read_packets") || !video.count("r_frame_rate"))
        return -1;
    const std::string rate = video.at("r_frame_rate");
    const double fps = std::atof(rate.c_str()) / std::atof(rate.c_str() + rate.find('/') + 1);
    return std::atof(video.at("nb_read_packets").c_str()) / fps;
}

// Mean luma of the whole first picture of the file.
double picture_luma(const std::string& file) {
    const auto video = probe_file(file).first("video");
    if (!video.count("width") || !video.count("height"))
        return -1;
    return mean_luma(file, 0, 0, std::atoi(video.at("width").c_str()),
                     std::atoi(video.at("height").c_str()));
}

TEST(CoverPicture, BecomesAStillVideoForTheLengthOfTheSound) {
    const double cover_luma = picture_luma(cover_art_mp3());
    // The profiles whose set-up failed on the picture's 1/90000 time base, and MPEG-1,
    // whose file used to come out without pictures.
    const struct {
        const char* profile;
        const char* extension;
    } cases[] = {
        {"MPEG-4 Video Format", "mp4"},     {"AVI - Audio-Video Interleaved", "avi"},
        {"WMV Windows Media Video", "wmv"}, {"RealPlay Video Format", "rm"},
        {"MPEG-1 Video Format", "mpg"},
    };
    for (const auto& [profile, extension] : cases) {
        SCOPED_TRACE(profile);
        const Converted converted = convert_with(cover_art_mp3(), profile, extension);
        ASSERT_EQ(converted.result, RESULT_SUCCESS);
        const ProbedFile probed = probe_file(converted.output);
        EXPECT_EQ(probed.count("video"), 1);
        EXPECT_EQ(probed.count("audio"), 1);
        EXPECT_NEAR(picture_seconds(converted.output), 1.0, 0.1);
        EXPECT_NEAR(picture_luma(converted.output), cover_luma, 10);
        EXPECT_TRUE(decodes_cleanly(converted.output));
    }
}

TEST(CoverPicture, LastsAsLongAsTheLimitOrWithoutSoundTheSource) {
    const Converted limited =
        convert_with(cover_art_mp3(), "AVI - Audio-Video Interleaved", "avi",
                     [](_JOB_BLOCK* job) { job->duration_limit = AV_TIME_BASE / 2; });
    ASSERT_EQ(limited.result, RESULT_SUCCESS);
    EXPECT_NEAR(picture_seconds(limited.output), 0.5, 0.05);

    const Converted silent = convert_with(cover_art_mp3(), "AVI - Audio-Video Interleaved", "avi",
                                          [](_JOB_BLOCK* job) { job->audio_disable = 1; });
    ASSERT_EQ(silent.result, RESULT_SUCCESS);
    EXPECT_EQ(probe_file(silent.output).count("audio"), 0);
    EXPECT_NEAR(picture_seconds(silent.output), 1.0, 0.1);
}

TEST(CoverPicture, SoundProfilesLeaveItOut) {
    const Converted converted = convert_with(cover_art_mp3(), "MP3 - MPEG Layer-3 Audio", "mp3");
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_EQ(probe_file(converted.output).count("video"), 0);
    EXPECT_NEAR(tone_frequency(converted.output), 440, 15);
}

} // namespace
} // namespace kivo::test

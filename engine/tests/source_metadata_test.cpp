// Tags, chapters and cover art of the source carried into the containers of today's profiles.

#include "command.h"
#include "conversion_job.h"
#include "media_fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace kivo::test {
namespace {

// 1 s of sound with ID3 tags and a PNG cover.
std::string tagged_song() {
    return fixture("engine_tagged_song.mp3");
}

// 1 s of pictures and sound with a title ("Film title"), two chapters ("Opening" to 0.5 s,
// "Ending") and a French sound track.
std::string chaptered_film() {
    return fixture("engine_chaptered.mkv");
}

// A tag of the file, from its container or, where the container keeps tags per stream (Ogg),
// from its sound stream.
std::string tag_of(const std::string& file, const std::string& key) {
    // An empty value stands for a missing tag, so a tag found in the container hides one of the
    // same name on the sound stream.
    std::string value = probe_value(file, "format_tags=" + key);
    if (value.empty())
        value = probe_value(file, "stream_tags=" + key, "a:0");
    return value;
}

// A chapter as ffprobe reports it, with both times in seconds from the start of the file.
struct Chapter {
    double start = 0;
    double end = 0;
    std::string title;
};

// Lists the chapters in the order ffprobe prints them, one CSV line each. With p=0 the section
// name is left out, so a line reads like "0.000000,0.500000,Opening": start, end, title.
std::vector<Chapter> chapters_of(const std::string& file) {
    const CommandResult result =
        run_command({"ffprobe", "-v", "error", "-show_entries",
                     "chapter=start_time,end_time:chapter_tags=title", "-of", "csv=p=0", file});
    std::vector<Chapter> chapters;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string start, end;
        Chapter chapter;
        // A line without both times is no chapter and is dropped, so blank output gives an empty
        // list.
        if (!std::getline(fields, start, ',') || !std::getline(fields, end, ','))
            continue;
        // The title is the rest of the line. A chapter without one fails this read, keeps an empty
        // title and still counts.
        std::getline(fields, chapter.title);
        chapter.start = std::atof(start.c_str());
        chapter.end = std::atof(end.c_str());
        chapters.push_back(chapter);
    }
    return chapters;
}

// Counts the streams flagged as cover art rather than real video. ffprobe prints the flag of each
// stream on a line of its own, so the lines that are exactly "1" are the covers.
int attached_pictures(const std::string& file) {
    const CommandResult result =
        run_command({"ffprobe", "-v", "error", "-show_entries", "stream_disposition=attached_pic",
                     "-of", "csv=p=0", file});
    int count = 0;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        count += line == "1";
    return count;
}

struct SoundTarget {
    const char* profile;
    const char* extension;
    // Whether the output must hold the source's cover as an attached picture; when false the test
    // expects none at all.
    bool keeps_cover;
    bool disable_video = false; // a video profile's container holding sound alone
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its profile
// instead of dumping the struct's bytes.
void PrintTo(const SoundTarget& target, std::ostream* out) {
    *out << target.profile;
}

class SoundFileTags : public testing::TestWithParam<SoundTarget> {};

TEST_P(SoundFileTags, TitleArtistAlbumYearTrackAndCover) {
    const SoundTarget& target = GetParam();
    const Converted converted =
        convert_with(tagged_song(), target.profile, target.extension, [&](_JOB_BLOCK* job) {
            // Only sets the switch, never clears it: a sound profile keeps whatever value the job
            // already has.
            job->video_disable = target.disable_video ? 1 : job->video_disable;
        });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_EQ(tag_of(converted.output, "title"), "Song title");
    EXPECT_EQ(tag_of(converted.output, "artist"), "Some artist");
    EXPECT_EQ(tag_of(converted.output, "album"), "Some album");
    EXPECT_EQ(tag_of(converted.output, "date"), "2021");
    EXPECT_EQ(tag_of(converted.output, "track"), "7");
    // The cover must survive even where the job disables video, as in the m4a and mka cases: an
    // attached picture is not treated as the video being turned off.
    EXPECT_EQ(attached_pictures(converted.output), target.keeps_cover ? 1 : 0);
    EXPECT_EQ(probe_stream_count(converted.output, "a"), 1);
    EXPECT_TRUE(plays_in_gstreamer(converted.output));
}

// Ogg has no place for a cover in the library's muxer.
INSTANTIATE_TEST_SUITE_P(Profiles, SoundFileTags,
                         testing::Values(SoundTarget{"FLAC - Free Lossless Audio", "flac", true},
                                         SoundTarget{"Opus - Opus Audio", "opus", false},
                                         SoundTarget{"MP4 - H.264/AVC Video", "m4a", true, true},
                                         SoundTarget{"MKV - Matroska H.264 Video", "mka", true,
                                                     true}));

// The counterpart of the tests above: the same tagged source through an older profile must yield
// neither title nor cover. The title is looked for in the container and on the sound stream, so it
// may not hide in either.
TEST(SourceMetadata, OldProfilesKeepNoSourceTags) {
    const Converted converted = convert_with(tagged_song(), "MP3 - MPEG Layer-3 Audio", "mp3");
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_EQ(tag_of(converted.output, "title"), "");
    EXPECT_EQ(attached_pictures(converted.output), 0);
}

// The override works tag by tag: a title set on the job replaces the source's, while the artist,
// which the job leaves alone, still comes from the source.
TEST(SourceMetadata, TheJobsOwnTitleWins) {
    const Converted converted = convert_with(tagged_song(), "FLAC - Free Lossless Audio", "flac",
                                             [](_JOB_BLOCK* job) { job->title = "Typed title"; });
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_EQ(tag_of(converted.output, "title"), "Typed title");
    EXPECT_EQ(tag_of(converted.output, "artist"), "Some artist");
}

class VideoFileChapters : public testing::TestWithParam<ProfileCase> {};

// The source's two chapters must arrive with their titles and their shared border at 0.5 s. Times
// are compared within 10 ms, which leaves room for containers that round them to their own time
// units.
TEST_P(VideoFileChapters, TitleAndChapters) {
    const Converted converted =
        convert_with(chaptered_film(), GetParam().profile, GetParam().extension);
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_EQ(tag_of(converted.output, "title"), "Film title");
    const std::vector<Chapter> chapters = chapters_of(converted.output);
    // Stops the test here on a wrong count, since the checks below index both entries.
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0].title, "Opening");
    EXPECT_NEAR(chapters[0].start, 0.0, 0.01);
    EXPECT_NEAR(chapters[0].end, 0.5, 0.01);
    EXPECT_EQ(chapters[1].title, "Ending");
    EXPECT_NEAR(chapters[1].start, 0.5, 0.01);
    EXPECT_TRUE(plays_in_gstreamer(converted.output));
}

// WebM appears twice because its two profiles use different video encoders, though the container
// is the same.
INSTANTIATE_TEST_SUITE_P(Profiles, VideoFileChapters,
                         testing::Values(ProfileCase{"MP4 - H.264/AVC Video", "mp4"},
                                         ProfileCase{"WebM - VP9 Video", "webm"},
                                         ProfileCase{"WebM - AV1 Video", "webm"},
                                         ProfileCase{"MKV - Matroska H.264 Video", "mkv"}));

// Chapters are cut to the converted stretch and counted from its beginning; one that lies wholly
// outside it disappears. Offsets and limits on the job are in microseconds.
TEST(SourceMetadata, ChaptersFollowTheStartAndTheDuration) {
    // Starting at 0.6 s drops "Opening", which ended at 0.5 s. "Ending" ran from 0.5 to 1.0 s, so
    // its start would fall at -0.1 s and is held at 0, and its end moves to 1.0 - 0.6 = 0.4 s.
    const Converted from_middle =
        convert_with(chaptered_film(), "MKV - Matroska H.264 Video", "mkv",
                     [](_JOB_BLOCK* job) { job->start_offset = 600000; });
    ASSERT_EQ(from_middle.result, RESULT_SUCCESS);
    std::vector<Chapter> chapters = chapters_of(from_middle.output);
    ASSERT_EQ(chapters.size(), 1u);
    EXPECT_EQ(chapters[0].title, "Ending");
    EXPECT_NEAR(chapters[0].start, 0.0, 0.01);
    EXPECT_NEAR(chapters[0].end, 0.4, 0.01);

    // With a limit of 0.3 s "Opening" is shortened from 0.5 to 0.3 s, and "Ending", which would
    // begin at 0.5 s, is left out.
    const Converted beginning = convert_with(chaptered_film(), "MKV - Matroska H.264 Video", "mkv",
                                             [](_JOB_BLOCK* job) { job->duration_limit = 300000; });
    ASSERT_EQ(beginning.result, RESULT_SUCCESS);
    chapters = chapters_of(beginning.output);
    ASSERT_EQ(chapters.size(), 1u);
    EXPECT_EQ(chapters[0].title, "Opening");
    EXPECT_NEAR(chapters[0].end, 0.3, 0.01);
}

// The language sits on the sound stream, not on the container, so it is read from the first sound
// track directly.
TEST(SourceMetadata, SoundTracksKeepTheirLanguage) {
    const Converted converted = convert_with(chaptered_film(), "MKV - Matroska H.264 Video", "mkv");
    ASSERT_EQ(converted.result, RESULT_SUCCESS);
    EXPECT_EQ(probe_value(converted.output, "stream_tags=language", "a:0"), "fra");
}

} // namespace
} // namespace kivo::test

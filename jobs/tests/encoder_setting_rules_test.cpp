// The text settings of today's encoders through their rules: a name the job's encoder takes is
// stored, an empty text leaves the setting to the encoder, and a refusal leaves the job as it
// was.

#include "output_profiles.h"
#include "settings_rules.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using J = _JOB_BLOCK;

constexpr const char* avi = "AVI - Audio-Video Interleaved";
constexpr const char* h264 = "MP4 - H.264/AVC Video";
constexpr const char* hevc = "MP4 - H.265/HEVC Video";
constexpr const char* vp9 = "WebM - VP9 Video";
constexpr const char* web = "MP4 for the Web (720p)";
constexpr const char* opus = "Opus - Opus Audio";

} // namespace

// Each row starts from a new job under the named profile, so no row depends on an earlier one. The
// texts cover three ways a setting is judged: a fixed list of names, a number range and no support
// at all. For VP9 the preset is a number, so "-8" is stored as that text and "9" falls outside -8
// to 8; for H.264 the number "4" is refused because libx264 takes names there.
TEST(EncoderTextSettings, StoreWhatTheJobsEncoderTakesAndRefuseTheRest) {
    const struct {
        const char* profile;
        const char* setting;
        const char* text;
        // The member pointer lets a single loop check whichever string field the setting writes. A
        // row that paired a setting with the wrong field would still read "before" after an
        // accepted value.
        std::string J::*field;
        bool ten_bit;        // the job holds 10-bit pictures
        const char* stored;  // the field afterwards; it held "before"
        const char* refusal; // empty: accepted
    } cases[] = {
        {h264, "preset", " veryfast ", &J::video_speed, false, "veryfast", ""},
        {h264, "preset", " ", &J::video_speed, false, "", ""},
        {h264, "preset", "4", &J::video_speed, false, "before",
         "Speed Preset must be one of ultrafast, superfast, veryfast, faster, fast, medium, "
         "slow, slower, veryslow, placebo for libx264"},
        {vp9, "preset", "-8", &J::video_speed, false, "-8", ""},
        {vp9, "preset", "9", &J::video_speed, false, "before",
         "Speed Preset must be >= -8 and <= 8 for libvpx-vp9"},
        {avi, "preset", "fast", &J::video_speed, false, "before",
         "Speed Preset: the video encoder msmpeg4 has none."},
        {avi, "preset", "", &J::video_speed, false, "", ""},

        {vp9, "deadline", "realtime", &J::video_deadline, false, "realtime", ""},
        {vp9, "deadline", "slow", &J::video_deadline, false, "before",
         "Deadline must be one of good, best, realtime"},
        {h264, "deadline", "good", &J::video_deadline, false, "before",
         "Deadline: the video encoder libx264 has none."},
        {h264, "deadline", "", &J::video_deadline, false, "", ""},

        {hevc, "vprofile", "main10", &J::video_profile, true, "main10", ""},
        {h264, "vprofile", "main10", &J::video_profile, false, "before",
         "Profile must be one of baseline, main, high, high10 for libx264"},
        {h264, "vprofile", "baseline", &J::video_profile, true, "before",
         "Profile baseline holds 8-bit pictures only: clear 10-bit Output first"},
        {h264, "vprofile", "high10", &J::video_profile, true, "high10", ""},
        {vp9, "vprofile", "main", &J::video_profile, false, "before",
         "Profile: the video encoder libvpx-vp9 has none."},
        {vp9, "vprofile", "", &J::video_profile, false, "", ""},

        {h264, "vlevel", "4.1", &J::video_level, false, "4.1", ""},
        {hevc, "vlevel", "1b", &J::video_level, false, "before",
         "Level must be one of 1, 2, 2.1, 3, 3.1, 4, 4.1, 5, 5.1, 5.2, 6, 6.1, 6.2 for libx265"},
        {avi, "vlevel", "3", &J::video_level, false, "before",
         "Level: the video encoder msmpeg4 has none."},
        {avi, "vlevel", "\t", &J::video_level, false, "", ""},

        // Sound alone: the video codec such a profile still names is none of the user's.
        {opus, "preset", "fast", &J::video_speed, false, "before",
         "Speed Preset: the job makes sound only."},
        {opus, "vlevel", "3", &J::video_level, false, "before", "Level: the job makes sound only."},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.profile) + " --" + c.setting + " '" + c.text + "'";
        J job;
        const OutputProfile* profile = find_profile_by_name(c.profile);
        ASSERT_NE(profile, nullptr) << what;
        run_preset(profile, &job);
        // This has to follow run_preset: the H.264 preset stores its own 8-bit pixel format, which
        // would wipe a 10-bit one set earlier, and the refusal of "baseline" would not come.
        if (c.ten_bit)
            job.pixel_format = AV_PIX_FMT_YUV420P10LE;
        // The marker replaces what the preset stored, such as "medium" for the H.264 speed. It
        // tells the two outcomes apart: a refusal leaves "before", while an accepted blank text
        // must turn it into an empty string.
        job.*c.field = "before";
        const SettingValue value{.on = true, .text = c.text};
        // The rule hands back its refusal as text, and an empty text means the value was taken.
        // For " veryfast " the answer is empty and the field holds "veryfast", because the blanks
        // round the name are cut before storing.
        EXPECT_EQ(setting_rule(c.setting).kind.store(job, value), c.refusal) << what;
        EXPECT_EQ(job.*c.field, c.stored) << what;
    }
}

// A 10-bit profile makes 10-bit pictures; the web MP4, for 8-bit decoders, takes neither.
TEST(EncoderTenBitSettings, ATenBitProfileTurnsTenBitOnWhereTheProfileTakesIt) {
    // This stands apart because two rows expect it: alone when the 10-bit box is ticked, and after
    // a sentence about high10 when that profile asks for 10-bit pictures.
    constexpr const char* web_refusal =
        "10-bit Output: MP4 for the Web (720p) is made for phones and browsers, whose decoders "
        "play 8-bit pictures only";
    // Profile and picture depth move together. Under H.264, typing high10 switches the job to
    // 10-bit pictures, and ticking 10-bit moves the profile from "high" to "high10". The two
    // refused web rows must leave both values as the preset stored them.
    const struct {
        const char* profile;
        const char* setting;
        bool on;             // the setting's box
        const char* text;    // what is typed
        std::string refusal; // empty: accepted
        bool ten_bit;        // afterwards
        const char* video_profile;
    } cases[] = {
        {h264, "vprofile", true, "high10", "", true, "high10"},
        {hevc, "vprofile", true, "main10", "", true, "main10"},
        {h264, "vprofile", true, "main", "", false, "main"},
        {h264, "10bit", true, "", "", true, "high10"},
        {h264, "10bit", false, "", "", false, "high"},
        {web, "vprofile", true, "main", "", false, "main"},
        {web, "vprofile", true, "high10",
         std::string("Profile high10 holds 10-bit pictures only. ") + web_refusal, false, "high"},
        {web, "10bit", true, "", web_refusal, false, "high"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.profile) + " --" + c.setting + " " + c.text;
        J job;
        run_preset(find_profile_by_name(c.profile), &job);
        // Both members are filled for both kinds of setting: the 10-bit rows speak through `on`
        // and leave the text empty, the profile rows through `text` with the box on.
        const SettingValue value{.on = c.on, .text = c.text};
        EXPECT_EQ(setting_rule(c.setting).kind.store(job, value), c.refusal) << what;
        // The cast gives both branches of the conditional the type int, so that the expected value
        // compares as a plain number with the job's pixel format.
        EXPECT_EQ(job.pixel_format,
                  c.ten_bit ? AV_PIX_FMT_YUV420P10LE : static_cast<int>(AV_PIX_FMT_YUV420P))
            << what;
        EXPECT_EQ(job.video_profile, c.video_profile) << what;
    }
}

#pragma once

// Media shared by the player's tests; waiting.h for the waits.

#include "waiting.h"

#include <string>

namespace kivo::test {

std::string av_long_clip(); // 30 s testsrc 160x120 25 fps mpeg4 (1 key frame per 12) + mono mp2
std::string video_only_long_clip(); // 6 s testsrc 160x120 25 fps mpeg4, no audio
std::string mono_wav();             // 3 s 440 Hz mono pcm_s16le
std::string stereo_wav();           // 3 s 440 Hz stereo pcm_s16le
std::string surround_wav();         // 3 s 440 Hz 5.1 pcm_s16le
std::string colour_bars_clip();     // 1 s smptebars 320x240 ffv1 in Matroska
std::string wide_pixels_clip();     // 2 s testsrc 320x240 with a 2:1 sample aspect ratio
std::string undecodable_wav();      // a WAV whose format tag names no codec
// 12 s testsrc 160x120 25 fps mpeg4 with key frames at 0, 5 and 10 s + mono sound, in the
// container of the extension ("mp4" or "mkv" with AAC, "avi" with mp2).
std::string late_key_frames_clip(const std::string& extension);
// 3 s testsrc 160x120 25 fps mpeg4 with B-frames (the decoder holds a picture back) and
// AAC sound: 0.5 s of tone then silence, whose packets take 4 bytes each.
std::string silent_tail_clip();
// 3 s of pictures as above with 1 s of AAC sound.
std::string short_sound_clip();
// 1 s testsrc 160x120 25 fps mpeg4 with 3 s of AAC sound.
std::string long_sound_clip();
// 5 s testsrc 160x120 25 fps with AAC sound in Matroska, none from 1 s to 3 s.
std::string sound_gap_clip();
// 2 s of pictures as above, no sound.
std::string held_back_pictures_clip();
// 2.5 s testsrc 160x120 mpeg4 at 25 fps up to 0.5 s, then at 5 fps, no sound.
std::string variable_rate_clip();
// Two-second AVI clips (mpeg4 + mp2) whose sound or picture names no codec.
std::string clip_without_audio_decoder();
std::string clip_without_video_decoder();

} // namespace kivo::test

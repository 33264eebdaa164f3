#pragma once

// Sources with particular streams, made once with the ffmpeg tool.

#include <string>

namespace kivo::test {

// The common audio-video clip (av_clip of the test support), under a name that libavutil's
// av_clip macro does not rewrite in files that include the media library.
std::string audio_video_clip();
// AVI with two video streams: 0 is 160x120 with the unknown tag "ABCD" (no decoder, no
// name), 1 is 320x240 mpeg4.
std::string unknown_first_video_clip();
// Raw H.264 elementary stream: the container knows neither duration nor bit rate.
std::string raw_h264_clip();
// WAV files with 6 and 4 channels.
std::string six_channel_clip();
std::string four_channel_clip();
// A copy of the audio-video clip under another file name in `folder`.
std::string copy_clip_as(const std::string& folder, const std::string& name);

} // namespace kivo::test

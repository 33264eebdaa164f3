/*
 * Returns the paths of the media the player's tests run on. Plain clips come straight from
 * fixture() under a fixed file name. The last three functions instead write a patched copy of
 * another clip into fixture_dir(), changing only its codec identifier, so that the container still
 * opens but no decoder can be found for the stream.
 */
#include "player_fixtures.h"

#include "media_fixtures.h"

namespace kivo::test {

std::string av_long_clip() {
    return fixture("player_av_30s.avi");
}

std::string video_only_long_clip() {
    return fixture("player_video_6s.avi");
}

std::string mono_wav() {
    return fixture("player_mono.wav");
}

std::string stereo_wav() {
    return fixture("player_stereo.wav");
}

std::string surround_wav() {
    return fixture("player_surround.wav");
}

std::string colour_bars_clip() {
    return fixture("player_bars.mkv");
}

std::string wide_pixels_clip() {
    return fixture("player_wide_pixels.mkv");
}

std::string late_key_frames_clip(const std::string& extension) {
    // Only the extension varies, so it is passed without a dot: "mkv" gives
    // player_late_key_frames.mkv.
    return fixture("player_late_key_frames." + extension);
}

std::string silent_tail_clip() {
    return fixture("player_silent_tail.mp4");
}

std::string short_sound_clip() {
    return fixture("player_short_sound.mp4");
}

std::string long_sound_clip() {
    return fixture("player_long_sound.mp4");
}

std::string sound_gap_clip() {
    return fixture("player_sound_gap.mkv");
}

std::string held_back_pictures_clip() {
    return fixture("player_held_back.mp4");
}

std::string variable_rate_clip() {
    return fixture("player_variable_rate_pictures.mp4");
}

std::string undecodable_wav() {
    // The format tag sits at byte 20 of the header the ffmpeg tool writes.
    return patched_copy(mono_wav(), fixture_dir() + "/player_undecodable.wav",
                        [](std::string& bytes) { bytes.replace(20, 2, "\x34\x12", 2); });
}

std::string clip_without_audio_decoder() {
    // The sound's format tag follows the stream format chunk after the "auds" header.
    return patched_copy(av_clip(), fixture_dir() + "/player_no_audio_decoder.avi",
                        [](std::string& bytes) {
                            // The inner search starts at "auds" so that the picture stream's own
                            // "strf" chunk is passed over. Adding 8 skips the chunk's four-byte
                            // name and four-byte size, which puts the patch on the two-byte format
                            // tag.
                            const size_t format = bytes.find("strf", bytes.find("auds"));
                            bytes.replace(format + 8, 2, "\x34\x12", 2);
                        });
}

std::string clip_without_video_decoder() {
    // Both codes are four bytes long, so the chunk sizes and offsets in the AVI stay valid.
    return patched_copy(av_clip(), fixture_dir() + "/player_no_video_decoder.avi",
                        [](std::string& bytes) { replace_all(bytes, "FMP4", "QQQ9"); });
}

} // namespace kivo::test

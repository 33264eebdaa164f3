#include "fixture_recipes.h"

#include <initializer_list>
#include <sstream>
#include <stdexcept>

namespace kivo::test {
namespace {

using arguments = std::vector<std::string>;

std::string number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// `options` added to a lavfi source after its own.
std::string with(const std::string& source, const std::string& options) {
    return source + (source.find('=') == std::string::npos ? "=" : ":") + options;
}

arguments lavfi(const std::string& source) {
    return {"-f", "lavfi", "-i", source};
}

// The base streams. The test card at a size and rate: testsrc, or testsrc2, whose moving
// parts keep an encoder busy, or a plain colour or the colour bars where a test looks at
// the picture.
arguments card(const char* size, const char* rate, double seconds, const char* source = "testsrc") {
    return lavfi(with(source, std::string("size=") + size + ":rate=" + rate +
                                  ":duration=" + number(seconds)));
}

// A sine tone.
arguments tone(double seconds, int sample_rate = 44100, int frequency = 440) {
    return lavfi("sine=frequency=" + std::to_string(frequency) +
                 ":sample_rate=" + std::to_string(sample_rate) + ":duration=" + number(seconds));
}

// Another fixture of the table as an input.
arguments from(const char* name) {
    return {"-i", std::string("fixture:") + name};
}

// A picture that tells its time: a white bar grows from the left edge to the right one
// over `seconds`, so the mean luma of a band across the picture is 16 + 219 t / seconds.
std::string clock_pictures(int rate, int seconds) {
    return "color=c=black:size=160x120:rate=" + std::to_string(rate) +
           ":duration=" + std::to_string(seconds) + ",format=yuv420p,geq=lum=if(lt(X\\,W*T/" +
           std::to_string(seconds) + ")\\,235\\,16):cb=128:cr=128";
}

FixtureRecipe media(const char* name, std::initializer_list<arguments> inputs,
                    const arguments& options) {
    FixtureRecipe recipe{name, {}};
    for (const arguments& input : inputs)
        recipe.arguments.insert(recipe.arguments.end(), input.begin(), input.end());
    recipe.arguments.insert(recipe.arguments.end(), options.begin(), options.end());
    return recipe;
}

FixtureRecipe text(const char* name, const char* text) {
    return {name, {}, text};
}

// Most fixtures are a few seconds at most: the whole suite makes them on a 2-core machine.
const std::vector<FixtureRecipe>& recipes() {
    static const std::vector<FixtureRecipe> table = {
        // clang-format off
        // The test card and the tone, mostly in AVI: the common sources in their lengths.
        media("av_clip.avi", {card("320x240", "25", 2), tone(2)},
              {"-ac", "2", "-c:v", "mpeg4", "-q:v", "3", "-c:a", "mp2", "-b:a", "192k"}),
        media("engine_av_1s.avi", {card("320x240", "25", 1), tone(1)},
              {"-ac", "2", "-c:v", "mpeg4", "-q:v", "3", "-c:a", "mp2", "-b:a", "192k"}),
        media("window_clip.avi", {card("160x120", "25", 1), tone(1)},
              {"-ac", "2", "-c:v", "mpeg4", "-q:v", "5", "-c:a", "mp2"}),
        media("engine_long.avi", {card("160x120", "25", 10), tone(10)},
              {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "mp2"}),
        // Long enough that a stop, a pause or a queue of several finds it still converting.
        media("long_clip.avi", {card("320x240", "25", 60), tone(60)},
              {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "mp2"}),
        media("window_long_90s.avi", {card("320x240", "25", 90), tone(90)},
              {"-ac", "2", "-c:v", "mpeg4", "-q:v", "5", "-c:a", "mp2"}),
        media("player_av_30s.avi", {card("160x120", "25", 30), tone(30)},
              {"-c:v", "mpeg4", "-g", "12", "-q:v", "5", "-c:a", "mp2", "-b:a", "64k"}),
        media("engine_60fps.avi", {card("160x120", "60", 0.5), tone(0.5)},
              {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "mp2"}),
        media("engine_large_frames.avi", {card("640x360", "25", 2, "testsrc2"), tone(2)},
              {"-c:v", "mpeg4", "-q:v", "2", "-c:a", "mp2"}),
        // Noise keeps the encoder at work: a conversion lasts long enough to be watched.
        media("settings_busy_3s.avi", {card("320x240", "25", 3, "testsrc2"), tone(3)},
              {"-vf", "noise=alls=6:allf=t", "-ac", "2", "-c:v", "mpeg4", "-q:v", "2", "-c:a",
               "pcm_s16le"}),
        // Key frames at 0, 5 and 10 s.
        media("player_late_key_frames.avi", {card("160x120", "25", 12), tone(12)},
              {"-c:v", "mpeg4", "-g", "125", "-q:v", "5", "-c:a", "mp2", "-b:a", "64k"}),
        media("player_late_key_frames.mp4", {card("160x120", "25", 12), tone(12)},
              {"-c:v", "mpeg4", "-g", "125", "-q:v", "5", "-c:a", "aac", "-b:a", "64k"}),
        media("player_late_key_frames.mkv", {card("160x120", "25", 12), tone(12)},
              {"-c:v", "mpeg4", "-g", "125", "-q:v", "5", "-c:a", "aac", "-b:a", "64k"}),
        // Timestamps that jump 30 s at 1 s.
        media("engine_jump.ts", {card("160x120", "25", 2), tone(2)},
              {"-vf", "setpts=PTS+if(gte(T\\,1)\\,30/TB\\,0)", "-af",
               "asetpts=PTS+if(gte(T\\,1)\\,30/TB\\,0)", "-fps_mode", "passthrough", "-c:v",
               "mpeg4", "-q:v", "5", "-c:a", "mp2"}),
        // A variable rate: 25 fps, longer gaps from the tenth picture on, and every seventh
        // picture late by 0.4 of a frame.
        media("variable_rate.mkv", {card("160x120", "25", 2)},
              {"-vf",
               "setpts=(N+if(gte(N\\,10)\\,N*0.7\\,0)+if(eq(mod(N\\,7)\\,3)\\,0.4\\,0))/25/TB",
               "-fps_mode", "passthrough", "-c:v", "mpeg4", "-q:v", "5"}),
        // A phone's clip: stored landscape, blue with a red top-left corner, and marked as
        // turned (the player turns it 90 degrees counterclockwise: portrait, the red corner
        // at the bottom left), half a turn, or three quarters.
        media("landscape_red_corner.mp4", {card("320x180", "25", 0.4, "color=blue")},
              {"-vf", "drawbox=x=0:y=0:w=80:h=45:color=red:t=fill", "-c:v", "libx264",
               "-pix_fmt", "yuv420p"}),
        media("marked_rotate_90.mp4", {from("landscape_red_corner.mp4")},
              {"-c", "copy", "-metadata:s:v:0", "rotate=90"}),
        media("marked_rotate_180.mp4", {from("landscape_red_corner.mp4")},
              {"-c", "copy", "-metadata:s:v:0", "rotate=180"}),
        media("marked_rotate_270.mp4", {from("landscape_red_corner.mp4")},
              {"-c", "copy", "-metadata:s:v:0", "rotate=270"}),
        // Its pixels 4:3 wide, turned: the shown picture is 180x427.
        media("wide_pixels_red_corner.mp4", {card("320x180", "25", 0.4, "color=blue")},
              {"-vf", "drawbox=x=0:y=0:w=80:h=45:color=red:t=fill,setsar=4/3", "-c:v", "libx264",
               "-pix_fmt", "yuv420p"}),
        media("marked_rotate_90_wide_pixels.mp4", {from("wide_pixels_red_corner.mp4")},
              {"-c", "copy", "-metadata:s:v:0", "rotate=90"}),
        media("engine_one_key_picture.mp4", {card("160x120", "25", 2), tone(2)},
              {"-c:v", "libx264", "-g", "250", "-c:a", "aac"}),
        media("engine_flv1_nellymoser.flv", {card("176x144", "25", 1), tone(1, 22050)},
              {"-ac", "1", "-c:v", "flv1", "-c:a", "nellymoser"}),
        media("engine_h264_aac.ts", {card("176x144", "25", 1), tone(1)},
              {"-c:v", "libx264", "-c:a", "aac"}),
        media("engine_h264_bframes.mp4", {card("320x240", "25", 4, "testsrc2"), tone(4)},
              {"-c:v", "libx264", "-preset", "veryfast", "-bf", "3", "-g", "50", "-pix_fmt",
               "yuv420p", "-c:a", "aac", "-ac", "2"}),
        // MPEG-2 pictures (which the decoder hands out a picture late) and sound, the times
        // starting at 1.4 s plus the offset.
        media("engine_segment_0.ts", {card("160x120", "25", 1), tone(1)},
              {"-c:v", "mpeg2video", "-c:a", "mp2", "-output_ts_offset", "0"}),
        media("engine_segment_100.ts", {card("160x120", "25", 1), tone(1)},
              {"-c:v", "mpeg2video", "-c:a", "mp2", "-output_ts_offset", "100"}),
        // Cut or damaged at test time: a source whose streams give no frame.
        media("engine_av.mkv", {card("320x240", "25", 1), tone(1)},
              {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "aac"}),
        media("engine_av.webm", {card("320x240", "25", 3), tone(3)},
              {"-c:v", "libvpx", "-b:v", "200k", "-c:a", "libopus"}),
        // A size limit's sweep: a second of it is about 70 KB in the old profiles.
        media("engine_640x480_5s.avi", {card("640x480", "25", 5), tone(5)},
              {"-ac", "2", "-c:v", "mpeg4", "-q:v", "3", "-c:a", "mp2"}),
        // Pictures too large for an encoder under a low memory limit.
        media("tools_4k.avi", {card("3840x2160", "30", 1, "testsrc2")},
              {"-c:v", "mpeg4", "-q:v", "20"}),
        media("engine_late_sound.mkv", {card("160x120", "25", 1.5), {"-itsoffset", "0.5"}, tone(1)},
              {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}),
        media("window_program_stream.mpg", {card("160x120", "25", 1), tone(1)},
              {"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}),
        media("window_two_audio.mkv", {card("160x120", "25", 1), tone(1), tone(1, 44100, 880)},
              {"-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a", "mp2"}),
        media("window_languages.mkv", {card("160x120", "25", 1), tone(1), tone(1, 44100, 880)},
              {"-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a", "ac3", "-ac:a:0",
               "2", "-ac:a:1", "6", "-metadata:s:v:0", "language=ger", "-metadata:s:a:0",
               "language=eng", "-metadata:s:a:1", "language=fre"}),
        media("probe_two_of_each.mkv", {card("160x120", "25", 0.2), card("320x240", "10", 0.2),
                                        tone(0.2), tone(0.2, 22050, 880)},
              {"-map", "0", "-map", "1", "-map", "2", "-map", "3", "-ac:a:0", "2", "-ac:a:1", "1",
               "-c:v", "mpeg4", "-c:a", "aac"}),
        media("engine_chaptered.mkv", {card("160x120", "25", 1), tone(1),
                                       from("engine_chapters.ffmeta")},
              {"-map", "0", "-map", "1", "-map_metadata", "2", "-map_chapters", "2",
               "-metadata:s:a:0", "language=fra", "-c:v", "mpeg4", "-c:a", "mp2"}),
        media("engine_tagged_song.mp3", {tone(1), card("64x64", "1", 1)},
              {"-map", "0", "-map", "1", "-c:a", "libmp3lame", "-ac", "2", "-c:v", "png",
               "-frames:v", "1", "-disposition:v", "attached_pic", "-id3v2_version", "3",
               "-metadata", "title=Song title", "-metadata", "artist=Some artist", "-metadata",
               "album=Some album", "-metadata", "date=2021", "-metadata", "track=7"}),

        // The test card alone.
        media("video_only.avi", {card("320x240", "25", 2)},
              {"-c:v", "mpeg4", "-q:v", "3"}),
        media("engine_video_1s.avi", {card("320x240", "25", 1)},
              {"-c:v", "mpeg4", "-q:v", "3"}),
        media("engine_pal.avi", {card("720x576", "25", 0.4)},
              {"-c:v", "mpeg4", "-q:v", "3"}),
        media("engine_ntsc.avi", {card("160x120", "30000/1001", 1)},
              {"-c:v", "mpeg4", "-q:v", "3"}),
        media("engine_odd_size.avi", {card("333x241", "25", 0.4)},
              {"-c:v", "mpeg4", "-q:v", "3"}),
        media("engine_odd_size.mkv", {card("333x241", "25", 0.4)},
              {"-c:v", "ffv1"}),
        // A raw stream that cannot seek.
        media("engine_raw.mjpeg", {card("160x120", "25", 1)},
              {"-c:v", "mjpeg", "-q:v", "3"}),
        media("engine_interlaced_tff.avi", {card("352x288", "25", 0.4)},
              {"-vf", "setfield=tff", "-flags", "+ildct+ilme", "-top", "1", "-c:v", "mpeg2video",
               "-b:v", "3M"}),
        media("engine_interlaced_bff.avi", {card("352x288", "25", 0.4)},
              {"-vf", "setfield=bff", "-flags", "+ildct+ilme", "-top", "0", "-c:v", "mpeg2video",
               "-b:v", "3M"}),
        media("engine_small_video.avi", {card("160x120", "25", 1, "testsrc2")},
              {"-c:v", "mpeg4", "-q:v", "2"}),
        media("engine_10bit.mkv", {card("160x120", "25", 0.4, "testsrc2")},
              {"-pix_fmt", "yuv420p10le", "-c:v", "ffv1"}),
        // The container knows neither duration nor bit rate.
        media("raw.h264", {card("160x120", "25", 2)},
              {"-c:v", "libx264", "-preset", "ultrafast"}),
        media("two_video_mjpeg_first.avi", {card("160x120", "25", 1), card("320x240", "25", 1)},
              {"-map", "0:v", "-map", "1:v", "-c:v:0", "mjpeg", "-c:v:1", "mpeg4"}),
        media("player_video_6s.avi", {card("160x120", "25", 6)},
              {"-c:v", "mpeg4", "-g", "12", "-q:v", "5"}),
        media("player_wide_pixels.mkv", {card("320x240", "25", 2)},
              {"-vf", "setsar=2/1", "-c:v", "mpeg4", "-q:v", "3"}),
        // 25 fps up to 0.5 s, then 5 fps.
        media("player_variable_rate_pictures.mp4", {card("160x120", "25", 2.5)},
              {"-vf", "select='lt(t,0.5)+not(mod(n,5))'", "-fps_mode", "vfr", "-c:v", "mpeg4",
               "-q:v", "5"}),
        // B-frames: the decoder holds a picture back. With AAC sound, 0.5 s of tone then
        // silence (whose packets take 4 bytes each), or 1 s of tone.
        media("player_held_back.mp4", {card("160x120", "25", 2)},
              {"-c:v", "mpeg4", "-bf", "2", "-q:v", "5"}),
        media("player_silent_tail.mp4",
              {card("160x120", "25", 3),
               lavfi("sine=frequency=440:sample_rate=44100:duration=0.5,apad=whole_dur=3")},
              {"-c:a", "aac", "-b:a", "64k", "-c:v", "mpeg4", "-bf", "2", "-q:v", "5"}),
        media("player_short_sound.mp4", {card("160x120", "25", 3), tone(1)},
              {"-c:a", "aac", "-b:a", "64k", "-c:v", "mpeg4", "-bf", "2", "-q:v", "5"}),
        // The other way round: 1 s of pictures, 3 s of sound.
        media("player_long_sound.mp4", {card("160x120", "25", 1), tone(3)},
              {"-c:a", "aac", "-b:a", "64k", "-c:v", "mpeg4", "-q:v", "5"}),
        // No sound from 1 s to 3 s (a dropout: the time stamps jump over it).
        media("player_sound_gap.mkv", {card("160x120", "25", 5), tone(5)},
              {"-af", "aselect='not(between(t,1,3))'", "-c:a", "aac", "-b:a", "64k", "-c:v",
               "mpeg4", "-q:v", "5"}),
        // Two pictures 3598 s apart, each shown for a second: a length of 59:59.
        media("psp_59_59.mp4", {card("160x120", "1", 2)},
              {"-vf", "setpts=N*3598/TB", "-fps_mode", "passthrough", "-c:v", "mpeg4"}),
        media("cover_200x150.jpg", {lavfi("testsrc=size=200x150:rate=1")},
              {"-frames:v", "1", "-q:v", "3"}),

        // The tone alone.
        media("audio_only.wav", {tone(2)},
              {"-ac", "2", "-c:a", "pcm_s16le"}),
        media("engine_audio_1s.wav", {tone(1)},
              {"-ac", "2", "-c:a", "pcm_s16le"}),
        media("window_sound.wav", {tone(1)},
              {"-ac", "2", "-c:a", "pcm_s16le"}),
        media("ten_seconds.wav", {tone(10)},
              {"-ac", "2", "-c:a", "pcm_s16le"}),
        media("player_stereo.wav", {tone(3)},
              {"-ac", "2", "-c:a", "pcm_s16le"}),
        media("player_mono.wav", {tone(3)},
              {"-ac", "1", "-c:a", "pcm_s16le"}),
        media("player_surround.wav", {tone(3)},
              {"-af", "aformat=channel_layouts=5.1", "-c:a", "pcm_s16le"}),
        // The quickest source there is to convert.
        media("sound_0_2s.wav", {tone(0.2, 22050)},
              {"-ac", "1", "-c:a", "pcm_s16le"}),
        media("engine_voice_22050.wav", {tone(1, 22050)},
              {"-ac", "1", "-c:a", "pcm_s16le"}),
        media("six_channels.wav", {tone(0.5, 48000)},
              {"-ac", "6", "-c:a", "pcm_s16le"}),
        media("four_channels.wav", {tone(0.5, 48000)},
              {"-ac", "4", "-c:a", "pcm_s16le"}),
        media("engine_surround.ac3", {tone(1, 48000)},
              {"-ac", "6", "-c:a", "ac3", "-b:a", "384k"}),
        media("engine_surround.dts", {tone(1, 48000)},
              {"-ac", "6", "-c:a", "dca", "-strict", "-2", "-b:a", "768k"}),
        media("engine_surround_loud.flac", {tone(1, 48000)},
              {"-af", "volume=4,pan=5.1|FL=c0|FR=c0|FC=c0|LFE=c0|BL=c0|BR=c0", "-c:a", "flac"}),
        // Films' surround sound: a 440 Hz tone in the centre, 660 Hz in the first rear (5.1
        // with side channels) or back (7.1) one, every other channel silent, so that a
        // channel moved to another place shows; a picture track and a titled sound track,
        // in FLAC, which keeps the layout in Matroska.
        media("surround_5_1_side.mkv", {card("160x120", "25", 1), tone(1, 48000),
                                        tone(1, 48000, 660)},
              {"-filter_complex", "[1:a][2:a]amerge,pan=5.1(side)|FC=c0|SL=0.5*c1[a]", "-map",
               "0:v", "-map", "[a]", "-c:v", "mpeg4", "-q:v", "5", "-c:a", "flac",
               "-metadata:s:a:0", "title=French 5.1"}),
        media("surround_7_1.mkv", {card("160x120", "25", 1), tone(1, 48000),
                                   tone(1, 48000, 660)},
              {"-filter_complex", "[1:a][2:a]amerge,pan=7.1|FC=c0|BL=0.5*c1[a]", "-map", "0:v",
               "-map", "[a]", "-c:v", "mpeg4", "-q:v", "5", "-c:a", "flac",
               "-metadata:s:a:0", "title=French 7.1"}),
        // A stereo track first, then a 5.1 one.
        media("stereo_then_surround.mkv", {tone(1, 48000), from("surround_5_1_side.mkv")},
              {"-map", "0:a", "-map", "1:a", "-ac:a:0", "2", "-c:a", "flac"}),
        media("engine_float_sound.wav", {tone(1)},
              {"-ac", "2", "-c:a", "pcm_f32le"}),
        media("engine_sound_16bit.wav", {tone(0.5, 48000, 997)},
              {"-af", "volume=0.9", "-ac", "2", "-c:a", "pcm_s16le"}),
        media("engine_sound_24bit.wav", {tone(0.5, 48000, 997)},
              {"-af", "volume=0.9", "-ac", "2", "-c:a", "pcm_s24le"}),
        // 440 Hz stereo, then 880 Hz mono.
        media("engine_two_audio.mkv", {tone(1), tone(1, 44100, 880)},
              {"-map", "0", "-map", "1", "-ac:a:0", "2", "-ac:a:1", "1", "-c:a", "pcm_s16le"}),
        // 1 s at 440 Hz, then 2 s at 1000 Hz.
        media("two_audio_streams.mkv", {tone(1), tone(2, 44100, 1000)},
              {"-map", "0", "-map", "1", "-c:a", "pcm_s16le"}),
        // The cover picture is stream 1, an attached picture.
        media("cover_art.mp3", {tone(1), from("cover_200x150.jpg")},
              {"-map", "0", "-map", "1", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k", "-c:v",
               "copy", "-disposition:v", "attached_pic"}),

        // Pictures that tell their time; key pictures only at 0 and 2 s, and a tone from 1.55 s.
        media("engine_clock.avi",
              {lavfi(clock_pictures(25, 3)),
               lavfi("aevalsrc=if(gte(t\\,1.55)\\,0.5*sin(2*PI*440*t)\\,0):s=44100:d=3")},
              {"-c:v", "mpeg4", "-g", "50", "-sc_threshold", "1000000000", "-q:v", "2", "-c:a",
               "pcm_s16le"}),
        // The same in an MPEG program stream, whose sound runs ahead of the pictures in the file.
        media("engine_clock.mpg", {from("engine_clock.avi")},
              {"-c:v", "mpeg2video", "-g", "50", "-sc_threshold", "1000000000", "-q:v", "2", "-c:a",
               "mp2", "-f", "vob"}),
        media("engine_clock_10fps.avi", {lavfi(clock_pictures(10, 1))},
              {"-c:v", "mpeg4", "-q:v", "2"}),
        // One GOP of 0.4 s; noise makes each picture fill a pack of its own.
        media("engine_one_gop.mpg", {lavfi(clock_pictures(25, 1) + ",noise=alls=15:allf=t+u")},
              {"-t", "0.4", "-c:v", "mpeg2video", "-q:v", "3", "-g", "50", "-sc_threshold",
               "1000000000"}),
        media("engine_one_gop_h264.ts", {lavfi(clock_pictures(25, 1)), tone(1)},
              {"-c:v", "libx264", "-bf", "2", "-c:a", "aac"}),

        // Colours where a test looks at the picture.
        media("engine_still_25s.avi", {card("64x64", "5", 25, "color=c=gray")},
              {"-c:v", "mpeg4", "-q:v", "5"}),
        media("player_bars.mkv", {card("320x240", "25", 1, "smptebars")},
              {"-c:v", "ffv1", "-pix_fmt", "yuv420p"}),
        media("psp_red.mp4", {card("160x120", "25", 2, "color=red")},
              {"-c:v", "mpeg4", "-q:v", "3"}),
        media("psp_blue.mp4", {card("160x120", "25", 2, "color=blue")},
              {"-c:v", "mpeg4", "-q:v", "3"}),
        media("blue_with_b_frames.mp4", {card("160x120", "25", 0.4, "color=blue")},
              {"-c:v", "mpeg4", "-bf", "2", "-q:v", "2"}),
        media("red_then_blue.mp4",
              {lavfi("color=red:size=160x120:rate=25:duration=1,format=yuv420p[a];"
                     "color=blue:size=160x120:rate=25:duration=1,format=yuv420p[b];"
                     "[a][b]concat=n=2:v=1")},
              {"-c:v", "mpeg4", "-g", "25", "-bf", "0", "-q:v", "2"}),
        // Cut without its key frame: its first picture is not one.
        media("red_then_blue_cut.mp4", {from("red_then_blue.mp4")},
              {"-c", "copy", "-copyinkf", "-ss", "0.4"}),
        media("red_over_blue.mp4",
              {lavfi("color=red:size=320x120:rate=25:duration=0.2[a];"
                     "color=blue:size=320x120:rate=25:duration=0.2[b];"
                     "[a][b]vstack,format=yuv420p")},
              {"-c:v", "mpeg4", "-q:v", "2"}),

        // Texts.
        text("not_media.avi",
             "This is a text file, not a video.\n"),
        text("engine_chapters.ffmeta",
             ";FFMETADATA1\ntitle=Film title\n"
             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=Opening\n"
             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Ending\n"),
        // clang-format on
    };
    return table;
}

} // namespace

const FixtureRecipe* find_fixture_recipe(const std::string& name) {
    const FixtureRecipe* found = nullptr;
    for (const FixtureRecipe& recipe : recipes()) {
        if (recipe.name != name)
            continue;
        if (found)
            throw std::logic_error("two fixture recipes named " + name);
        found = &recipe;
    }
    return found;
}

} // namespace kivo::test

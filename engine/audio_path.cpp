/*
 * Turns decoded sound into frames the encoder accepts. encode_audio_frame works out where the
 * sound belongs in time and sends it through the resampler and apply_volume, or straight on when
 * nothing has to change; queue_samples puts it in the FIFO, from which send_from_fifo cuts and
 * stamps encoder frames. The shared state is in ost.sound, where next_audio_pts is the time, in
 * encoder samples, of the first sample waiting in the FIFO. prepare_audio_stream has to succeed
 * before the first frame, and flush_audio_stream belongs after the last one.
 */
#include "audio_path.h"

#include "packet_loop.h"
#include "packet_writer.h"
#include "transcode_state.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>

namespace {

// Only a starting size: av_audio_fifo_write enlarges the FIFO when more has to fit.
constexpr int FIFO_SAMPLES = 65536;
// Starting capacity of the converted frame; encode_audio_frame enlarges it when the resampler may
// return more.
constexpr int CONVERTED_SAMPLES = 8192;
constexpr int PCM_CHUNK_SAMPLES = 4096; // encoders that take any frame length

// Wide has to hold sample times volume before the shift, hence 64 bits for 32-bit samples. Adding
// 128 rounds to nearest, halves upwards: at volume 128, 3 becomes (384 + 128) >> 8 = 2 and -3
// becomes -1. At volume 512, 30000 gives 60000 and is clipped to 32767.
template <typename T, typename Wide>
void scale_integers(T* samples, int count, int volume, Wide low, Wide high) {
    for (int i = 0; i < count; ++i) {
        const Wide value = (static_cast<Wide>(samples[i]) * volume + 128) >> 8;
        samples[i] = static_cast<T>(std::clamp(value, low, high));
    }
}

template <typename T> void scale_floats(T* samples, int count, int volume) {
    // Full scale is 1.0 here, so volume 384 gives the factor 1.5 and a sample of 0.8 ends at 1,
    // not 1.2.
    const T factor = static_cast<T>(volume) / 256;
    for (int i = 0; i < count; ++i)
        samples[i] = std::clamp(samples[i] * factor, static_cast<T>(-1), static_cast<T>(1));
}

// Keeps float sound within +-1 and makes NaN and infinity silence. A damaged source decodes
// to values such as 1e9, on which the AAC encoder never returns.
template <typename T> void limit_floats(T* samples, int count) {
    for (int i = 0; i < count; ++i)
        samples[i] = std::isfinite(samples[i])
                         ? std::clamp(samples[i], static_cast<T>(-1), static_cast<T>(1))
                         : static_cast<T>(0);
}

// Integer formats return early, as they cannot hold NaN or pass full scale. Planar stereo of 1024
// samples is two planes of 1024 values, packed stereo one plane of 2048.
void limit_float_sound(AVFrame* frame) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    if (packed != AV_SAMPLE_FMT_FLT && packed != AV_SAMPLE_FMT_DBL)
        return;
    const bool planar = av_sample_fmt_is_planar(format);
    const int channels = frame->ch_layout.nb_channels;
    const int count = frame->nb_samples * (planar ? 1 : channels);
    for (int p = 0; p < (planar ? channels : 1); ++p) {
        if (packed == AV_SAMPLE_FMT_FLT)
            limit_floats(reinterpret_cast<float*>(frame->extended_data[p]), count);
        else
            limit_floats(reinterpret_cast<double*>(frame->extended_data[p]), count);
    }
}

// A layout that gives only a channel count gets the library's default for that count, and one with
// no channels becomes stereo. The result may own memory, so the caller has to uninit it or hand it
// on.
void layout_or_default(const AVChannelLayout& layout, AVChannelLayout* result) {
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC || layout.nb_channels == 0)
        av_channel_layout_default(result, layout.nb_channels > 0 ? layout.nb_channels : 2);
    else
        av_channel_layout_copy(result, &layout);
}

// Only the input side is compared, because the output side comes from the stream's encoder.
// av_channel_layout_compare returns 0 for equal layouts, hence the negation.
bool same_input(const OutputStreamState& ost, AVSampleFormat format, const AVChannelLayout& layout,
                int rate) {
    return ost.sound.resampler && ost.sound.resampler_format == format &&
           ost.sound.resampler_rate == rate &&
           !av_channel_layout_compare(&ost.sound.resampler_layout, &layout);
}

// Made at set-up from the decoder's parameters, made again only when the decoded sound
// turns out different (an AC-3 decoder that downmixes, a stream that changes).
bool configure_resampler(OutputStreamState& ost, AVSampleFormat format,
                         const AVChannelLayout& source_layout, int rate) {
    AVChannelLayout layout{};
    layout_or_default(source_layout, &layout);
    if (same_input(ost, format, layout, rate)) {
        av_channel_layout_uninit(&layout);
        return true;
    }
    const AVCodecContext* encoder = ost.encoder();
    // swr_alloc_set_opts2 reuses the context it is given and frees it on failure, so the smart
    // pointer has to let go first; otherwise it would free the same context again.
    SwrContext* context = ost.sound.resampler.release();
    // A downmix is scaled so that it cannot pass full scale. The library does so only for
    // integer output by itself: float encoders would get it 7.7 dB louder, and clipped.
    const bool made =
        swr_alloc_set_opts2(&context, const_cast<AVChannelLayout*>(&encoder->ch_layout),
                            encoder->sample_fmt, encoder->sample_rate, &layout, format, rate, 0,
                            nullptr) >= 0 &&
        av_opt_set_double(context, "rematrix_maxval", 1.0, 0) >= 0 && swr_init(context) >= 0;
    ost.sound.resampler.reset(context);
    av_channel_layout_uninit(&ost.sound.resampler_layout);
    // A plain struct copy that hands over whatever the layout owns. The old layout was released
    // just above, and the local one must not be uninitialised after this.
    ost.sound.resampler_layout = layout;
    ost.sound.resampler_format = format;
    ost.sound.resampler_rate = rate;
    // With no resampler left, same_input fails for the next frame too, so the set-up is tried
    // again instead of a half-made context being used.
    if (!made)
        ost.sound.resampler.reset();
    return made;
}

// Between calls nb_samples serves as the frame's capacity, so a frame that is large enough is kept
// as it is. A larger request replaces the buffers and loses their contents.
bool ensure_capacity(FramePtr& frame, const AVCodecContext* encoder, int samples) {
    if (!frame)
        frame.reset(av_frame_alloc());
    if (!frame)
        return false;
    if (frame->buf[0] && frame->nb_samples >= samples)
        return true;
    // Unref also clears the format, rate and layout, which av_frame_get_buffer needs, so they are
    // all set again.
    av_frame_unref(frame.get());
    frame->format = encoder->sample_fmt;
    frame->sample_rate = encoder->sample_rate;
    frame->nb_samples = samples;
    if (av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout) < 0)
        return false;
    return av_frame_get_buffer(frame.get(), 0) >= 0;
}

// A frame_size of 0 or 1 sets no useful length, so such encoders get chunks of up to 4096 samples.
int chunk_samples(const AVCodecContext* encoder) {
    return encoder->frame_size > 1 ? encoder->frame_size : PCM_CHUNK_SAMPLES;
}

// Takes at most chunk_samples() samples, since audio_frame was allocated for that many.
void send_from_fifo(TranscodeRun& run, OutputStreamState& ost, int samples) {
    AVFrame* frame = ost.sound.audio_frame.get();
    // The full size has to be restored before av_frame_make_writable: if the encoder still holds
    // the last buffers, new ones are allocated for nb_samples, and a short count left from the
    // frame before would make them too small.
    frame->nb_samples = chunk_samples(ost.encoder());
    if (av_frame_make_writable(frame) < 0)
        return;
    frame->nb_samples =
        av_audio_fifo_read(ost.sound.fifo.get(), reinterpret_cast<void**>(frame->data), samples);
    if (frame->nb_samples <= 0)
        return;
    // Done here because converted, unchanged and silent sound all pass this point on the way to
    // the encoder.
    limit_float_sound(frame);
    // Sound stays continuous: every frame starts where the one before ended.
    frame->pts = ost.sound.next_audio_pts;
    ost.sound.next_audio_pts += frame->nb_samples;
    ost.sync_opts += frame->nb_samples;
    encode_and_write(run, ost, frame);
}

// Samples beyond the duration limit are left out, so the sound ends at the limit too.
int within_duration_limit(const TranscodeRun& run, const OutputStreamState& ost, int samples) {
    // In microseconds; zero or less means no limit.
    const int64_t limit = run.job->duration_limit;
    if (limit <= 0)
        return samples;
    const AVCodecContext* encoder = ost.encoder();
    const int64_t last_sample = av_rescale(limit, encoder->sample_rate, AV_TIME_BASE);
    // New samples would start after those still waiting. With a limit of 2 s at 44100 Hz the last
    // sample is 88200; if next_audio_pts is 87040 and 500 samples wait, 660 of a new 1024 are
    // taken. Past the limit the result is 0.
    const int64_t queued_end = ost.sound.next_audio_pts + av_audio_fifo_size(ost.sound.fifo.get());
    return static_cast<int>(std::clamp<int64_t>(last_sample - queued_end, 0, samples));
}

void queue_samples(TranscodeRun& run, OutputStreamState& ost, uint8_t* const* data, int samples) {
    samples = within_duration_limit(run, ost, samples);
    if (samples <= 0)
        return;
    if (av_audio_fifo_write(ost.sound.fifo.get(),
                            reinterpret_cast<void**>(const_cast<uint8_t**>(data)),
                            samples) < samples)
        return;
    const AVCodecContext* encoder = ost.encoder();
    if (encoder->frame_size > 1) {
        // Whole frames only; the rest waits for more sound or for the flush. With a frame size of
        // 1024, 500 waiting and 1152 new samples make 1652: one frame goes out and 628 stay.
        while (av_audio_fifo_size(ost.sound.fifo.get()) >= encoder->frame_size)
            send_from_fifo(run, ost, encoder->frame_size);
        return;
    }
    // Any length is accepted here, so nothing is kept back: 10000 samples go out as 4096, 4096 and
    // 1808.
    while (av_audio_fifo_size(ost.sound.fifo.get()) > 0)
        send_from_fifo(run, ost,
                       std::min(av_audio_fifo_size(ost.sound.fifo.get()), PCM_CHUNK_SAMPLES));
}

// Looks for a video stream in the same output file, since only there can sound be early against
// pictures.
bool has_pictures(const TranscodeRun& run, const OutputStreamState& sound) {
    for (const OutputStreamState& ost : run.output_streams)
        if (ost.file_index == sound.file_index && ost.encoder()->codec_type == AVMEDIA_TYPE_VIDEO)
            return true;
    return false;
}

// Sound that starts after the pictures keeps its delay as silence from the start: AVI and
// RealMedia time their sound by its length alone and would play it early.
void start_sound(TranscodeRun& run, OutputStreamState& ost) {
    // Stands when no silence is written: the first frame is then stamped with its own time.
    ost.sound.next_audio_pts = ost.sync_opts;
    const AVCodecContext* encoder = ost.encoder();
    // A delay beyond the jump limit is a damaged or jumped time, not silence to write.
    const int64_t longest_delay =
        av_rescale(TIMESTAMP_JUMP_LIMIT, encoder->sample_rate, AV_TIME_BASE);
    if (ost.sync_opts <= 0 || ost.sync_opts > longest_delay || !has_pictures(run, ost))
        return;
    // The silence takes up the delay itself, so the stamps begin at 0 and the real sound follows
    // at the right place.
    ost.sound.next_audio_pts = 0;
    AVFrame* silence = ost.sound.converted.get();
    // The count is copied to left because send_from_fifo moves sync_opts on during the loop. A
    // delay of 24000 samples with a capacity of 8192 is written as 8192, 8192 and 7616.
    for (int64_t left = ost.sync_opts; left > 0 && !run.signals.wait_while_paused();) {
        const int samples = static_cast<int>(std::min<int64_t>(left, silence->nb_samples));
        av_samples_set_silence(silence->extended_data, 0, samples, encoder->ch_layout.nb_channels,
                               encoder->sample_fmt);
        queue_samples(run, ost, silence->extended_data, samples);
        left -= samples;
    }
}

// Equal channel counts are enough when the source names no layout; otherwise the layouts have to
// match as well.
bool passes_unchanged(const OutputStreamState& ost, const AVFrame* samples, int volume) {
    const AVCodecContext* encoder = ost.encoder();
    return volume == 256 && samples->format == encoder->sample_fmt &&
           samples->sample_rate == encoder->sample_rate &&
           samples->ch_layout.nb_channels == encoder->ch_layout.nb_channels &&
           (samples->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            !av_channel_layout_compare(&samples->ch_layout, &encoder->ch_layout));
}

} // namespace

void apply_volume(uint8_t* const* data, int samples, int channels, AVSampleFormat format,
                  int volume) {
    if (volume == 256)
        return;
    const bool planar = av_sample_fmt_is_planar(format);
    const int planes = planar ? channels : 1;
    const int count = planar ? samples : samples * channels;
    for (int p = 0; p < planes; ++p) {
        switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_S16:
            scale_integers<int16_t, int32_t>(reinterpret_cast<int16_t*>(data[p]), count, volume,
                                             -32768, 32767);
            break;
        case AV_SAMPLE_FMT_S32:
            scale_integers<int32_t, int64_t>(reinterpret_cast<int32_t*>(data[p]), count, volume,
                                             INT32_MIN, INT32_MAX);
            break;
        case AV_SAMPLE_FMT_FLT:
            scale_floats(reinterpret_cast<float*>(data[p]), count, volume);
            break;
        case AV_SAMPLE_FMT_DBL:
            scale_floats(reinterpret_cast<double*>(data[p]), count, volume);
            break;
        case AV_SAMPLE_FMT_U8:
            for (int i = 0; i < count; ++i) {
                // Unsigned 8-bit silence is 128, so the distance from it is scaled: at volume 128,
                // 200 becomes 36 + 128 = 164.
                const int value = (((data[p][i] - 128) * volume + 128) >> 8) + 128;
                data[p][i] = static_cast<uint8_t>(std::clamp(value, 0, 255));
            }
            break;
        default:
            break;
        }
    }
}

// The encoder's frame_size, format and layout are read here, so it must be set up already. On
// failure the job's error_code is set.
bool prepare_audio_stream(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist) {
    const AVCodecContext* encoder = ost.encoder();
    const AVCodecContext* decoder = ist.decoder.get();
    ost.sound.fifo.reset(
        av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, FIFO_SAMPLES));
    if (!ost.sound.fifo ||
        !ensure_capacity(ost.sound.audio_frame, encoder, chunk_samples(encoder)) ||
        !ensure_capacity(ost.sound.converted, encoder, CONVERTED_SAMPLES)) {
        run.job->error_code = RESULT_NO_RESAMPLER;
        return false;
    }
    // A decoder may not know its format before its first frame. 16-bit stands in until
    // encode_audio_frame sees the real one and makes the resampler again.
    const auto format =
        decoder->sample_fmt != AV_SAMPLE_FMT_NONE ? decoder->sample_fmt : AV_SAMPLE_FMT_S16;
    if (!configure_resampler(ost, format, decoder->ch_layout, decoder->sample_rate)) {
        run.job->error_code = RESULT_NO_RESAMPLER;
        return false;
    }
    return true;
}

void encode_audio_frame(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist,
                        const AVFrame* samples) {
    const AVCodecContext* encoder = ost.encoder();
    const int waiting = av_audio_fifo_size(ost.sound.fifo.get());
    // The time of the first waiting sample, not of this frame: at 10 s and 48000 Hz with 500
    // samples waiting, 480000 - 500 = 479500. This makes it comparable with next_audio_pts.
    ost.sync_opts = std::llround(sync_time(run, ist) * encoder->sample_rate) - waiting;
    // The first sound after the start or a time jump sets where the sound goes on; it only
    // moves forward, so that the written times keep increasing.
    if (ost.sound.next_audio_pts == UNKNOWN_TIME)
        start_sound(run, ost);
    else if (ist.is_start)
        ost.sound.next_audio_pts = std::max(ost.sound.next_audio_pts, ost.sync_opts);
    const int volume = run.job->audio_volume;
    if (passes_unchanged(ost, samples, volume)) {
        queue_samples(run, ost, samples->extended_data, samples->nb_samples);
        return;
    }
    const auto format = static_cast<AVSampleFormat>(samples->format);
    if (!configure_resampler(ost, format, samples->ch_layout, samples->sample_rate))
        return;
    // An upper bound that includes samples the resampler still holds from earlier calls.
    const int room = swr_get_out_samples(ost.sound.resampler.get(), samples->nb_samples);
    if (room < 0 || !ensure_capacity(ost.sound.converted, encoder, room))
        return;
    AVFrame* converted = ost.sound.converted.get();
    // The count is kept apart and never stored in converted->nb_samples, which has to remain the
    // capacity.
    const int count =
        swr_convert(ost.sound.resampler.get(), converted->data, converted->nb_samples,
                    const_cast<const uint8_t**>(samples->extended_data), samples->nb_samples);
    if (count <= 0)
        return;
    apply_volume(converted->extended_data, count, encoder->ch_layout.nb_channels,
                 encoder->sample_fmt, volume);
    queue_samples(run, ost, converted->extended_data, count);
}

AVFrame* sound_after(InputStreamState& ist, AVFrame* samples, int64_t skip_us) {
    if (samples->sample_rate <= 0)
        return nullptr;
    // At 48000 Hz, 1001 us is 48.048 samples, so 49 are skipped and nothing from before the wanted
    // time remains.
    const int64_t skip = av_rescale_rnd(skip_us, samples->sample_rate, AV_TIME_BASE, AV_ROUND_UP);
    if (skip >= samples->nb_samples)
        return nullptr;
    AVFrame* view = hold_reference(ist.from_start, samples);
    if (!view)
        return nullptr;
    // The same buffers, seen from a later first sample.
    const auto format = static_cast<AVSampleFormat>(samples->format);
    const int channels = samples->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    const int planes = planar ? channels : 1;
    // Bytes per plane: 49 samples of packed 16-bit stereo are 49 * 2 * 2 = 196.
    const int64_t step = skip * av_get_bytes_per_sample(format) * (planar ? 1 : channels);
    for (int p = 0; p < planes; ++p) {
        view->extended_data[p] += step;
        // With many planar channels, extended_data is a separate array and data repeats its first
        // pointers, so both have to move. Otherwise they are the same array, and a second step
        // would skip twice.
        if (view->extended_data != view->data && p < AV_NUM_DATA_POINTERS)
            view->data[p] += step;
    }
    view->nb_samples -= static_cast<int>(skip);
    // Uses the samples really skipped, not skip_us: 49 samples at 48000 Hz move the time on by
    // 1021 us. The time stays as it was whenever null is returned.
    ist.pts += av_rescale(skip, AV_TIME_BASE, samples->sample_rate);
    return view;
}

void flush_audio_stream(TranscodeRun& run, OutputStreamState& ost) {
    const AVCodecContext* encoder = ost.encoder();
    // Without any sound next_audio_pts is still unknown, and queue_samples could not place
    // samples. The resampler is emptied before the FIFO because its tail belongs behind what waits
    // there.
    if (ost.sound.resampler && ost.sound.next_audio_pts != UNKNOWN_TIME) {
        AVFrame* converted = ost.sound.converted.get();
        int count = 0;
        // Null input makes the resampler give out its delayed samples, until it returns 0.
        while ((count = swr_convert(ost.sound.resampler.get(), converted->data,
                                    converted->nb_samples, nullptr, 0)) > 0) {
            apply_volume(converted->extended_data, count, encoder->ch_layout.nb_channels,
                         encoder->sample_fmt, run.job->audio_volume);
            queue_samples(run, ost, converted->extended_data, count);
        }
    }
    // The encoder pads a last short frame itself, so the end of the sound is kept.
    const int left = av_audio_fifo_size(ost.sound.fifo.get());
    if (left > 0)
        send_from_fifo(run, ost, left);
}

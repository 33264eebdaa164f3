#include "player_audio.h"

#include "stream_decoder.h"
#include "waveform.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

namespace {

constexpr int DEVICE_BUFFER_FRAMES = 4096;
constexpr int FULL_VOLUME = 100;

std::atomic<int> volume_percent{FULL_VOLUME};

// Scales the 16-bit samples handed to the device; the waveform has been taken before, so it
// still shows the sound as it is.
void apply_volume(Uint8* output, int length) {
    const int percent = volume_percent.load(std::memory_order_relaxed);
    if (percent >= FULL_VOLUME)
        return;
    auto* samples = reinterpret_cast<int16_t*>(output);
    for (int i = 0; i < length / 2; ++i)
        samples[i] = static_cast<int16_t>(samples[i] * percent / FULL_VOLUME);
}
constexpr int SILENCE_CHUNK_BYTES = 1024;
constexpr int MAX_DEVICE_CHANNELS = 2;
// A gap in the sound's time stamps (packets lost to damage, a dropout in a recording) is
// played as silence, so that the clock and the pictures keep their pace instead of leaping
// over it. A jump of 10 s or more is the time stamps' own (joined recordings) and is played
// on at once, as the pictures do.
constexpr double SOUND_GAP = 0.05;
constexpr double SOUND_JUMP = 10.0;

int byte_rate(const PlayerState& state) {
    return state.audio_rate * 2 * state.audio_channels;
}

// Converts the decoded frame to 16-bit interleaved samples at the device's layout and rate.
int convert_frame(PlayerState& state, const AVFrame& frame) {
    AVChannelLayout out_layout;
    av_channel_layout_default(&out_layout, state.audio_channels);
    if (!state.resampler) {
        SwrContext* resampler = nullptr;
        if (swr_alloc_set_opts2(&resampler, &out_layout, AV_SAMPLE_FMT_S16, state.audio_rate,
                                const_cast<AVChannelLayout*>(&frame.ch_layout),
                                static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0,
                                nullptr) < 0 ||
            swr_init(resampler) < 0) {
            swr_free(&resampler);
            return -1;
        }
        state.resampler.reset(resampler);
    }
    uint8_t* out[] = {state.sample_buffer.data()};
    const int capacity = SAMPLE_BUFFER_BYTES / (2 * state.audio_channels);
    const int samples =
        swr_convert(state.resampler.get(), out, capacity,
                    const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    return samples < 0 ? -1 : samples * 2 * state.audio_channels;
}

// The silence of a gap in the sound's time stamps before a frame that starts at `start`,
// put into the sample buffer (at most a buffer of it); its size in bytes, 0 for no gap.
int gap_silence(PlayerState& state, double start) {
    const double gap = start - state.audio_pts;
    if (gap < SOUND_GAP || gap >= SOUND_JUMP)
        return 0;
    const int frame_bytes = 2 * state.audio_channels;
    const int64_t wanted = static_cast<int64_t>(gap * state.audio_rate) * frame_bytes;
    const int bytes = static_cast<int>(
        std::min<int64_t>(wanted, SAMPLE_BUFFER_BYTES / frame_bytes * frame_bytes));
    std::memset(state.sample_buffer.data(), 0, bytes);
    return bytes;
}

// Decodes the next chunk into the sample buffer; its size in bytes, or -1 when there is
// nothing to play now (paused, closing, the sound has ended, or a failure).
int decode_chunk(PlayerState& state) {
    AVFrame* frame = state.audio_frame.get();
    for (;;) {
        if (state.audio_frame_held && state.is_paused)
            return -1;
        int bytes = -1;
        int received;
        bool gap = false;
        {
            std::lock_guard guard(state.audio_decoder_lock);
            // A frame held behind a gap belongs to the place a seek has left.
            if (state.audio_time_restarts && state.audio_frame_held) {
                av_frame_unref(frame);
                state.audio_frame_held = false;
            }
            received = state.audio_frame_held
                           ? 0
                           : avcodec_receive_frame(state.audio_decoder.get(), frame);
            state.audio_drained = received == AVERROR_EOF;
            if (received == 0) {
                const int64_t pts = frame->best_effort_timestamp;
                if (!state.audio_time_restarts && pts != AV_NOPTS_VALUE)
                    bytes = gap_silence(state, pts * av_q2d(state.audio_source->time_base));
                gap = bytes > 0;
                state.audio_frame_held = gap;
            }
            if (received == 0 && !gap) {
                state.audio_time_restarts = false;
                // The decoder may change its output format; the resampler follows.
                const ResamplerInput input = {
                    frame->format, frame->sample_rate, frame->ch_layout.nb_channels,
                    frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame->ch_layout.u.mask
                                                                      : 0};
                if (!(input == state.resampler_input)) {
                    state.resampler.reset();
                    state.resampler_input = input;
                }
                bytes = convert_frame(state, *frame);
            }
        }
        if (gap) {
            state.audio_pts += static_cast<double>(bytes) / byte_rate(state);
            return bytes;
        }
        if (received == 0) {
            const int64_t pts = frame->best_effort_timestamp;
            av_frame_unref(frame);
            if (bytes <= 0)
                continue;
            const double chunk_seconds = static_cast<double>(bytes) / byte_rate(state);
            if (pts != AV_NOPTS_VALUE)
                state.audio_pts = pts * av_q2d(state.audio_source->time_base) + chunk_seconds;
            else
                state.audio_pts += chunk_seconds;
            return bytes;
        }
        if (received == AVERROR_EOF || state.is_paused || state.audio_fifo.stop_requested())
            return -1;
        const int got = state.audio_fifo.get(state.audio_packet.get(), true);
        if (got < 0)
            return -1;
        wake_input(state);
        if (got == PacketFifo::END_OF_STREAM) {
            send_to_decoder(state.audio_decoder_lock, state.audio_decoder, nullptr);
            continue;
        }
        send_to_decoder(state.audio_decoder_lock, state.audio_decoder, state.audio_packet.get());
        av_packet_unref(state.audio_packet.get());
    }
}

void audio_fill(void* userdata, Uint8* output, int length) {
    PlayerState& state = *static_cast<PlayerState*>(userdata);
    Uint8* const device_buffer = output;
    const int device_buffer_length = length;
    const double rate = byte_rate(state);
    bool have_sound = false;
    int silence_before = 0; // bytes of silence ahead of the first sound sample
    double sound_start = 0.0;
    double sound_end = 0.0;
    while (length > 0) {
        if (state.sample_read >= state.sample_fill) {
            const int bytes = decode_chunk(state);
            if (bytes < 0) {
                std::memset(state.sample_buffer.data(), 0, SILENCE_CHUNK_BYTES);
                state.sample_fill = SILENCE_CHUNK_BYTES;
                state.sample_buffer_silent = true;
            } else {
                if (state.show_waveform)
                    capture_waveform(state, state.sample_buffer.data(), bytes);
                state.sample_fill = bytes;
                state.sample_buffer_silent = false;
            }
            state.sample_read = 0;
        }
        const int count = std::min(length, state.sample_fill - state.sample_read);
        std::memcpy(output, state.sample_buffer.data() + state.sample_read, count);
        if (!state.sample_buffer_silent) {
            const double chunk_start = state.audio_pts - state.sample_fill / rate;
            if (!have_sound)
                sound_start = chunk_start + state.sample_read / rate;
            sound_end = chunk_start + (state.sample_read + count) / rate;
            have_sound = true;
        } else if (!have_sound) {
            silence_before += count;
        }
        state.sample_read += count;
        output += count;
        length -= count;
    }
    apply_volume(device_buffer, device_buffer_length);
    std::lock_guard guard(state.audio_clock_lock);
    AudioClock& clock = state.audio_clock;
    clock.newest = (clock.newest + 1) % AudioClock::KEPT_BUFFERS;
    clock.buffer_count = std::min(clock.buffer_count + 1, AudioClock::KEPT_BUFFERS);
    ++clock.handed;
    AudioBuffer& buffer = clock.buffers[clock.newest];
    buffer.wall_us = wall_clock_us();
    // Silence while paused comes once the decoder holds no more sound; after the end, for good.
    buffer.last_silence = !have_sound && (state.is_paused || state.audio_drained);
    if (have_sound) {
        buffer.sound_start_pts = sound_start;
        buffer.silence_before = silence_before / rate;
        buffer.sound_seconds = sound_end - sound_start;
        clock.last_sound_end_pts = sound_end;
    } else {
        buffer.sound_start_pts = clock.last_sound_end_pts;
        buffer.silence_before = 0.0;
        buffer.sound_seconds = 0.0;
    }
    clock.decoded_end_pts = state.audio_pts;
    clock.sound_ended = state.audio_drained;
}

// The time of the sample heard at `now_us`: in the newest buffer handed over at least a
// device buffer's time before.
double heard_time(const AudioClock& clock, int64_t now_us, double latency) {
    if (clock.buffer_count == 0)
        return clock.last_sound_end_pts;
    const int64_t heard_us = now_us - static_cast<int64_t>(latency * 1e6);
    const AudioBuffer* buffer = nullptr;
    for (int i = 0; i < clock.buffer_count && !buffer; ++i) {
        const AudioBuffer& candidate =
            clock.buffers[(clock.newest - i + AudioClock::KEPT_BUFFERS) % AudioClock::KEPT_BUFFERS];
        if (candidate.wall_us <= heard_us || i == clock.buffer_count - 1)
            buffer = &candidate;
    }
    const double into = (heard_us - buffer->wall_us) / 1e6 - buffer->silence_before;
    return buffer->sound_start_pts + std::clamp(into, 0.0, buffer->sound_seconds);
}

double device_latency(const PlayerState& state) {
    const int rate = byte_rate(state);
    return rate > 0 ? static_cast<double>(state.device_buffer_bytes) / rate : 0.0;
}

} // namespace

void set_sound_volume(int percent) {
    volume_percent = std::clamp(percent, 0, FULL_VOLUME);
}

int sound_volume() {
    return volume_percent;
}

bool open_audio_side(PlayerState& state, int stream_index) {
    AVStream* stream = state.container->streams[stream_index];
    const AVCodecParameters& parameters = *stream->codecpar;
    if (parameters.sample_rate <= 0 || parameters.ch_layout.nb_channels <= 0)
        return false;
    // The window owns the process's signals; SDL must not turn them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    state.audio_channels = std::min(parameters.ch_layout.nb_channels, MAX_DEVICE_CHANNELS);
    state.audio_rate = parameters.sample_rate;
    SDL_AudioSpec wanted{};
    wanted.freq = state.audio_rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(state.audio_channels);
    wanted.silence = 0;
    wanted.samples = DEVICE_BUFFER_FRAMES;
    wanted.callback = audio_fill;
    wanted.userdata = &state;
    SDL_AudioSpec obtained{};
    state.audio_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (state.audio_device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    state.device_buffer_bytes = static_cast<int>(obtained.size);
    state.audio_decoder = open_stream_decoder(*stream);
    state.audio_frame.reset(av_frame_alloc());
    state.audio_packet.reset(av_packet_alloc());
    if (!state.audio_decoder || !state.audio_frame || !state.audio_packet) {
        SDL_CloseAudioDevice(state.audio_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        state.audio_device = 0;
        state.audio_decoder.reset();
        return false;
    }
    state.audio_index = stream_index;
    state.audio_source = stream;
    state.sample_fill = state.sample_read = 0;
    state.audio_open = true;
    SDL_PauseAudioDevice(state.audio_device, 0);
    return true;
}

void close_audio_side(PlayerState& state) {
    if (!state.audio_open)
        return;
    state.audio_fifo.abort();
    SDL_CloseAudioDevice(state.audio_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    state.audio_device = 0;
    state.audio_fifo.flush();
    state.audio_open = false;
    state.audio_decoder.reset();
    state.resampler.reset();
    state.resampler_input = {};
    state.audio_source = nullptr;
    state.audio_index = -1;
}

double audio_clock_seconds(PlayerState& state) {
    std::lock_guard guard(state.audio_clock_lock);
    return heard_time(state.audio_clock, wall_clock_us(), device_latency(state));
}

bool audio_has_ended(PlayerState& state) {
    std::lock_guard guard(state.audio_clock_lock);
    const AudioClock& clock = state.audio_clock;
    return clock.sound_ended &&
           heard_time(clock, wall_clock_us(), device_latency(state)) >= clock.last_sound_end_pts;
}

bool audio_heard_out(PlayerState& state) {
    std::lock_guard guard(state.audio_clock_lock);
    const AudioClock& clock = state.audio_clock;
    return clock.buffer_count > 0 && clock.buffers[clock.newest].last_silence &&
           heard_time(clock, wall_clock_us(), device_latency(state)) >= clock.last_sound_end_pts;
}

int audio_buffers_handed(PlayerState& state) {
    std::lock_guard guard(state.audio_clock_lock);
    return state.audio_clock.handed;
}

double audio_decoded_end_seconds(PlayerState& state) {
    std::lock_guard guard(state.audio_clock_lock);
    return state.audio_clock.decoded_end_pts;
}

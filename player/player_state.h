#pragma once

// The state of one playback: shared by the input thread, the picture thread, the audio
// device's callback, the event thread and the user-interface thread.

#include "ffmpeg_ptr.h"
#include "packet_fifo.h"
#include "picture_timing.h"
#include "player_events.h"

#include <SDL2/SDL.h>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

constexpr int SAMPLE_BUFFER_BYTES = 196608;
constexpr int WAVEFORM_RING_SAMPLES = 131072;
constexpr size_t FILE_NAME_LIMIT = 1023;

// The one picture handed from the picture thread to the event thread.
struct PictureSlot {
    FramePtr overlay; // planar YUV 4:2:0 at the decoder's size; made on the event thread
    int width = 0;
    int height = 0;
    bool allocated = false;
    double pts = 0.0;
    AVRational sample_aspect = {0, 1};
};

// One buffer handed to the audio device.
struct AudioBuffer {
    int64_t wall_us = 0;          // when the callback handed it over
    double sound_start_pts = 0.0; // time of its first sound sample; the last sound's end when none
    double silence_before = 0.0;  // seconds of silence ahead of that sample
    double sound_seconds = 0.0;
    bool last_silence = false; // no sound, and none follows until a resume or a seek
};

// Where the audio device stands, written by its callback and read as the audio clock. The
// buffer heard now is the one handed over a device buffer's time ago.
struct AudioClock {
    static constexpr int KEPT_BUFFERS = 4;
    std::array<AudioBuffer, KEPT_BUFFERS> buffers = {}; // a ring, newest at `newest`
    int buffer_count = 0;
    int newest = 0;
    double last_sound_end_pts = 0.0;
    double decoded_end_pts = 0.0; // time at the end of everything decoded so far
    bool sound_ended = false;     // the decoder has given out the last sound of the stream
    int handed = 0;               // buffers handed to the device so far
};

// The decoded format the resampler was made for.
struct ResamplerInput {
    int format = -1;
    int sample_rate = 0;
    int channels = 0;
    uint64_t layout_mask = 0;
    bool operator==(const ResamplerInput&) const = default;
};

struct PlayerState {
    std::thread input_thread;
    std::thread picture_thread;
    std::atomic<int> stop_requested{0};
    std::atomic<int> is_paused{0};
    PlayerEventQueue events;

    // The input thread sleeps on input_cond until a seek is asked for, a queue has room or
    // the player closes. A later seek request replaces a pending one.
    std::mutex input_lock;
    std::condition_variable input_cond;
    std::atomic<int> seek_pending{0};
    int64_t seek_target_us = 0; // under input_lock
    uint64_t seek_serial = 0;   // under input_lock, one more for every request

    // Owned by the input thread; the UI thread reads only the copied times below.
    InputContextPtr container;
    std::atomic<int64_t> start_time_us{AV_NOPTS_VALUE};
    std::atomic<int64_t> duration_us{AV_NOPTS_VALUE};

    std::atomic<int> audio_index{-1};
    std::atomic<int> video_index{-1};
    AVStream* audio_source = nullptr;
    AVStream* video_source = nullptr;
    std::atomic<bool> audio_open{false};
    std::atomic<bool> video_open{false};
    PacketFifo audio_fifo;
    PacketFifo video_fifo;
    std::mutex video_decoder_lock;
    std::mutex audio_decoder_lock;

    // Audio side (the device callback is the only user while the side is open).
    CodecContextPtr audio_decoder;
    SwrContextPtr resampler;
    ResamplerInput resampler_input;
    FramePtr audio_frame;
    PacketPtr audio_packet;
    SDL_AudioDeviceID audio_device = 0;
    int device_buffer_bytes = 0;
    int audio_channels = 0;
    int audio_rate = 0;
    std::array<uint8_t, SAMPLE_BUFFER_BYTES> sample_buffer = {};
    int sample_fill = 0;
    int sample_read = 0;
    bool sample_buffer_silent = true;
    std::atomic<bool> audio_drained{false}; // the decoder has given out all it had; silence follows
    double audio_pts = 0.0;                 // time at the end of the last decoded chunk
    bool audio_frame_held = false;          // a decoded frame waits behind the silence of a gap
    // Under audio_decoder_lock: at the start and after a seek the next sound's time is taken
    // as it comes, with no gap before it.
    bool audio_time_restarts = true;
    std::mutex audio_clock_lock;
    AudioClock audio_clock;

    // Waveform of files without video.
    std::atomic<bool> show_waveform{false};
    std::mutex waveform_lock;
    std::array<int16_t, WAVEFORM_RING_SAMPLES> waveform_ring = {};
    int waveform_write = 0;
    int waveform_start = 0;

    // Picture side.
    CodecContextPtr video_decoder;
    double frame_duration = 0.04;
    PictureSlot slot;
    int slot_count = 0;
    bool refresh_waiting = false; // under slot_lock: the next stored picture pushes a refresh
    std::mutex slot_lock;
    std::condition_variable slot_cond;
    // The picture thread sleeps on pause_cond while paused.
    std::mutex pause_lock;
    std::condition_variable pause_cond;
    std::atomic<bool> pictures_held{false}; // it sleeps there now
    bool slot_scheduled = false; // event thread: the slot's picture has its time in the schedule
    double predicted_pts = 0.0;
    // The video clock and the refresh schedule, moved together when a pause ends.
    std::mutex video_clock_lock;
    PictureTiming timing;
    double shown_pts = 0.0;
    int64_t shown_pts_wall_us = 0;
    double shown_frame_delay = 0.04;
    double shown_ahead = 0.0; // how far the picture on screen was ahead of the audio when shown
    int pictures_shown = 0;
    int64_t paused_wall_us = 0;

    std::string file_name;
    int width = 0;
    int height = 0;
    int audio_choice = 0;
    int video_choice = 0;

    // Set once the input thread has opened everything or given up.
    std::mutex started_lock;
    std::condition_variable started_cond;
    bool started = false;
    bool open_failed = false;
};

int64_t wall_clock_us();
double wall_clock_seconds();
// Wakes the input thread to look at its queues, seek requests and the stop flag again.
void wake_input(PlayerState& state);

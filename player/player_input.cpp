#include "player_input.h"

#include "file_url.h"
#include "player_audio.h"
#include "player_host_link.h"
#include "player_video.h"

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

// Reading stops this far ahead: enough to ride out a slow read, little to throw away at a
// seek. Either queue full is enough, so that a file whose streams are far apart in it
// cannot fill memory with the other.
constexpr int AUDIO_READ_AHEAD_BYTES = 81920;
constexpr int VIDEO_READ_AHEAD_BYTES = 1310720;

int interrupt_test(void* opaque) {
    return static_cast<PlayerState*>(opaque)->stop_requested;
}

// The first stream of the kind, replaced by the user's 1-based choice when that names a
// stream of the same kind.
int choose_stream(const AVFormatContext& container, AVMediaType kind, int choice) {
    int chosen = -1;
    for (unsigned i = 0; i < container.nb_streams && chosen < 0; ++i)
        if (container.streams[i]->codecpar->codec_type == kind)
            chosen = static_cast<int>(i);
    if (choice > 0 && static_cast<unsigned>(choice - 1) < container.nb_streams &&
        container.streams[choice - 1]->codecpar->codec_type == kind)
        chosen = choice - 1;
    return chosen;
}

bool open_input(PlayerState& state) {
    AVFormatContext* container = avformat_alloc_context();
    if (!container)
        return false;
    container->interrupt_callback = {interrupt_test, &state};
    // The source may have gone since the job was made (a stick pulled, a file moved): say so
    // rather than let Play do nothing.
    char text[FILE_NAME_LIMIT + 64];
    if (avformat_open_input(&container, file_url(state.file_name).c_str(), nullptr, nullptr) < 0) {
        std::snprintf(text, sizeof text, "%s: could not open the file\n", state.file_name.c_str());
        show_player_error(text);
        return false;
    }
    state.container.reset(container);
    if (avformat_find_stream_info(container, nullptr) < 0) {
        std::snprintf(text, sizeof text, "%s: could not find codec parameters\n",
                      state.file_name.c_str());
        show_player_error(text);
        return false;
    }
    av_read_play(container);
    state.start_time_us = container->start_time;
    state.duration_us = container->duration;

    const int audio = choose_stream(*container, AVMEDIA_TYPE_AUDIO, state.audio_choice);
    const int video = choose_stream(*container, AVMEDIA_TYPE_VIDEO, state.video_choice);
    if (audio >= 0)
        open_audio_side(state, audio);
    if (video >= 0)
        open_video_side(state, video);
    if (video < 0)
        state.show_waveform = true;
    if (!state.audio_open && !state.video_open) {
        std::snprintf(text, sizeof text, "%s: could not open codecs\n", state.file_name.c_str());
        show_player_error(text);
        return false;
    }
    return true;
}

bool queues_full(const PlayerState& state) {
    return state.audio_fifo.byte_count() > AUDIO_READ_AHEAD_BYTES ||
           state.video_fifo.byte_count() > VIDEO_READ_AHEAD_BYTES;
}

// A seek on goes to the first key frame at or after the target, a seek back to the last one
// at or before it: the one after the target may lie ahead of where the playback was, and
// moving back would move on. A target after the last key frame makes some demultiplexers
// (MP4, Matroska, AVI) fail the seek on, after reading on to the end of the file: the key
// frame before the target is the nearest place to play from; failing that, back to where
// the playback was.
bool seek_somewhere_valid(PlayerState& state, int64_t target, int64_t playing_at) {
    AVFormatContext* container = state.container.get();
    const int first_flags = target < playing_at ? AVSEEK_FLAG_BACKWARD : 0;
    return av_seek_frame(container, -1, target, first_flags) >= 0 ||
           av_seek_frame(container, -1, target, first_flags ^ AVSEEK_FLAG_BACKWARD) >= 0 ||
           av_seek_frame(container, -1, playing_at, AVSEEK_FLAG_BACKWARD) >= 0;
}

void seek_container(PlayerState& state, int64_t target, bool& at_end) {
    const int64_t playing_at = static_cast<int64_t>(master_clock_seconds(state) * AV_TIME_BASE);
    std::lock_guard video_guard(state.video_decoder_lock);
    std::lock_guard audio_guard(state.audio_decoder_lock);
    if (!seek_somewhere_valid(state, target, playing_at))
        return;
    at_end = false;
    if (state.audio_open) {
        state.audio_fifo.flush();
        avcodec_flush_buffers(state.audio_decoder.get());
        state.audio_drained = false;
        state.audio_time_restarts = true;
        std::lock_guard guard(state.audio_clock_lock);
        state.audio_clock.sound_ended = false;
    }
    if (state.video_open) {
        state.video_fifo.flush();
        avcodec_flush_buffers(state.video_decoder.get());
    }
}

// At the end of the input: what is left is played out, and the decoders give out what
// they hold.
void queue_end_of_streams(PlayerState& state) {
    state.audio_fifo.trim_empty_tail();
    state.video_fifo.trim_empty_tail();
    if (state.audio_open)
        state.audio_fifo.put_end();
    if (state.video_open)
        state.video_fifo.put_end();
}

// Reads until the player closes; returns early only on an I/O error. Between reads the
// thread sleeps until there is something to do: room in the queues, a seek, the close.
void read_packets(PlayerState& state) {
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return;
    bool at_end = false;
    bool read_failed = false;
    for (;;) {
        std::optional<int64_t> seek_target;
        uint64_t seek_serial = 0;
        {
            std::unique_lock guard(state.input_lock);
            const auto asked = [&] { return state.stop_requested || state.seek_pending; };
            // A read that brought nothing is tried again after a while.
            if (read_failed)
                state.input_cond.wait_for(guard, std::chrono::milliseconds(100), asked);
            read_failed = false;
            state.input_cond.wait(guard,
                                  [&] { return asked() || (!at_end && !queues_full(state)); });
            if (state.stop_requested)
                return;
            if (state.seek_pending) {
                seek_target = state.seek_target_us;
                seek_serial = state.seek_serial;
            }
        }
        if (seek_target) {
            seek_container(state, *seek_target, at_end);
            std::lock_guard guard(state.input_lock);
            if (state.seek_serial == seek_serial)
                state.seek_pending = 0;
            continue;
        }
        const int result = av_read_frame(state.container.get(), packet.get());
        if (result < 0) {
            const AVIOContext* io = state.container->pb;
            if (result == AVERROR_EOF) {
                at_end = true;
                queue_end_of_streams(state);
            } else if (io && io->error < 0) {
                return;
            } else {
                read_failed = true;
            }
            continue;
        }
        if (packet->stream_index == state.audio_index && state.audio_open)
            state.audio_fifo.put(packet.get());
        else if (packet->stream_index == state.video_index && state.video_open)
            state.video_fifo.put(packet.get());
        av_packet_unref(packet.get());
    }
}

void announce_started(PlayerState& state, bool failed) {
    {
        std::lock_guard guard(state.started_lock);
        state.started = true;
        state.open_failed = failed;
    }
    state.started_cond.notify_all();
}

} // namespace

void input_thread_main(PlayerState* state_pointer) {
    PlayerState& state = *state_pointer;
    const bool opened = open_input(state);
    if (opened) {
        announce_started(state, false);
        read_packets(state);
        // After an I/O error the player stays, showing what it has, until it is closed.
        std::unique_lock guard(state.input_lock);
        state.input_cond.wait(guard, [&] { return state.stop_requested.load() != 0; });
    }
    close_audio_side(state);
    close_video_side(state);
    state.container.reset();
    // SDL keeps per-thread data (its error text) that only its own threads release.
    SDL_TLSCleanup();
    if (!opened)
        announce_started(state, true);
}

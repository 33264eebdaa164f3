/*
 * Decodes video packets on the picture thread and shows the results on the event thread, one
 * picture at a time. store_picture fills the slot and waits while it is full; refresh_player times
 * the picture, draws it and empties the slot, which lets the next one in. Apart from allocating
 * the overlay, slot_count decides who may use the slot: the picture thread at 0, the event thread
 * at 1. The clocks that time the pictures are read from both sides, sound and video, and follow
 * the sound while it lasts.
 */
#include "player_video.h"

#include "picture_geometry.h"
#include "picture_timing.h"
#include "player_audio.h"
#include "stream_decoder.h"
#include "waveform.h"

#include <algorithm>

namespace {

// Pictures are shown at least 10 ms apart: video catching up with the sound (its delay cut
// to 0) still leaves the event thread time for the panel and the controls.
constexpr double MINIMUM_WAIT = 0.010;
// A picture due within a millisecond is on time: the refresh timer counts whole ones.
constexpr double ON_TIME = 0.001;
// 25 drawings a second move the waveform smoothly.
constexpr int WAVEFORM_MS = 40;
constexpr int STILL_WAVEFORM_MS = 500;
// A picture may stay on screen this much longer than its own duration before the video
// clock stops advancing (the end of the file, a stall).
constexpr double CLOCK_OVERRUN = 0.1;

// Converts the decoded picture into the slot's overlay; false when the player closes.
bool store_picture(PlayerState& state, const AVFrame& frame, double pts, SwsContextPtr& converter) {
    PictureSlot& slot = state.slot;
    std::unique_lock guard(state.slot_lock);
    // Decoding halts here until refresh_player has shown the previous picture or the player
    // closes.
    state.slot_cond.wait(
        guard, [&] { return state.slot_count == 0 || state.video_fifo.stop_requested(); });
    if (state.video_fifo.stop_requested())
        return false;
    // True for the first picture, after a change of resolution, and again after a failed
    // allocation, which is thus retried with each new picture.
    if (!slot.overlay || slot.width != frame.width || slot.height != frame.height) {
        slot.allocated = false;
        slot.width = frame.width;
        slot.height = frame.height;
        state.events.push(PlayerEvent::allocate_overlay);
        state.slot_cond.wait(guard,
                             [&] { return slot.allocated || state.video_fifo.stop_requested(); });
        if (state.video_fifo.stop_requested())
            return false;
    }
    // The picture is dropped but decoding goes on: false is kept for closing.
    if (!slot.overlay)
        return true;
    // The conversion is slow, so it runs without the lock. slot_count is still 0, which makes
    // refresh_player leave the slot alone meanwhile.
    guard.unlock();
    // sws_getCachedContext hands back the same context when the formats and sizes are unchanged,
    // else frees it and makes another. Ownership is therefore released to it and its result taken
    // back.
    converter.reset(sws_getCachedContext(
        converter.release(), frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
        slot.width, slot.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!converter)
        return true;
    sws_scale(converter.get(), frame.data, frame.linesize, 0, frame.height, slot.overlay->data,
              slot.overlay->linesize);
    slot.pts = pts;
    slot.sample_aspect = av_guess_sample_aspect_ratio(state.container.get(), state.video_source,
                                                      const_cast<AVFrame*>(&frame));
    guard.lock();
    // Comes after the pixels, pts and aspect are written: from here on the event thread may read
    // them.
    state.slot_count = 1;
    // refresh_player found the slot empty and returned without arming the timer, so this picture
    // has to wake it.
    if (state.refresh_waiting) {
        state.refresh_waiting = false;
        state.events.push(PlayerEvent::refresh);
    }
    return true;
}

void wait_while_paused(PlayerState& state) {
    std::unique_lock guard(state.pause_lock);
    // pictures_held is set inside the predicate, so it turns true only when the thread is about to
    // sleep, not as soon as a pause is asked for. pictures_still relies on that.
    state.pause_cond.wait(guard, [&] {
        const bool go_on = !state.is_paused || state.video_fifo.stop_requested();
        state.pictures_held = !go_on;
        return go_on;
    });
}

void picture_thread_main(PlayerState* state_pointer) {
    PlayerState& state = *state_pointer;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    SwsContextPtr converter;
    if (!packet || !frame)
        return;
    const double time_base = av_q2d(state.video_source->time_base);
    for (;;) {
        wait_while_paused(state);
        const int got = state.video_fifo.get(packet.get(), true);
        if (got < 0)
            return;
        // Taking a packet may have made room in the queue, which the input thread may be sleeping
        // for.
        wake_input(state);
        // At the end of the stream the decoder gives out the pictures it still holds.
        send_to_decoder(state.video_decoder_lock, state.video_decoder,
                        got == PacketFifo::END_OF_STREAM ? nullptr : packet.get());
        av_packet_unref(packet.get());
        // One packet can give no picture or several, so pictures are taken until the decoder
        // returns an error; wanting more input counts as one.
        for (;;) {
            int received;
            {
                // Held for this call only, because store_picture can wait for long and the
                // decoder's other users must not wait with it.
                std::lock_guard guard(state.video_decoder_lock);
                received = avcodec_receive_frame(state.video_decoder.get(), frame.get());
            }
            if (received < 0)
                break;
            const int64_t timestamp = frame->best_effort_timestamp;
            double pts = timestamp != AV_NOPTS_VALUE ? timestamp * time_base : 0.0;
            // A picture with no time stamp, or with a time of exactly 0, gets the time predicted
            // from the one before.
            if (pts != 0.0)
                state.predicted_pts = pts;
            else
                pts = state.predicted_pts;
            // repeat_pict adds half a frame each: at 0.04 s with repeat_pict 1, the next picture
            // is predicted 0.06 s later.
            state.predicted_pts += state.frame_duration * (1.0 + frame->repeat_pict * 0.5);
            const bool stored = store_picture(state, *frame, pts, converter);
            av_frame_unref(frame.get());
            if (!stored)
                return;
        }
    }
}

void draw_picture(PlayerState& state, VideoOutput& output) {
    // Read without slot_lock: refresh_player empties the slot only after drawing, so the picture
    // thread cannot be writing to it now.
    const PictureSlot& slot = state.slot;
    DisplaySurface& surface = output.surface;
    if (!slot.overlay)
        return;
    const PictureRect rect =
        picture_rect(surface.width, surface.height, slot.width, slot.height, slot.sample_aspect);
    if (rect.w <= 0 || rect.h <= 0)
        return;
    output.scaler.reset(sws_getCachedContext(output.scaler.release(), slot.width, slot.height,
                                             AV_PIX_FMT_YUV420P, rect.w, rect.h, AV_PIX_FMT_RGB32,
                                             SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!output.scaler)
        return;
    // Scaling writes straight into the surface, starting at the rectangle's top left pixel. The
    // pitch stays that of the whole surface: at 640 pixels wide, rows lie 2560 bytes apart
    // whatever rect.w is.
    uint8_t* target[4] = {reinterpret_cast<uint8_t*>(
        surface.pixels.data() + static_cast<ptrdiff_t>(rect.y) * surface.width + rect.x)};
    const int target_pitch[4] = {surface.width * 4};
    sws_scale(output.scaler.get(), slot.overlay->data, slot.overlay->linesize, 0, slot.height,
              target, target_pitch);
}

bool display(PlayerState& state, VideoOutput& output) {
    if (state.audio_open && state.show_waveform) {
        draw_waveform(state, output.surface);
        return true;
    }
    if (state.video_open) {
        draw_picture(state, output);
        return true;
    }
    return false;
}

} // namespace

bool open_video_side(PlayerState& state, int stream_index) {
    AVStream* stream = state.container->streams[stream_index];
    state.video_decoder = open_stream_decoder(*stream);
    if (!state.video_decoder)
        return false;
    const AVRational rate = av_guess_frame_rate(state.container.get(), stream, nullptr);
    // When the rate is unknown the default of 0.04 s, 25 pictures a second, stands.
    if (rate.num > 0 && rate.den > 0)
        state.frame_duration = av_q2d(av_inv_q(rate));
    state.video_index = stream_index;
    state.video_source = stream;
    {
        std::lock_guard guard(state.video_clock_lock);
        state.timing = {};
        state.timing.next_due = wall_clock_seconds();
        state.shown_pts_wall_us = wall_clock_us();
    }
    state.video_open = true;
    // Started last, since the thread reads the decoder, video_source and frame_duration as soon as
    // it runs.
    state.picture_thread = std::thread(picture_thread_main, &state);
    return true;
}

void close_video_side(PlayerState& state) {
    if (!state.video_open)
        return;
    // The abort comes before the notifications because the waits they wake test stop_requested.
    // Notifying under each mutex keeps a wake-up from falling between a waiter's test and its
    // sleep.
    state.video_fifo.abort();
    {
        std::lock_guard guard(state.slot_lock);
        state.slot_cond.notify_all();
    }
    {
        std::lock_guard guard(state.pause_lock);
        state.pause_cond.notify_all();
    }
    state.picture_thread.join();
    state.video_fifo.flush();
    state.video_open = false;
    // Released only after the join, when the picture thread can no longer be using it.
    state.video_decoder.reset();
    state.video_source = nullptr;
    state.video_index = -1;
}

bool pictures_still(PlayerState& state) {
    if (!state.video_open)
        return true;
    std::lock_guard guard(state.slot_lock);
    return state.pictures_held && state.slot_count == 0;
}

double video_clock_seconds(PlayerState& state) {
    std::lock_guard guard(state.video_clock_lock);
    if (state.is_paused)
        return state.shown_pts;
    const double elapsed = (wall_clock_us() - state.shown_pts_wall_us) / 1e6;
    // With a frame delay of 0.04 s the clock runs at most 0.14 s past the picture on screen, then
    // stands until another is shown.
    return state.shown_pts + std::min(elapsed, state.shown_frame_delay + CLOCK_OVERRUN);
}

bool audio_is_master(PlayerState& state) {
    // Once the sound has ended, pictures that go on run on their own clock.
    return state.audio_open && (!state.video_open || !audio_has_ended(state));
}

double master_clock_seconds(PlayerState& state) {
    if (audio_is_master(state))
        return audio_clock_seconds(state);
    if (!state.audio_open)
        return video_clock_seconds(state);
    // The sound has ended: the time is the later of its end and the pictures that go on, so
    // that a sound longer than its pictures (a cover picture) keeps its end.
    return std::max(audio_clock_seconds(state), video_clock_seconds(state));
}

void allocate_overlay(PlayerState& state) {
    std::lock_guard guard(state.slot_lock);
    PictureSlot& slot = state.slot;
    slot.overlay.reset(av_frame_alloc());
    if (slot.overlay) {
        slot.overlay->format = AV_PIX_FMT_YUV420P;
        slot.overlay->width = slot.width;
        slot.overlay->height = slot.height;
        if (av_frame_get_buffer(slot.overlay.get(), 0) < 0)
            slot.overlay.reset();
    }
    // Set on failure too, or the picture thread would go on waiting; it looks at overlay itself.
    slot.allocated = true;
    state.slot_cond.notify_all();
}

// Each return leaves a way back in, either an armed timer or refresh_waiting set; without one,
// drawing would stop.
bool refresh_player(PlayerState& state, VideoOutput& output) {
    if (!state.video_open) {
        if (!state.audio_open) {
            state.events.arm_refresh(100);
            return false;
        }
        // A paused or ended sound draws the same waveform again and again: drawn once, it is
        // only looked at now and then.
        const bool still = state.is_paused || audio_has_ended(state);
        state.events.arm_refresh(still ? STILL_WAVEFORM_MS : WAVEFORM_MS);
        if (still && output.still_waveform_drawn)
            return false;
        output.still_waveform_drawn = still;
        return display(state, output);
    }
    double pts;
    {
        std::lock_guard guard(state.slot_lock);
        if (state.slot_count == 0) {
            state.refresh_waiting = true;
            return false;
        }
        pts = state.slot.pts;
    }
    // The picture on screen stays for its own time: until the time stamp of the next.
    const bool sync = audio_is_master(state);
    // A picture may need several calls before it is due; the flag lets only the first of them put
    // it in the schedule.
    if (!state.slot_scheduled) {
        std::lock_guard guard(state.video_clock_lock);
        schedule_next_picture(state.timing, pts,
                              sync ? std::optional(state.shown_ahead) : std::nullopt,
                              wall_clock_seconds());
        state.shown_frame_delay = state.timing.prev_frame_delay;
        state.slot_scheduled = true;
    }
    double wait;
    {
        std::lock_guard guard(state.video_clock_lock);
        // Worked out afresh on each call, as the end of a pause moves the schedule. With the last
        // picture shown at 12.000 and next_due at 11.990, the minimum wait makes it 12.010.
        const double due =
            std::max(state.timing.next_due, state.shown_pts_wall_us / 1e6 + MINIMUM_WAIT);
        wait = due - wall_clock_seconds();
    }
    if (wait > ON_TIME) {
        // Rounded to the nearest millisecond: a wait of 0.0164 s arms 16 ms, and the 0.4 ms left
        // over is within ON_TIME.
        state.events.arm_refresh(static_cast<int>(wait * 1000 + 0.5));
        return false;
    }
    // Positive when the picture is early: pts 5.02 against sound at 5.00 gives 0.02. It is kept in
    // shown_ahead for scheduling the next picture.
    const double ahead = sync ? pts - audio_clock_seconds(state) : 0.0;
    {
        std::lock_guard guard(state.video_clock_lock);
        state.shown_pts = pts;
        state.shown_pts_wall_us = wall_clock_us();
        state.shown_ahead = ahead;
        ++state.pictures_shown;
    }
    const bool drawn = display(state, output);
    state.slot_scheduled = false;
    {
        std::lock_guard guard(state.slot_lock);
        // Emptied only after drawing, as the picture thread may then overwrite the slot. Setting
        // refresh_waiting under the same lock ensures that the next picture stored pushes a
        // refresh.
        state.slot_count = 0;
        state.refresh_waiting = true;
    }
    state.slot_cond.notify_all();
    return drawn;
}

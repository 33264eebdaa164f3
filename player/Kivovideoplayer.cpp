/*
 * Runs one preview player at a time behind plain functions. player_open starts an input thread,
 * waits for its report on opening the file, and then starts an event thread, which takes events
 * from the player's queue, draws, and passes pictures to the host. The other calls borrow the
 * player through current_player and read its state, queue an event or wake the input thread.
 * Closing travels the same way: a quit event makes the event thread stop the input thread,
 * withdraw the current player and report its end to the waiting closer.
 */
#include "Kivovideoplayer.h"

#include "player_audio.h"
#include "player_host_link.h"
#include "player_input.h"
#include "player_snapshot.h"
#include "player_video.h"

#include <chrono>
#include <condition_variable>

namespace {

using namespace std::chrono_literals;

constexpr int64_t SKIP_SECONDS = 15;
constexpr auto START_TEST_INTERVAL = 500ms;
constexpr auto CLOSE_LIMIT = 120000ms;
constexpr int FIRST_REFRESH_MS = 40;

// Tells the closer when an event thread has finished.
struct EventThreadEnd {
    std::mutex lock;
    std::condition_variable cond;
    bool ended = false;
};

struct PlayerProcess {
    std::mutex lock; // guards current and the event thread's handle
    std::shared_ptr<PlayerState> current;
    std::thread event_thread;
    std::shared_ptr<EventThreadEnd> event_thread_end;

    // Held during calls into the host, so that the host cannot be replaced in the middle of one.
    // It is separate from lock, which guards the player.
    std::mutex host_lock;
    PlayerHost* host = nullptr;
    std::atomic<int> display_width{640};
    std::atomic<int> display_height{480};

    // A host that leaves a player running at exit leaves its threads to the process's end.
    ~PlayerProcess() {
        // Destroying a std::thread that is still joinable would end the process through
        // std::terminate.
        if (event_thread.joinable())
            event_thread.detach();
    }
};

PlayerProcess& process() {
    static PlayerProcess instance;
    return instance;
}

// Returns a shared reference, so the player stays alive for the caller even if the event thread
// withdraws it meanwhile.
std::shared_ptr<PlayerState> current_player() {
    std::lock_guard guard(process().lock);
    return process().current;
}

// Stops every thread of the player and releases what they hold.
void close_player(PlayerState& state) {
    // The stop flag is set before the wake-up so that the woken thread finds it. The overlay is
    // released only after the join, when the input thread can no longer be using it.
    state.stop_requested = 1;
    wake_input(state);
    if (state.input_thread.joinable())
        state.input_thread.join();
    std::lock_guard guard(state.slot_lock);
    state.slot.overlay.reset();
}

void event_thread_main(std::shared_ptr<PlayerState> state, std::shared_ptr<EventThreadEnd> end) {
    VideoOutput output;
    output.surface.resize(state->width, state->height);
    for (;;) {
        const PlayerEvent event = state->events.wait();
        if (event == PlayerEvent::quit)
            break;
        if (event == PlayerEvent::resize) {
            state->width = process().display_width;
            state->height = process().display_height;
            output.surface.resize(state->width, state->height);
            // Resizing paints the surface black, so a waveform that stands still has to be drawn
            // again.
            output.still_waveform_drawn = false;
        } else if (event == PlayerEvent::allocate_overlay) {
            allocate_overlay(*state);
        } else if (event == PlayerEvent::refresh && refresh_player(*state, output)) {
            present_surface(output.surface);
        }
    }
    close_player(*state);
    {
        std::lock_guard guard(process().lock);
        // Only this thread's own player is withdrawn; a different current player is left in place.
        if (process().current == state)
            process().current.reset();
    }
    // The reference is dropped before the end is reported, so this thread no longer holds the
    // player when the closer wakes.
    state.reset();
    SDL_TLSCleanup();
    {
        std::lock_guard guard(end->lock);
        end->ended = true;
    }
    end->cond.notify_all();
}

// Waits for the last event thread to end; after the limit it is left to itself.
void finish_event_thread() {
    std::thread thread;
    std::shared_ptr<EventThreadEnd> end;
    {
        std::lock_guard guard(process().lock);
        // The handle is moved out and the lock released before waiting, because the event thread
        // takes the same lock on its way out and could otherwise never finish.
        thread = std::move(process().event_thread);
        end = std::move(process().event_thread_end);
    }
    if (!thread.joinable())
        return;
    std::unique_lock guard(end->lock);
    if (end->cond.wait_for(guard, CLOSE_LIMIT, [&] { return end->ended; })) {
        guard.unlock();
        thread.join();
    } else {
        thread.detach();
    }
}

// The last request wins: a quick drag of the slider ends where it was let go.
void seek_to_seconds(PlayerState& state, int64_t seconds) {
    const int64_t target = seconds * AV_TIME_BASE;
    const int64_t duration = state.duration_us;
    // A target at or past the end is ignored, as is any seek while the duration is unknown: in a
    // file of 60 seconds, 59 is accepted and 60 is not.
    if (duration == AV_NOPTS_VALUE || duration <= target)
        return;
    const int64_t start = state.start_time_us;
    {
        std::lock_guard guard(state.input_lock);
        // Container times count from the start time, so it is added: a start of 1,400,000 and a
        // seek to 30 seconds give 31,400,000. Target, serial and pending flag change under one
        // lock, so a reader holding it sees them together.
        state.seek_target_us = (start == AV_NOPTS_VALUE ? 0 : start) + target;
        ++state.seek_serial;
        state.seek_pending = 1;
    }
    state.input_cond.notify_all();
}

// A time of the container less its start time in whole seconds, not below 0.
double since_start(const PlayerState& state, double time) {
    const int64_t start = state.start_time_us;
    if (start != AV_NOPTS_VALUE)
        time -= static_cast<double>(start / AV_TIME_BASE);
    return time < 0.0 ? 0.0 : time;
}

double position_of(PlayerState& state) {
    return since_start(state, master_clock_seconds(state));
}

} // namespace

int64_t wall_clock_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double wall_clock_seconds() {
    return wall_clock_us() / 1e6;
}

void wake_input(PlayerState& state) {
    { std::lock_guard guard(state.input_lock); }
    state.input_cond.notify_all();
}

void present_surface(const DisplaySurface& surface) {
    std::lock_guard guard(process().host_lock);
    if (process().host)
        process().host->present(surface.snapshot());
}

void show_player_error(const std::string& text) {
    std::lock_guard guard(process().host_lock);
    if (process().host)
        process().host->show_error(text);
}

void player_prepare_host(PlayerHost* host) {
    if (!host)
        player_close();
    std::lock_guard guard(process().host_lock);
    process().host = host;
}

void player_set_display_size(int width, int height) {
    // The size is stored before the event is queued, so the event thread reads the new values.
    // Without a player it is kept for the next player_open.
    process().display_width = width;
    process().display_height = height;
    if (const auto state = current_player())
        state->events.push(PlayerEvent::resize);
}

bool player_open(const std::string& file_name, int video_choice, int audio_choice) {
    player_close();
    auto state = std::make_shared<PlayerState>();
    state->file_name = file_name.substr(0, FILE_NAME_LIMIT);
    state->width = process().display_width;
    state->height = process().display_height;
    state->video_choice = video_choice;
    state->audio_choice = audio_choice;
    state->events.arm_refresh(FIRST_REFRESH_MS);
    // The input thread gets a bare pointer, so the player must outlive it; both the failure path
    // here and close_player join it before letting go.
    state->input_thread = std::thread(input_thread_main, state.get());
    {
        std::unique_lock guard(state->started_lock);
        while (!state->started_cond.wait_for(guard, START_TEST_INTERVAL,
                                             [&] { return state->started; })) {
        }
        if (state->open_failed) {
            // Unlocked before the join, so that the input thread can still leave any section
            // guarded by this lock.
            guard.unlock();
            state->input_thread.join();
            return false;
        }
    }
    auto end = std::make_shared<EventThreadEnd>();
    // Held while the player is published and its thread started: the event thread needs this lock
    // to withdraw the player, so it cannot do so before all three fields are set.
    std::lock_guard guard(process().lock);
    process().current = state;
    process().event_thread_end = end;
    process().event_thread = std::thread(event_thread_main, state, end);
    return true;
}

void player_close() {
    if (const auto state = current_player())
        state->events.push(PlayerEvent::quit);
    finish_event_thread();
}

bool player_is_open() {
    return current_player() != nullptr;
}

void player_toggle_pause() {
    const auto state = current_player();
    if (!state)
        return;
    std::lock_guard guard(state->video_clock_lock);
    const int64_t now = wall_clock_us();
    if (state->is_paused) {
        // The picture schedule and the video clock skip the time spent paused.
        const int64_t paused_for = now - state->paused_wall_us;
        state->timing.next_due += paused_for / 1e6;
        state->shown_pts_wall_us += paused_for;
        state->is_paused = 0;
        state->events.push(PlayerEvent::refresh); // a still waveform moves again at once
    } else {
        // Freezes the video clock at the present moment, but no further than one frame delay past
        // the picture shown. With a picture at 10.0 and a delay of 0.04, pausing after 20 ms gives
        // 10.02 and after 200 ms gives 10.04.
        state->shown_pts +=
            std::min((now - state->shown_pts_wall_us) / 1e6, state->shown_frame_delay);
        state->shown_pts_wall_us = now;
        state->paused_wall_us = now;
        state->is_paused = 1;
    }
    // The flag has changed by now; taking pause_lock before notifying keeps a thread that is just
    // about to wait from missing it.
    std::lock_guard pause_guard(state->pause_lock);
    state->pause_cond.notify_all();
}

void player_set_volume(int percent) {
    set_sound_volume(percent);
}

int player_volume() {
    return sound_volume();
}

bool player_is_paused() {
    const auto state = current_player();
    return state && state->is_paused;
}

int player_duration_seconds() {
    const auto state = current_player();
    if (!state || state->duration_us == AV_NOPTS_VALUE)
        return 0;
    return static_cast<int>(state->duration_us / AV_TIME_BASE);
}

int player_position_seconds() {
    const auto state = current_player();
    return state ? static_cast<int>(position_of(*state)) : 0;
}

void player_seek_seconds(int seconds) {
    if (const auto state = current_player(); state && seconds >= 0)
        seek_to_seconds(*state, seconds);
}

void player_skip_forward() {
    const int position = player_position_seconds();
    // Near the end the target can pass the duration, and seek_to_seconds then ignores it: at 90 of
    // 100 seconds, 105 changes nothing. An unknown duration counts as 0, so no skip is made.
    if (position < player_duration_seconds())
        player_seek_seconds(position + SKIP_SECONDS);
}

void player_skip_backward() {
    const int position = player_position_seconds();
    // Stops at the start: from 10 seconds it goes to 0, from 40 to 25.
    player_seek_seconds(position < SKIP_SECONDS ? 0 : position - SKIP_SECONDS);
}

PlayerSnapshot player_snapshot() {
    PlayerSnapshot snapshot;
    const auto state = current_player();
    if (!state)
        return snapshot;
    snapshot.open = true;
    snapshot.audio_index = state->audio_index;
    snapshot.video_index = state->video_index;
    snapshot.audio_open = state->audio_open;
    snapshot.video_open = state->video_open;
    snapshot.show_waveform = state->show_waveform;
    snapshot.seek_pending = state->seek_pending;
    snapshot.position = position_of(*state);
    if (state->audio_open) {
        snapshot.sound_heard_out = audio_heard_out(*state);
        snapshot.sound_buffers = audio_buffers_handed(*state);
    }
    // Being paused is not enough: sound already handed out must also have been heard, or, without
    // sound, the pictures must have come to rest.
    snapshot.clock_still =
        state->is_paused && (state->audio_open ? snapshot.sound_heard_out : pictures_still(*state));
    // The same lock covers the change of shown_pts in player_toggle_pause, so a half-made pause is
    // not read here.
    std::lock_guard guard(state->video_clock_lock);
    snapshot.picture_time = since_start(*state, state->shown_pts);
    snapshot.picture_ahead = state->shown_ahead;
    snapshot.pictures_shown = state->pictures_shown;
    return snapshot;
}

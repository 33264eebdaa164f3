/*
 * Keeps recent sound in a ring of interleaved samples and draws a window of it around the sample
 * being heard. Both functions take waveform_lock, since they run on different threads.
 */
#include "waveform.h"

#include "player_audio.h"

#include <cstdlib>
#include <cstring>

void capture_waveform(PlayerState& state, const uint8_t* samples, int bytes) {
    std::lock_guard guard(state.waveform_lock);
    int count = bytes / 2;
    while (count > 0) {
        // Copies up to the ring's end at most; the rest goes to the front on the next pass.
        const int run = std::min(count, WAVEFORM_RING_SAMPLES - state.waveform_write);
        std::memcpy(state.waveform_ring.data() + state.waveform_write, samples, run * 2);
        samples += run * 2;
        count -= run;
        state.waveform_write = (state.waveform_write + run) % WAVEFORM_RING_SAMPLES;
    }
}

void draw_waveform(PlayerState& state, DisplaySurface& surface) {
    const int channels = state.audio_channels;
    const int width = surface.width;
    if (channels <= 0 || width <= 0 || surface.height <= 0)
        return;
    if (!state.is_paused) {
        // How far the ring's end runs ahead of the sample being heard.
        const double unheard = audio_decoded_end_seconds(state) - audio_clock_seconds(state);
        int delay = static_cast<int>(std::max(unheard, 0.0) * state.audio_rate);
        // Puts the heard sample mid-window. With 0.1 s unheard at 44100 Hz and width 320, the
        // window starts 4410 - 160 = 4250 frames back. It never starts less than a full width
        // back, which would run past the newest sample.
        delay -= width / 2;
        if (delay < width)
            delay = width;
        std::lock_guard guard(state.waveform_lock);
        const int start = (state.waveform_write - delay * channels) % WAVEFORM_RING_SAMPLES;
        // In C++ the remainder of a negative number is negative, hence the correction.
        state.waveform_start = start < 0 ? start + WAVEFORM_RING_SAMPLES : start;
    }
    surface.fill_rect(0, 0, width, surface.height, COLOR_BLACK);
    const int band = surface.height / channels;
    const int amplitude = band * 9 / 20;
    std::lock_guard guard(state.waveform_lock);
    for (int c = 0; c < channels; ++c) {
        const int centre = c * band + band / 2;
        int i = (state.waveform_start + c) % WAVEFORM_RING_SAMPLES;
        for (int x = 0; x < width; ++x) {
            const int y = (state.waveform_ring[i] * amplitude) >> 15;
            if (y < 0)
                surface.fill_rect(x, centre + y, 1, -y, COLOR_WHITE);
            else
                surface.fill_rect(x, centre, 1, y, COLOR_WHITE);
            i = (i + channels) % WAVEFORM_RING_SAMPLES;
        }
    }
    for (int c = 1; c < channels; ++c)
        surface.fill_rect(0, c * band, width, 1, COLOR_BLUE);
}

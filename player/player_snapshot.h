#pragma once

// A look at the current player's inner state, for diagnostics and tests.

struct PlayerSnapshot {
    bool open = false;
    int audio_index = -1;
    int video_index = -1;
    bool audio_open = false;
    bool video_open = false;
    bool show_waveform = false;
    bool seek_pending = false;
    double position = 0.0;      // master clock less the start time, in seconds
    double picture_time = 0.0;  // time of the picture on screen less the start time
    double picture_ahead = 0.0; // how far that picture was ahead of the sound when shown
    int pictures_shown = 0;
    // Paused, and the position stands still: once what was handed to the sound device before
    // the pause has been heard, or without sound, the pictures decoded before it shown.
    bool clock_still = false;
    bool sound_heard_out = false; // see audio_heard_out
    int sound_buffers = 0;        // handed to the device so far
};

PlayerSnapshot player_snapshot();

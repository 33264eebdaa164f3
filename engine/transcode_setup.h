#pragma once

// Transcoding set-up, the first stage of a run: the tables of input and output streams, the
// source stream each output takes, the two-pass logs, the encoders and decoders opened, the
// picture and sound paths prepared and the headers written.

struct TranscodeRun;

// False when the run must end, with `error_code` saying why.
bool set_up_run(TranscodeRun& run);

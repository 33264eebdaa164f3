#pragma once

// What the source says about itself, carried into an output container that holds it: its
// tags (title, artist, album, date, track...), its chapters and the cover art of a sound file.

#include "opt_block.h"

// The tags of the source container, and those of its sound stream where the container keeps
// them per stream (Ogg); the technical ones that muxers write themselves stay out.
void copy_source_tags(const _JOB_BLOCK* job, AVFormatContext* output);

// The source's chapters on the output's time line: moved by the start offset, cut at the
// duration limit, those outside the converted part left out. False when out of memory.
bool copy_source_chapters(const _JOB_BLOCK* job, AVFormatContext* output);

// A picture the container attaches to the sound (cover art): one picture with no rate of
// its own, converted as a still picture for the length of the sound.
bool is_cover_picture(const AVStream* stream);

// For an output without pictures whose container keeps cover art: a stream for the source's
// attached picture, whose packet `write_cover_art` writes once the header is written.
void add_cover_art(const _JOB_BLOCK* job, _OUTPUT_FILE* file);
void write_cover_art(_OUTPUT_FILE& file);

// The language and title of a source stream, for the output stream made from it.
void copy_stream_tags(const AVStream* source, AVStream* output);

#include "still_picture.h"

#include "source_metadata.h"
#include "transcode_state.h"
#include "video_path.h"

#include <algorithm>
#include <cmath>

namespace {

bool shows_still_picture(const TranscodeRun& run, const OutputStreamState& ost) {
    return ost.encoder()->codec_type == AVMEDIA_TYPE_VIDEO && ost.source >= 0 &&
           is_cover_picture(run.input_streams[ost.source].stream);
}

// Output seconds the sound outputs' sources have reached; negative without sound outputs.
double sound_reached(const TranscodeRun& run) {
    double reached = -1;
    for (const OutputStreamState& ost : run.output_streams) {
        if (ost.encoder()->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        const InputStreamState& ist = run.input_streams[ost.source];
        if (ist.next_pts == UNKNOWN_TIME)
            continue;
        const int64_t offset = run.job->input_ts_offsets[ist.file_index];
        reached =
            std::max(reached, static_cast<double>(ist.next_pts + offset - run.job->start_cut_time) /
                                  AV_TIME_BASE);
    }
    return reached;
}

// Output seconds of the source as a whole, for a job without sound; negative when unknown.
double source_length(const TranscodeRun& run) {
    const AVFormatContext* input = run.job->input_files[0].get();
    if (!input || input->duration == AV_NOPTS_VALUE)
        return -1;
    return static_cast<double>(input->duration - run.job->start_offset) / AV_TIME_BASE;
}

// Encodes the held picture as every frame that starts before `end` (output seconds), up
// to the duration limit.
void show_still_until(TranscodeRun& run, OutputStreamState& ost, double end) {
    if (!ost.picture.still_picture)
        return;
    const AVCodecContext* encoder = ost.encoder();
    const auto frames = static_cast<int64_t>(std::ceil(end / av_q2d(encoder->time_base) - 1e-6));
    const int64_t count = std::min(frames - ost.sync_opts, frames_left(run.job, ost));
    if (count <= 0)
        return;
    AVFrame* frame = encoder_picture(run, ost, ost.picture.still_picture.get());
    if (!frame)
        return;
    frame->interlaced_frame = 0;
    frame->quality = ost.output->frame_quality;
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    frame->sample_aspect_ratio = encoder->sample_aspect_ratio;
    write_copies(run, ost, frame, count);
}

} // namespace

void hold_still_picture(TranscodeRun& run, int input_index, const AVFrame* picture) {
    for (OutputStreamState& ost : run.output_streams) {
        if (ost.source != input_index)
            continue;
        if (!hold_reference(ost.picture.still_picture, picture)) {
            ost.picture.still_picture.reset();
            continue;
        }
        // A picture that comes after some sound covers that sound too.
        show_still_until(run, ost, sound_reached(run));
    }
}

void follow_sound_with_still_pictures(TranscodeRun& run) {
    const double reached = sound_reached(run);
    if (reached <= 0)
        return;
    for (OutputStreamState& ost : run.output_streams)
        if (shows_still_picture(run, ost))
            show_still_until(run, ost, reached);
}

void finish_still_pictures(TranscodeRun& run) {
    double end = sound_reached(run);
    if (end < 0)
        end = source_length(run);
    for (OutputStreamState& ost : run.output_streams) {
        if (!shows_still_picture(run, ost))
            continue;
        // At least the picture itself, however short the sound.
        show_still_until(run, ost, std::max(end, av_q2d(ost.encoder()->time_base)));
    }
}

#include "video_path.h"

#include "packet_loop.h"
#include "packet_writer.h"
#include "transcode_state.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/video_enc_params.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// (Re)allocates a picture only when its format or size has to change.
bool ensure_picture(FramePtr& picture, AVPixelFormat format, int width, int height) {
    if (!picture)
        picture.reset(av_frame_alloc());
    if (!picture)
        return false;
    AVFrame* frame = picture.get();
    // Every user writes the whole picture: a buffer still held elsewhere (the encoder, the
    // picture kept for repeating) is left to its holders rather than copied.
    if (frame->buf[0] && frame->format == format && frame->width == width &&
        frame->height == height && av_frame_is_writable(frame))
        return true;
    av_frame_unref(frame);
    frame->format = format;
    frame->width = width;
    frame->height = height;
    return av_frame_get_buffer(frame, 0) >= 0;
}

bool is_planar_8bit(AVPixelFormat format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (!descriptor || (descriptor->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM)))
        return false;
    if (descriptor->nb_components > 1 && !(descriptor->flags & AV_PIX_FMT_FLAG_PLANAR))
        return false;
    for (int c = 0; c < descriptor->nb_components; ++c)
        if (descriptor->comp[c].depth != 8 || descriptor->comp[c].step != 1)
            return false;
    return true;
}

bool scaler_fits(SwsContext* scaler, const AVFrame* source, const AVFrame* target, int threads) {
    const auto has = [scaler](const char* name, int64_t wanted) {
        int64_t value = 0;
        return av_opt_get_int(scaler, name, 0, &value) >= 0 && value == wanted;
    };
    return has("srcw", source->width) && has("srch", source->height) &&
           has("src_format", source->format) && has("dstw", target->width) &&
           has("dsth", target->height) && has("dst_format", target->format) &&
           // An automatic count reads back as the count the library chose.
           (threads == 0 || has("threads", threads));
}

// Scales `source` into `target`, whose buffers exist (it may be a view inside a larger
// picture). The scaler is made again only when a size or format changes; with more than
// one thread it scales in slices, as the library's own tools do.
bool scale_into(SwsContextPtr& scaler, const AVFrame* source, AVFrame* target, int threads) {
    if (!scaler || !scaler_fits(scaler.get(), source, target, threads)) {
        scaler.reset(sws_alloc_context());
        if (!scaler)
            return false;
        SwsContext* context = scaler.get();
        av_opt_set_int(context, "srcw", source->width, 0);
        av_opt_set_int(context, "srch", source->height, 0);
        av_opt_set_int(context, "src_format", source->format, 0);
        av_opt_set_int(context, "dstw", target->width, 0);
        av_opt_set_int(context, "dsth", target->height, 0);
        av_opt_set_int(context, "dst_format", target->format, 0);
        av_opt_set_int(context, "sws_flags", SWS_BICUBIC, 0);
        av_opt_set_int(context, "threads", threads, 0);
        if (sws_init_context(context, nullptr, nullptr) < 0) {
            scaler.reset();
            return false;
        }
    }
    return sws_scale_frame(scaler.get(), target, source) >= 0;
}

// A view of the inner picture of a padded 4:2:0 picture: same buffers, moved origin.
bool make_inner_view(FramePtr& view, const AVFrame* picture, int top, int left, int width,
                     int height) {
    AVFrame* frame = hold_reference(view, picture);
    if (!frame)
        return false;
    for (int p = 0; p < 3; ++p) {
        const int shift = p ? 1 : 0;
        frame->data[p] += (top >> shift) * frame->linesize[p] + (left >> shift);
    }
    frame->width = width;
    frame->height = height;
    return true;
}

// Pointers of a planar 4:2:0 picture moved to the inner picture inside its pad bands.
void inner_pointers(const AVFrame* picture, int top, int left, uint8_t* data[4], int linesize[4]) {
    for (int p = 0; p < 4; ++p) {
        linesize[p] = picture->linesize[p];
        data[p] = nullptr;
    }
    for (int p = 0; p < 3; ++p) {
        const int shift = p ? 1 : 0;
        data[p] = picture->data[p] + (top >> shift) * picture->linesize[p] + (left >> shift);
    }
}

bool make_cropped_view(OutputStreamState& ost, const _JOB_BLOCK* job, const AVFrame* picture) {
    AVFrame* view = hold_reference(ost.picture.cropped_view, picture);
    if (!view)
        return false;
    view->crop_top = job->crop_top;
    view->crop_bottom = job->crop_bottom;
    view->crop_left = job->crop_left;
    view->crop_right = job->crop_right;
    return av_frame_apply_cropping(view, AV_FRAME_CROP_UNALIGNED) >= 0;
}

bool has_pad(const OutputStreamState& ost) {
    return ost.picture.pad_top || ost.picture.pad_bottom || ost.picture.pad_left ||
           ost.picture.pad_right;
}

} // namespace

AVFrame* encoder_picture(TranscodeRun& run, OutputStreamState& ost, AVFrame* picture) {
    const _JOB_BLOCK* job = run.job;
    const AVCodecContext* encoder = ost.encoder();
    const int width = encoder->width;
    const int height = encoder->height;
    AVFrame* result = picture;
    if (ost.picture.video_resample || ost.picture.video_pad) {
        if (!ensure_picture(ost.picture.temp_picture, AV_PIX_FMT_YUV420P, width, height))
            return nullptr;
        AVFrame* temp = ost.picture.temp_picture.get();
        uint8_t* inner[4];
        int inner_linesize[4];
        inner_pointers(temp, ost.picture.pad_top, ost.picture.pad_left, inner, inner_linesize);
        const int inner_width = width - ost.picture.pad_left - ost.picture.pad_right;
        const int inner_height = height - ost.picture.pad_top - ost.picture.pad_bottom;
        const AVFrame* source = picture;
        if (ost.picture.video_resample) {
            if (!make_cropped_view(ost, job, picture))
                return nullptr;
            source = ost.picture.cropped_view.get();
        }
        if (source->format == AV_PIX_FMT_YUV420P && source->width == inner_width &&
            source->height == inner_height) {
            av_image_copy(inner, inner_linesize, const_cast<const uint8_t**>(source->data),
                          source->linesize, AV_PIX_FMT_YUV420P, inner_width, inner_height);
        } else if (!make_inner_view(ost.picture.inner_view, temp, ost.picture.pad_top,
                                    ost.picture.pad_left, inner_width, inner_height) ||
                   !scale_into(ost.picture.scaler, source, ost.picture.inner_view.get(),
                               job->thread_count)) {
            return nullptr;
        }
        if (has_pad(ost))
            fill_pad_bands(temp, job->pad_yuv, ost.picture.pad_top, ost.picture.pad_bottom,
                           ost.picture.pad_left, ost.picture.pad_right, width, height);
        result = temp;
    } else if (ost.picture.video_crop) {
        if (!make_cropped_view(ost, job, picture))
            return nullptr;
        result = ost.picture.cropped_view.get();
    }
    if (result->format == encoder->pix_fmt && result->width == width && result->height == height)
        return result;
    if (!ensure_picture(ost.picture.encoder_picture, encoder->pix_fmt, width, height) ||
        !scale_into(ost.picture.format_converter, result, ost.picture.encoder_picture.get(),
                    job->thread_count))
        return nullptr;
    return ost.picture.encoder_picture.get();
}

// Writes `count` frames of the picture from the stream's next frame on.
void write_copies(TranscodeRun& run, OutputStreamState& ost, AVFrame* frame, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        // Many copies take a while: a pause holds them and a stop ends them.
        if (i > 0 && run.signals.wait_while_paused())
            break;
        frame->pts = ost.sync_opts;
        encode_and_write(run, ost, frame);
        ++ost.sync_opts;
        ++ost.picture.frame_number;
    }
}

// Frames the stream may still take: the loop stops reading once every stream reached the
// duration limit, and a stream that got there first takes nothing more meanwhile, so each
// one ends at the limit.
int64_t frames_left(const _JOB_BLOCK* job, const OutputStreamState& ost) {
    if (job->duration_limit <= 0)
        return INT64_MAX;
    return av_rescale_q(job->duration_limit, AV_TIME_BASE_Q, ost.encoder()->time_base) -
           ost.sync_opts;
}

namespace {

void repeat_last_picture(TranscodeRun& run, OutputStreamState& ost, int64_t count) {
    if (count > 0 && ost.picture.last_picture)
        write_copies(run, ost, ost.picture.last_picture.get(), count);
}

} // namespace

void fill_pad_bands(AVFrame* picture, const std::array<int, 3>& yuv, int pad_top, int pad_bottom,
                    int pad_left, int pad_right, int width, int height) {
    for (int p = 0; p < 3; ++p) {
        const int shift = p ? 1 : 0;
        const int plane_width = width >> shift;
        const int plane_height = height >> shift;
        const int top = pad_top >> shift;
        const int bottom = pad_bottom >> shift;
        const int left = pad_left >> shift;
        const int right = pad_right >> shift;
        const auto value = static_cast<uint8_t>(std::clamp(yuv[p], 0, 255));
        for (int y = 0; y < plane_height; ++y) {
            uint8_t* row = picture->data[p] + static_cast<ptrdiff_t>(y) * picture->linesize[p];
            if (y < top || y >= plane_height - bottom) {
                std::memset(row, value, plane_width);
                continue;
            }
            std::memset(row, value, left);
            std::memset(row + plane_width - right, value, right);
        }
    }
}

bool deinterlace_lines(const AVFrame* input, AVFrame* output) {
    const auto format = static_cast<AVPixelFormat>(input->format);
    if (!is_planar_8bit(format))
        return false;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    const int planes = av_pix_fmt_count_planes(format);
    for (int p = 0; p < planes; ++p) {
        const bool chroma = p == 1 || p == 2;
        const int width =
            chroma ? AV_CEIL_RSHIFT(input->width, descriptor->log2_chroma_w) : input->width;
        const int height =
            chroma ? AV_CEIL_RSHIFT(input->height, descriptor->log2_chroma_h) : input->height;
        const auto line = [&](int y) {
            return input->data[p] +
                   static_cast<ptrdiff_t>(std::clamp(y, 0, height - 1)) * input->linesize[p];
        };
        for (int y = 0; y < height; ++y) {
            uint8_t* out = output->data[p] + static_cast<ptrdiff_t>(y) * output->linesize[p];
            if (y % 2 == 0) {
                std::memcpy(out, line(y), width);
                continue;
            }
            const uint8_t* m2 = line(y - 2);
            const uint8_t* m1 = line(y - 1);
            const uint8_t* c = line(y);
            const uint8_t* p1 = line(y + 1);
            const uint8_t* p2 = line(y + 2);
            for (int x = 0; x < width; ++x) {
                const int sum = -m2[x] + 4 * m1[x] + 2 * c[x] + 4 * p1[x] - p2[x];
                out[x] = static_cast<uint8_t>(std::clamp((sum + 4) >> 3, 0, 255));
            }
        }
    }
    return true;
}

int picture_quality(const AVFrame* picture) {
    if (picture->quality > 0)
        return picture->quality;
    const AVFrameSideData* side = av_frame_get_side_data(picture, AV_FRAME_DATA_VIDEO_ENC_PARAMS);
    if (!side)
        return 0;
    auto* params = reinterpret_cast<AVVideoEncParams*>(side->data);
    if (params->type != AV_VIDEO_ENC_PARAMS_MPEG2) // quantiser scales of the MPEG family
        return 0;
    if (params->nb_blocks == 0)
        return params->qp > 0 ? params->qp * FF_QP2LAMBDA : 0;
    int64_t sum = 0;
    for (unsigned i = 0; i < params->nb_blocks; ++i)
        sum += params->qp + av_video_enc_params_block(params, i)->delta_qp;
    return static_cast<int>(sum * FF_QP2LAMBDA / params->nb_blocks);
}

AVFrame* deinterlace_picture(InputStreamState& ist, AVFrame* picture) {
    const auto format = static_cast<AVPixelFormat>(picture->format);
    if (!is_planar_8bit(format) ||
        !ensure_picture(ist.deinterlaced, format, picture->width, picture->height) ||
        !deinterlace_lines(picture, ist.deinterlaced.get()))
        return picture;
    AVFrame* output = ist.deinterlaced.get();
    output->interlaced_frame = 0;
    output->quality = picture->quality;
    return output;
}

bool codes_interlaced(const AVCodecContext* encoder) {
    return encoder->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME);
}

bool prepare_video_stream(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist) {
    const AVCodecContext* encoder = ost.encoder();
    if (!ost.picture.video_resample)
        return true;
    const AVCodecParameters* source = ist.stream->codecpar;
    const _JOB_BLOCK* job = run.job;
    const bool swap = ist.orientation.swap;
    const int width = (swap ? source->height : source->width) - job->crop_left - job->crop_right;
    const int height = (swap ? source->width : source->height) - job->crop_top - job->crop_bottom;
    const int inner_width = encoder->width - ost.picture.pad_left - ost.picture.pad_right;
    const int inner_height = encoder->height - ost.picture.pad_top - ost.picture.pad_bottom;
    const auto format =
        source->format >= 0 ? static_cast<AVPixelFormat>(source->format) : AV_PIX_FMT_YUV420P;
    ost.picture.scaler.reset(sws_getContext(width, height, format, inner_width, inner_height,
                                            AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                            nullptr));
    if (!ost.picture.scaler) {
        run.job->error_code = RESULT_NO_SCALER;
        return false;
    }
    // Only a check that the conversion is possible: the first picture makes the scaler
    // with the job's thread count.
    ost.picture.scaler.reset();
    return true;
}

void upright_size(const InputStreamState& ist, int* width, int* height) {
    const bool swap = ist.orientation.swap;
    *width = swap ? ist.decoder->height : ist.decoder->width;
    *height = swap ? ist.decoder->width : ist.decoder->height;
}

AVFrame* upright_picture(InputStreamState& ist, AVFrame* picture, int threads) {
    if (ist.orientation.upright())
        return picture;
    const AVFrame* stored = picture;
    auto format = static_cast<AVPixelFormat>(picture->format);
    if (!can_orient(format)) {
        // Into 4:2:0 first, which every path after this one takes.
        format = AV_PIX_FMT_YUV420P;
        if (!ensure_picture(ist.orientable_picture, format, picture->width, picture->height) ||
            !scale_into(ist.orientable, picture, ist.orientable_picture.get(), threads))
            return nullptr;
        stored = ist.orientable_picture.get();
    }
    const bool swap = ist.orientation.swap;
    if (!ensure_picture(ist.upright, format, swap ? stored->height : stored->width,
                        swap ? stored->width : stored->height))
        return nullptr;
    AVFrame* upright = ist.upright.get();
    orient_picture(stored, upright, ist.orientation);
    av_frame_copy_props(upright, picture);
    av_frame_remove_side_data(upright, AV_FRAME_DATA_DISPLAYMATRIX);
    if (swap && picture->sample_aspect_ratio.num != 0)
        upright->sample_aspect_ratio = av_inv_q(picture->sample_aspect_ratio);
    return upright;
}

namespace {

// Gives the encoder the picture as the next frame, in the source's form and quality.
void write_picture(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist,
                   AVFrame* picture, int64_t count) {
    const _JOB_BLOCK* job = run.job;
    const AVCodecContext* encoder = ost.encoder();
    AVFrame* frame = encoder_picture(run, ost, picture);
    if (!frame)
        return;
    // A scaled or padded picture is a new one: its field order must come from the source.
    frame->interlaced_frame = picture->interlaced_frame;
    if (codes_interlaced(encoder))
        frame->top_field_first = picture->top_field_first;
    const int source_quality = ist.quality > 0 ? ist.quality : ost.output->frame_quality;
    frame->quality = job->keep_source_quality ? source_quality : ost.output->frame_quality;
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    frame->sample_aspect_ratio = encoder->sample_aspect_ratio;
    write_copies(run, ost, frame, count);
    if (!hold_reference(ost.picture.last_picture, frame))
        ost.picture.last_picture.reset();
}

// Each picture at its own time: none repeated or dropped. A time at or before the last
// one's (a damaged stream) goes right after it, since the muxer needs rising times.
void pass_video_frame(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist,
                      AVFrame* picture) {
    const _JOB_BLOCK* job = run.job;
    const double tick = av_q2d(ost.encoder()->time_base);
    double start = sync_time(run, ist);
    const double jump_seconds = static_cast<double>(TIMESTAMP_JUMP_LIMIT) / AV_TIME_BASE;
    if (start - static_cast<double>(ost.sync_opts) * tick > jump_seconds &&
        !job->keep_input_timestamps && frames_left(job, ost) > 0) {
        move_input_clock(run, ist, std::llround((start - ost.sync_opts * tick) * AV_TIME_BASE));
        start = sync_time(run, ist);
    }
    const int64_t time = std::llround(start / tick);
    if (time < 0) {
        ++run.job->frames_dropped; // before the start cut
        return;
    }
    const int64_t ticks_ahead = std::max<int64_t>(time - ost.sync_opts, 0);
    if (frames_left(job, ost) <= ticks_ahead)
        return;
    ost.sync_opts += ticks_ahead;
    write_picture(run, ost, ist, picture, 1);
}

} // namespace

void encode_video_frame(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist,
                        AVFrame* stored) {
    AVFrame* picture = upright_picture(ist, stored, run.job->thread_count);
    if (!picture)
        return;
    if (ost.picture.keep_times) {
        pass_video_frame(run, ost, ist, picture);
        return;
    }
    _JOB_BLOCK* job = run.job;
    AVCodecContext* encoder = ost.encoder();
    const double frame_seconds = av_q2d(encoder->time_base);
    double start = sync_time(run, ist);
    double delta = start / frame_seconds - static_cast<double>(ost.sync_opts);
    // A picture timed more than the jump limit after the output is a timestamp jump (one
    // damaged time would have a picture copied 10^8 times): the input's clock is mended
    // instead. Kept source times are not mended; the copies are then bounded by the limit.
    // A stream that has reached the duration limit takes no picture: nothing is to mend.
    const double jump_frames =
        static_cast<double>(TIMESTAMP_JUMP_LIMIT) / AV_TIME_BASE / frame_seconds;
    if (delta > jump_frames && !job->keep_input_timestamps && frames_left(job, ost) > 0) {
        move_input_clock(run, ist, std::llround(delta * frame_seconds * AV_TIME_BASE));
        start = sync_time(run, ist);
        delta = start / frame_seconds - static_cast<double>(ost.sync_opts);
    }
    ost.picture.last_picture_end =
        ist.next_pts != UNKNOWN_TIME && ist.next_pts > ist.pts
            ? start + static_cast<double>(ist.next_pts - ist.pts) / AV_TIME_BASE
            : -1;
    int64_t repeats = 0; // of the picture before, until this one's time
    int64_t count = 1;   // of this picture
    if (delta < -1.1) {
        count = 0;
        ++job->frames_dropped;
    } else if (delta >= 0.5 && (ost.picture.last_picture || delta > 1.1)) {
        // The picture goes to the frame nearest its time, never a frame early: the frames
        // before it show the picture before. The first picture fills them itself, once
        // they are more than the window of 1.1 frames.
        const int64_t gap = std::llround(std::min(delta, jump_frames));
        if (ost.picture.last_picture)
            repeats = gap;
        else
            count += gap;
        job->frames_duplicated += static_cast<int>(gap + 1);
    } else if (ist.next_pts != UNKNOWN_TIME && ist.next_pts > ist.pts) {
        // The window of 1.1 frames is made for rates near the source's: at a much lower
        // output rate each source picture inside it would take a frame of its own and the
        // video would outlast the source. A picture that ends before the next frame's
        // time is not shown (one ending on it, within rounding, is not shown either).
        const double duration =
            static_cast<double>(ist.next_pts - ist.pts) / AV_TIME_BASE / av_q2d(encoder->time_base);
        if (delta + duration < 1e-6) {
            count = 0;
            ++job->frames_dropped;
        }
    }
    const int64_t room = frames_left(job, ost);
    repeats = std::min(repeats, room);
    count = std::min(count, room - repeats);
    repeat_last_picture(run, ost, repeats);
    if (count > 0)
        write_picture(run, ost, ist, picture, count);
}

void finish_video_stream(TranscodeRun& run, OutputStreamState& ost) {
    if (ost.picture.last_picture_end < 0 || ost.picture.keep_times)
        return;
    const int64_t end_frame =
        std::llround(ost.picture.last_picture_end / av_q2d(ost.encoder()->time_base));
    const int64_t repeats = std::min(end_frame - ost.sync_opts, frames_left(run.job, ost));
    if (repeats <= 0 || !ost.picture.last_picture)
        return;
    run.job->frames_duplicated += static_cast<int>(repeats + 1);
    repeat_last_picture(run, ost, repeats);
}

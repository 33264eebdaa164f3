#include "job_source.h"

#include "file_url.h"
#include "io_interrupt.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

// The open parameters, for the demuxers that take them (raw audio and video, capture
// devices); the others leave them unused.
DictionaryPtr open_parameters(const _JOB_BLOCK* job) {
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "sample_rate", job->audio_sample_rate, 0);
    av_dict_set_int(&options, "channels", job->audio_channels, 0);
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d", job->frame_rate_num, job->frame_rate_den);
    av_dict_set(&options, "framerate", text, 0);
    const int width = job->frame_width + job->pad_left + job->pad_right;
    const int height = job->frame_height + job->pad_top + job->pad_bottom;
    if (width > 0 && height > 0) {
        std::snprintf(text, sizeof text, "%dx%d", width, height);
        av_dict_set(&options, "video_size", text, 0);
    }
    if (job->pixel_format >= 0) {
        if (const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(job->pixel_format)))
            av_dict_set(&options, "pixel_format", name, 0);
    }
    if (job->input_standard)
        av_dict_set(&options, "standard", job->input_standard, 0);
    if (job->input_channel)
        av_dict_set_int(&options, "channel", job->input_channel, 0);
    return DictionaryPtr(options);
}

void copy_stream_facts(const AVStream* from, AVStream* to) {
    avcodec_parameters_copy(to->codecpar, from->codecpar);
    to->id = from->id;
    to->time_base = from->time_base;
    to->start_time = from->start_time;
    to->duration = from->duration;
    to->nb_frames = from->nb_frames;
    to->disposition = from->disposition;
    to->discard = from->discard;
    to->sample_aspect_ratio = from->sample_aspect_ratio;
    to->avg_frame_rate = from->avg_frame_rate;
    to->r_frame_rate = from->r_frame_rate;
    av_dict_copy(&to->metadata, from->metadata, 0);
}

// Whether the file opened now holds the streams the job was made for: its stream choices
// and settings name them by index and kind.
bool same_streams(const AVFormatContext* facts, const AVFormatContext* opened) {
    if (facts->iformat != opened->iformat || facts->nb_streams != opened->nb_streams)
        return false;
    for (unsigned i = 0; i < facts->nb_streams; ++i) {
        const AVCodecParameters* before = facts->streams[i]->codecpar;
        const AVCodecParameters* now = opened->streams[i]->codecpar;
        if (before->codec_type != now->codec_type || before->codec_id != now->codec_id)
            return false;
    }
    return true;
}

int open_failure_code(int error) {
    if (error == AVERROR(EMFILE) || error == AVERROR(ENFILE))
        return RESULT_TOO_MANY_FILES;
    if (error == AVERROR(ENOENT) || error == AVERROR(ENOTDIR))
        return RESULT_SOURCE_GONE;
    if (error == AVERROR(EACCES) || error == AVERROR(EPERM) || error == AVERROR(EISDIR) ||
        error == AVERROR(EIO))
        return RESULT_SOURCE_UNREADABLE;
    // The file is there and readable, but no longer a file of any format.
    return RESULT_SOURCE_CHANGED;
}

} // namespace

InputContextPtr open_source_file(const char* name, const _JOB_BLOCK* settings, int& error,
                                 const _JOB_BLOCK* reader, const AVIOInterruptCB* interrupt) {
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        error = AVERROR(ENOMEM);
        return nullptr;
    }
    // A pipe's writer may stall, a damaged file keep the demuxer scanning: a stopped
    // conversion must wait for neither.
    if (reader)
        context->interrupt_callback = job_source_interrupt(reader);
    else if (interrupt)
        context->interrupt_callback = *interrupt;
    if (settings->pgmyuv_mode)
        context->video_codec_id = AV_CODEC_ID_PGMYUV;
    else
        context->video_codec_id = static_cast<AVCodecID>(settings->video_codec_id);
    context->audio_codec_id = static_cast<AVCodecID>(settings->audio_codec_id);
    if (settings->generate_pts)
        context->flags |= AVFMT_FLAG_GENPTS;
    DictionaryPtr parameters = open_parameters(settings);
    AVDictionary* options = parameters.release();
    // On failure the library frees the context itself.
    error = avformat_open_input(&context, file_url(name).c_str(), settings->input_format, &options);
    parameters.reset(options);
    if (error < 0)
        return nullptr;
    error = 0;
    return InputContextPtr(context);
}

SourceFactsPtr source_facts(const AVFormatContext* opened, const char* name) {
    SourceFactsPtr facts(avformat_alloc_context());
    if (!facts)
        return nullptr;
    facts->iformat = opened->iformat;
    facts->url = av_strdup(name);
    facts->start_time = opened->start_time;
    facts->duration = opened->duration;
    facts->bit_rate = opened->bit_rate;
    av_dict_copy(&facts->metadata, opened->metadata, 0);
    for (unsigned i = 0; i < opened->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(facts.get(), nullptr);
        if (!stream)
            return nullptr;
        copy_stream_facts(opened->streams[i], stream);
    }
    return facts;
}

bool open_job_sources(_JOB_BLOCK* job) {
    // Opened as job creation opened them: with the open parameters of a fresh block (the
    // job's own picture and sound values are the output's now), and the job's PTS setting.
    _JOB_BLOCK fresh;
    fresh.generate_pts = job->generate_pts;
    for (int f = 0; f < job->input_file_count; ++f) {
        const AVFormatContext* facts = job->input_files[f].get();
        job->opened_inputs[f].reset();
        if (!facts)
            continue;
        int error = 0;
        InputContextPtr opened = open_source_file(facts->url ? facts->url : "", &fresh, error, job);
        if (!opened) {
            job->error_code = io_stop_requested(job) ? RESULT_CANCELLED : open_failure_code(error);
            return false;
        }
        if (avformat_find_stream_info(opened.get(), nullptr) < 0 && job->verbosity >= 0) {
            job->error_code = io_stop_requested(job) ? RESULT_CANCELLED : RESULT_SOURCE_CHANGED;
            return false;
        }
        // A stopped probe may not have come to every stream yet.
        if (!same_streams(facts, opened.get())) {
            job->error_code = io_stop_requested(job) ? RESULT_CANCELLED : RESULT_SOURCE_CHANGED;
            return false;
        }
        job->opened_inputs[f] = std::move(opened);
        job->input_stamps[f] = source_stamp(facts->url);
    }
    return true;
}

_SOURCE_STAMP source_stamp(const char* name) {
    struct stat status {};
    if (!name || ::stat(name, &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return {status.st_dev, status.st_ino, status.st_size,
            status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
}

void check_sources_after_run(_JOB_BLOCK* job) {
    if (job->error_code != RESULT_SUCCESS)
        return;
    for (int f = 0; f < job->input_file_count; ++f) {
        const _SOURCE_STAMP& opened = job->input_stamps[f];
        if (opened.size < 0 || !job->input_files[f])
            continue;
        // Another file put in its place (a copy renamed over it) left the one read whole.
        const _SOURCE_STAMP now = source_stamp(job->input_files[f]->url);
        if (now.device != opened.device || now.inode != opened.inode)
            continue;
        if (now.size != opened.size || now.modified_ns != opened.modified_ns) {
            job->error_code = RESULT_SOURCE_CHANGED;
            return;
        }
    }
}

std::vector<std::string> job_sources(const _JOB_BLOCK* job) {
    std::vector<std::string> sources;
    for (int i = 0; i < job->input_file_count; ++i)
        if (job->input_files[i] && job->input_files[i]->url)
            sources.emplace_back(job->input_files[i]->url);
    return sources;
}

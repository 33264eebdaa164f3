#include "media_probe.h"

#include "job_source.h"
#include "picture_orientation.h"
#include "source_metadata.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr const char* open_failed_message = "Failed to open video file!";

// Copies the picture and sound parameters of the chosen streams: a job converts its chosen
// streams, so the values of another stream of the same kind (the last one, say) would give
// the chosen one a wrong size or channel count. Without a choice the last stream's values
// remain. Every stream of a disabled kind is discarded.
void copy_source_parameters(_JOB_BLOCK* job, AVFormatContext* source) {
    const auto chosen = [](int choice, unsigned index) {
        return choice == 0 || choice == static_cast<int>(index) + 1;
    };
    for (unsigned i = 0; i < source->nb_streams; ++i) {
        AVStream* stream = source->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && job->video_disable)
            stream->discard = AVDISCARD_ALL;
        if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && job->audio_disable)
            stream->discard = AVDISCARD_ALL;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && chosen(job->video_stream_choice, i)) {
            // The size and shape of the picture as shown: a clip marked as turned a quarter
            // is converted upright.
            const bool turned = !is_cover_picture(stream) && stream_orientation(stream).swap;
            job->frame_width = turned ? parameters->height : parameters->width;
            job->frame_height = turned ? parameters->width : parameters->height;
            AVRational sample_aspect = av_guess_sample_aspect_ratio(source, stream, nullptr);
            if (turned && sample_aspect.num != 0)
                sample_aspect = av_inv_q(sample_aspect);
            job->frame_aspect = 0.0f;
            if (sample_aspect.num != 0 && job->frame_height != 0)
                job->frame_aspect = static_cast<float>(av_q2d(sample_aspect) * job->frame_width /
                                                       job->frame_height);
            job->pixel_format = parameters->format;
            // A rate the container does not know would leave a zero denominator behind. A
            // cover picture has no rate of its own (its time base, 1/90000, would read as
            // 90000 frames a second): it is shown at the job's rate.
            if (stream->r_frame_rate.num != 0 && stream->r_frame_rate.den != 0 &&
                !is_cover_picture(stream)) {
                job->frame_rate_num = stream->r_frame_rate.num;
                job->frame_rate_den = stream->r_frame_rate.den;
            }
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO &&
                   chosen(job->audio_stream_choice, i)) {
            job->audio_channels = parameters->ch_layout.nb_channels;
            job->audio_sample_rate = parameters->sample_rate;
        }
    }
}

// A moving picture goes before a cover picture; a cover picture is chosen only when the
// source has no other video.
void choose_default_streams(_JOB_BLOCK* job, const AVFormatContext* source) {
    for (const bool covers : {false, true}) {
        for (unsigned i = 0; i < source->nb_streams; ++i) {
            const AVStream* stream = source->streams[i];
            const AVCodecParameters* parameters = stream->codecpar;
            const bool video = parameters->codec_type == AVMEDIA_TYPE_VIDEO;
            const bool audio = parameters->codec_type == AVMEDIA_TYPE_AUDIO;
            if ((!video && !audio) || (video && is_cover_picture(stream) != covers) ||
                (audio && covers))
                continue;
            int& choice = video ? job->video_stream_choice : job->audio_stream_choice;
            if (choice == 0 && stream_codec_name(parameters).known)
                choice = static_cast<int>(i) + 1;
        }
    }
}

} // namespace

_STREAM_CODEC_NAME stream_codec_name(const AVCodecParameters* parameters) {
    _STREAM_CODEC_NAME result;
    result.known = true;
    const char* name = nullptr;
    if (const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id))
        name = decoder->name;
    else if (parameters->codec_id == AV_CODEC_ID_MPEG2TS)
        name = "mpeg2ts";
    else if (const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id))
        name = descriptor->name;
    if (name) {
        std::snprintf(result.name, sizeof result.name, "%s", name);
        return result;
    }
    result.known = false;
    std::snprintf(result.name, sizeof result.name, "Unknown Codec(%s)",
                  codec_tag_text(parameters->codec_tag).c_str());
    return result;
}

std::string codec_tag_text(uint32_t tag) {
    char bytes[4];
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>(tag >> (8 * i));
        printable = printable && std::isprint(static_cast<unsigned char>(bytes[i]));
    }
    char text[32];
    if (printable)
        std::snprintf(text, sizeof text, "%c%c%c%c / 0x%04X", bytes[0], bytes[1], bytes[2],
                      bytes[3], tag);
    else
        std::snprintf(text, sizeof text, "0x%04x", tag);
    return text;
}

_PROBE_RESULT probe_source(const char* source_path, const AVIOInterruptCB* interrupt) {
    _PROBE_RESULT result;
    auto job = std::make_unique<_JOB_BLOCK>();
    reset_job_block(job.get());

    int error = 0;
    InputContextPtr source = open_source_file(source_path, job.get(), error, nullptr, interrupt);
    if (!source) {
        // Not the file's fault: said as what it is.
        const bool out_of_files = error == AVERROR(EMFILE) || error == AVERROR(ENFILE);
        result.message =
            out_of_files ? result_code_text(RESULT_TOO_MANY_FILES) : open_failed_message;
        return result;
    }
    if (avformat_find_stream_info(source.get(), nullptr) < 0 && job->verbosity >= 0) {
        char message[TEXT_SIZE];
        std::snprintf(message, sizeof message, "%s: could not find codec parameters\n",
                      source_path);
        result.message = message;
        return result;
    }
    choose_default_streams(job.get(), source.get());

    int64_t start_time = 0;
    if (!job->keep_input_timestamps && source->start_time != AV_NOPTS_VALUE)
        start_time = source->start_time;
    job->input_ts_offsets[0] = job->input_ts_offset - start_time;
    copy_source_parameters(job.get(), source.get());
    // The file is closed here; the conversion opens it again.
    job->input_files[0] = source_facts(source.get(), source_path);
    if (!job->input_files[0]) {
        result.message = open_failed_message;
        return result;
    }
    job->input_file_count = 1;

    job->input_format = nullptr;
    job->output_format = nullptr;
    job->image_format = nullptr;
    job->input_device = nullptr;
    job->input_channel = 0;
    job->native_rate_input = 0;
    result.job = std::move(job);
    return result;
}

namespace {

bool is_sound_only(const OutputProfile* profile) {
    return profile && is_sound_only_family(profile->page_family);
}

} // namespace

void apply_profile(const OutputProfile* profile, _JOB_BLOCK* job, const char* default_output_dir) {
    if (!profile->preset)
        return;
    // The sound-only presets switch video off and the video presets leave the switch alone:
    // a job moved from a sound profile to a video profile would otherwise convert to a
    // file without pictures. A user's own "Disable Video" on a video profile is kept.
    const bool video_off_by_sound_profile =
        job->video_disable && is_sound_only(find_profile_by_name(job->profile_name));
    job->make_psp_thumbnail = 0;
    run_preset(profile, job);
    if (video_off_by_sound_profile && !is_sound_only(profile))
        job->video_disable = 0;
    make_default_output_name(job, profile, default_output_dir);
}

bool make_default_output_name(_JOB_BLOCK* job, const OutputProfile* profile,
                              const char* default_output_dir) {
    std::string_view base = job->output_file_name;
    if (base.empty()) {
        if (job->input_file_count == 0 || !job->input_files[0])
            return false;
        base = job->input_files[0]->url;
    }
    if (const auto slash = base.rfind('/'); slash != std::string_view::npos)
        base.remove_prefix(slash + 1);
    if (const auto dot = base.rfind('.'); dot != std::string_view::npos)
        base = base.substr(0, dot);

    std::string name = default_output_dir ? default_output_dir : "";
    if (!name.empty() && name.back() != '/')
        name += '/';
    name.append(base).append(".").append(profile->extension);
    if (name.size() >= TEXT_SIZE)
        return false;
    copy_text(job->output_file_name, name.c_str());
    return true;
}

_PROBE_RESULT create_job(const char* source_path, const OutputProfile* profile,
                         const char* default_output_dir, const AVIOInterruptCB* interrupt) {
    _PROBE_RESULT result = probe_source(source_path, interrupt);
    if (!result.job)
        return result;
    apply_profile(profile, result.job.get(), default_output_dir);
    make_default_output_name(result.job.get(), profile, default_output_dir);
    return result;
}

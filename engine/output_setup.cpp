#include "output_setup.h"

#include "encoder_availability.h"
#include "encoder_fields.h"
#include "encoder_picture_limits.h"
#include "io_interrupt.h"
#include "job_source.h"
#include "open_file_limit.h"
#include "option_parsers.h"
#include "rc_equation.h"
#include "sound_layout.h"
#include "source_metadata.h"
#include "start_seek.h"
#include "video_encoder_settings.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace {

// The muxer of the console's format writes a file only with one picture and one sound
// stream; without them it refuses the header, which would blame the codec parameters.
bool needs_pictures_and_sound(const AVOutputFormat* format) {
    return std::string_view(format->name) == "psp";
}

bool is_mp4_family(const AVOutputFormat* format) {
    const std::string_view name = format->name;
    return name == "mp4" || name == "mov" || name == "ipod";
}

// The codec the job names for the stream, else the container's choice for the output name.
AVCodecID stream_codec(const _JOB_BLOCK* job, const AVFormatContext* container, int job_codec,
                       AVMediaType type) {
    if (job_codec)
        return static_cast<AVCodecID>(job_codec);
    return av_guess_codec(container->oformat, nullptr, job->output_file_name, nullptr, type);
}

// The job's codec options for this kind of stream, and the container's global header. The
// header flag is set on this encoder only: the job's own options stay free of it, so a later
// run into a container without global headers does not inherit it.
void take_job_options(const _JOB_BLOCK* job, AVCodecContext* encoder,
                      const AVFormatContext* container, int media_flag) {
    copy_job_codec_options(job, encoder, media_flag);
    if (container->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

// One fixed quantizer for every frame of the stream.
void use_fixed_quality(_OUTPUT_STREAM* output, float qscale) {
    AVCodecContext* encoder = output->encoder_context.get();
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    output->frame_quality = static_cast<int>(FF_QP2LAMBDA * qscale);
    encoder->global_quality = output->frame_quality;
}

AVRational absolute_difference(AVRational a, AVRational b) {
    const AVRational difference = av_sub_q(a, b);
    return difference.num < 0 ? AVRational{-difference.num, difference.den} : difference;
}

AVPixelFormat choose_pixel_format(int wanted, const AVCodec* encoder) {
    const auto format = static_cast<AVPixelFormat>(wanted);
    if (!encoder || !encoder->pix_fmts)
        return wanted < 0 ? AV_PIX_FMT_YUV420P : format;
    for (const AVPixelFormat* entry = encoder->pix_fmts; *entry != AV_PIX_FMT_NONE; ++entry)
        if (*entry == format)
            return format;
    return encoder->pix_fmts[0];
}

// An encoder that publishes its sample rates gets the nearest one it has.
int choose_sample_rate(int wanted, const AVCodec* encoder) {
    if (!encoder || !encoder->supported_samplerates)
        return wanted;
    int best = encoder->supported_samplerates[0];
    for (const int* rate = encoder->supported_samplerates; *rate; ++rate)
        if (std::llabs(int64_t{*rate} - wanted) < std::llabs(int64_t{best} - wanted))
            best = *rate;
    return best;
}

AVSampleFormat choose_sample_format(const AVCodec* encoder) {
    if (!encoder || !encoder->sample_fmts)
        return AV_SAMPLE_FMT_S16;
    return encoder->sample_fmts[0];
}

// Bits per sample of the sound the job converts (the chosen stream, else the first), when
// the source stores them as integers; 0 otherwise.
int source_sample_bits(const _JOB_BLOCK* job) {
    const AVFormatContext* input = job->input_file_count > 0 ? job->input_files[0].get() : nullptr;
    for (unsigned i = 0; input && i < input->nb_streams; ++i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        const bool chosen =
            job->audio_stream_choice == 0 || job->audio_stream_choice == static_cast<int>(i) + 1;
        if (parameters->codec_type != AVMEDIA_TYPE_AUDIO || !chosen)
            continue;
        if (parameters->bits_per_raw_sample > 0)
            return parameters->bits_per_raw_sample;
        const auto format = static_cast<AVSampleFormat>(parameters->format);
        return format == AV_SAMPLE_FMT_S32 || format == AV_SAMPLE_FMT_S32P ? 32 : 0;
    }
    return 0;
}

// A lossless encoder (FLAC) keeps a source of more than 16 bits in its 32-bit format, at
// up to 24 bits: its first format would cut the sound to 16 bits.
void keep_source_depth(const _JOB_BLOCK* job, AVCodecContext* context, const AVCodec* encoder) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(context->codec_id);
    const int bits = source_sample_bits(job);
    if (!encoder || !encoder->sample_fmts || !descriptor ||
        !(descriptor->props & AV_CODEC_PROP_LOSSLESS) || bits <= 16)
        return;
    for (const AVSampleFormat* format = encoder->sample_fmts; *format != AV_SAMPLE_FMT_NONE;
         ++format) {
        if (*format == AV_SAMPLE_FMT_S32 || *format == AV_SAMPLE_FMT_S32P) {
            context->sample_fmt = *format;
            context->bits_per_raw_sample = std::min(bits, 24);
            return;
        }
    }
}

_OUTPUT_STREAM* new_output_stream(_JOB_BLOCK* job, _OUTPUT_FILE* file, AVCodecID codec_id,
                                  const AVCodec* encoder, AVMediaType type) {
    AVStream* stream = avformat_new_stream(file->container.get(), nullptr);
    if (!stream) {
        job->error_code = RESULT_STREAM_ALLOC;
        return nullptr;
    }
    stream->id = static_cast<int>(file->container->nb_streams) - 1;
    _OUTPUT_STREAM& output = file->streams.emplace_back();
    output.stream = stream;
    output.encoder = encoder;
    output.encoder_context.reset(avcodec_alloc_context3(output.encoder));
    if (!output.encoder_context) {
        file->streams.pop_back();
        job->error_code = RESULT_STREAM_ALLOC;
        return nullptr;
    }
    output.encoder_context->codec_type = type;
    output.encoder_context->codec_id = codec_id;
    return &output;
}

// "Author" goes under the key the container reads: RealMedia keeps its own "author",
// every other container reads "artist".
void copy_descriptive_texts(const _JOB_BLOCK* job, AVFormatContext* container) {
    const bool real_media = std::string_view(container->oformat->name) == "rm";
    const std::pair<const char*, const std::string*> texts[] = {
        {"title", &job->title},
        {real_media ? "author" : "artist", &job->author},
        {"copyright", &job->copyright},
        {"comment", &job->comment},
    };
    for (const auto& [key, text] : texts)
        if (!text->empty())
            av_dict_set(&container->metadata, key, text->substr(0, 511).c_str(), 0);
    if (job->output_timestamp > 0) {
        const std::time_t seconds = static_cast<std::time_t>(job->output_timestamp);
        std::tm utc{};
        char iso[32];
        if (gmtime_r(&seconds, &utc) && std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%SZ", &utc))
            av_dict_set(&container->metadata, "creation_time", iso, 0);
    }
}

// The muxer options the old context fields became; a muxer without one ignores it.
void apply_muxer_settings(const _JOB_BLOCK* job, AVFormatContext* container) {
    const auto set_if_known = [container](const char* name, int64_t value) {
        if (av_opt_find(container, name, nullptr, 0, AV_OPT_SEARCH_CHILDREN))
            av_opt_set_int(container, name, value, AV_OPT_SEARCH_CHILDREN);
    };
    if (job->mux_packet_size > 0)
        container->packet_size = static_cast<unsigned>(job->mux_packet_size);
    if (job->mux_rate > 0)
        set_if_known("muxrate", job->mux_rate);
    set_if_known("preload", static_cast<int64_t>(job->mux_preload * 1000000));
    container->max_delay = static_cast<int>(job->mux_max_delay * 1000000);
    if (std::string_view(container->oformat->name) == "gif")
        set_if_known("loop", job->loop_output);
    // The index before the media data: a browser starts playing before the download ends.
    if (job->faststart && is_mp4_family(container->oformat))
        av_opt_set(container, "movflags", "+faststart", AV_OPT_SEARCH_CHILDREN);
}

// The source's audio tracks, each of which becomes one output track; the transcoding set-up
// gives the chosen one the first.
int source_audio_tracks(const _JOB_BLOCK* job) {
    int tracks = 0;
    for (int i = 0; i < job->input_file_count; ++i) {
        const AVFormatContext* input = job->input_files[i].get();
        for (unsigned s = 0; input && s < input->nb_streams; ++s)
            tracks += input->streams[s]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
                      input->streams[s]->discard != AVDISCARD_ALL;
    }
    return tracks;
}

// A seek there would "succeed" at the last seek point, which may be the first picture, and
// the output would hold data from before the offset under negative times.
bool starts_past_the_end(const _JOB_BLOCK* job) {
    if (job->input_file_count <= 0 || !job->input_files[0])
        return false;
    const int64_t duration = job->input_files[0]->duration;
    return duration != AV_NOPTS_VALUE && job->start_offset >= duration;
}

} // namespace

AVRational choose_frame_rate(AVRational wanted, const AVRational* supported) {
    AVRational best = supported[0];
    for (const AVRational* entry = supported; entry->den; ++entry)
        if (av_cmp_q(absolute_difference(*entry, wanted), absolute_difference(best, wanted)) < 0)
            best = *entry;
    return best;
}

AVRational limit_time_base(AVRational time_base) {
    // Decimal rates arrive as x/1001000 ("25" is 25025000/1001000): in lowest terms they
    // often fit as they are, and cutting them to 65280 would make 25 fps 25.002.
    av_reduce(&time_base.num, &time_base.den, time_base.num, time_base.den, INT_MAX);
    if (time_base.den <= 65535)
        return time_base;
    // Never a numerator of 0: a rate above 65280 frames a second keeps the highest there is.
    return {std::max(1, static_cast<int>(time_base.num / (time_base.den / 65280.0))), 65280};
}

void add_video_stream(_JOB_BLOCK* job, _OUTPUT_FILE* file) {
    AVFormatContext* container = file->container.get();
    const AVCodecID codec_id =
        stream_codec(job, container, job->video_codec_id, AVMEDIA_TYPE_VIDEO);
    const AVCodec* video_encoder = job_video_encoder(job, codec_id);
    if (const int refused = check_video_encoder_settings(job, video_encoder)) {
        job->error_code = refused;
        return;
    }
    _OUTPUT_STREAM* output =
        new_output_stream(job, file, codec_id, video_encoder, AVMEDIA_TYPE_VIDEO);
    if (!output)
        return;
    AVCodecContext* encoder = output->encoder_context.get();

    take_job_options(job, encoder, container, AV_OPT_FLAG_VIDEO_PARAM);

    encoder->bit_rate = job->video_bitrate;
    encoder->bit_rate_tolerance = job->video_bitrate_tolerance;
    AVRational time_base{job->frame_rate_den, job->frame_rate_num};
    if (output->encoder && output->encoder->supported_framerates)
        time_base =
            av_inv_q(choose_frame_rate(av_inv_q(time_base), output->encoder->supported_framerates));
    encoder->time_base = limit_time_base(time_base);
    encoder->framerate = av_inv_q(encoder->time_base);

    // The block may carry any size and bands (set by other means than the settings rules).
    const int64_t width = int64_t{job->frame_width} + job->pad_left + job->pad_right;
    const int64_t height = int64_t{job->frame_height} + job->pad_top + job->pad_bottom;
    if (!is_picture_size_usable(width, height)) {
        job->error_code = RESULT_PICTURE_TOO_LARGE;
        return;
    }
    if (!encoder_picture_problem(*job, codec_id, width, height).empty()) {
        job->error_code = RESULT_ENCODER_PICTURE_SIZE;
        return;
    }
    encoder->width = static_cast<int>(width);
    encoder->height = static_cast<int>(height);
    if (job->frame_aspect > 0 && job->frame_width > 0) {
        const AVRational aspect = av_d2q(
            static_cast<double>(job->frame_aspect) * job->frame_height / job->frame_width, 255);
        encoder->sample_aspect_ratio = aspect;
        output->stream->sample_aspect_ratio = aspect;
    }
    encoder->pix_fmt = choose_pixel_format(job->pixel_format, output->encoder);
    encoder->gop_size = job->intra_only ? 0 : job->gop_size;
    if (job->video_qscale != 0 || job->keep_source_quality)
        use_fixed_quality(output, job->video_qscale);
    if (job->max_b_frames)
        encoder->max_b_frames = job->max_b_frames;
    if (!apply_video_encoder_fields(job, encoder)) {
        job->error_code = RESULT_RC_OVERRIDE;
        return;
    }
    if (!rc_equation_problem(job->rc_equation.c_str()).empty()) {
        job->error_code = RESULT_RC_EQUATION;
        return;
    }
    apply_video_encoder_settings(job, encoder);
    // Phones and Apple's players take HEVC in MP4 only under this tag.
    if (codec_id == AV_CODEC_ID_HEVC && is_mp4_family(container->oformat))
        encoder->codec_tag = MKTAG('h', 'v', 'c', '1');
}

void add_audio_stream(_JOB_BLOCK* job, _OUTPUT_FILE* file) {
    AVFormatContext* container = file->container.get();
    const AVCodecID codec_id =
        stream_codec(job, container, job->audio_codec_id, AVMEDIA_TYPE_AUDIO);
    _OUTPUT_STREAM* output = new_output_stream(
        job, file, codec_id, first_encoder_opening_here(codec_id), AVMEDIA_TYPE_AUDIO);
    if (!output)
        return;
    AVCodecContext* encoder = output->encoder_context.get();

    take_job_options(job, encoder, container, AV_OPT_FLAG_AUDIO_PARAM);

    encoder->bit_rate = job->audio_bitrate;
    if (job->audio_qscale > AUDIO_QSCALE_UNSET)
        use_fixed_quality(output, job->audio_qscale);
    encoder->strict_std_compliance = job->strict;
    encoder->thread_count = job->thread_count;
    // The count the job holds; set-up fits it to each track's source.
    choose_channel_layout(encoder, job->audio_channels > 0 ? job->audio_channels : 2,
                          output->encoder);
    encoder->sample_rate = choose_sample_rate(job->audio_sample_rate, output->encoder);
    encoder->sample_fmt = choose_sample_format(output->encoder);
    keep_source_depth(job, encoder, output->encoder);
    encoder->time_base = {1, encoder->sample_rate};
}

_WANTED_STREAMS wanted_streams(const _JOB_BLOCK* job, const AVOutputFormat* format) {
    bool video_wanted = format->video_codec != AV_CODEC_ID_NONE || job->video_codec_id != 0;
    bool audio_wanted = format->audio_codec != AV_CODEC_ID_NONE || job->audio_codec_id != 0;
    if (job->input_file_count > 0) {
        bool has_video = false;
        bool has_audio = false;
        for (int i = 0; i < job->input_file_count; ++i) {
            const AVFormatContext* input = job->input_files[i].get();
            for (unsigned s = 0; input && s < input->nb_streams; ++s) {
                const AVMediaType type = input->streams[s]->codecpar->codec_type;
                has_video |= type == AVMEDIA_TYPE_VIDEO;
                has_audio |= type == AVMEDIA_TYPE_AUDIO;
            }
        }
        video_wanted &= has_video;
        audio_wanted &= has_audio;
    }
    if (job->audio_disable)
        audio_wanted = false;
    if (job->video_disable)
        video_wanted = false;
    return {video_wanted, audio_wanted};
}

int format_streams_result(const AVOutputFormat* format, _WANTED_STREAMS streams) {
    if (!streams.video && !streams.audio)
        return RESULT_SUCCESS; // no streams at all: said as such once none could be made
    if (needs_pictures_and_sound(format) && !(streams.video && streams.audio))
        return streams.video ? RESULT_NEEDS_SOUND : RESULT_NEEDS_PICTURES;
    // A format with a codec of one kind only holds that kind (image2: pictures); alone, a
    // stream of the other kind would be written as if it were one of those.
    const bool takes_video = format->video_codec != AV_CODEC_ID_NONE;
    const bool takes_audio = format->audio_codec != AV_CODEC_ID_NONE;
    if (!streams.video && takes_video && !takes_audio)
        return RESULT_NEEDS_PICTURES;
    if (!streams.audio && takes_audio && !takes_video)
        return RESULT_NEEDS_SOUND;
    return RESULT_SUCCESS;
}

void open_job_output(_JOB_BLOCK* job, const std::vector<const _NAMED_FILE*>& protected_files) {
    job->write_error = 0;
    job->changed_settings.clear();
    if (job->output_file_name[0] == '\0') {
        job->error_code = RESULT_EMPTY_OUTPUT_NAME;
        return;
    }
    if (!job->output_format)
        job->output_format = av_guess_format(nullptr, job->output_file_name, nullptr);
    if (!job->output_format) {
        job->error_code = RESULT_NO_OUTPUT_FORMAT;
        return;
    }
    // Before anything reads the source: its tags, chapters and cover come from the file.
    if (!open_job_sources(job))
        return;
    AVFormatContext* allocated = nullptr;
    if (avformat_alloc_output_context2(&allocated, job->output_format, nullptr,
                                       job->output_file_name) < 0 ||
        !allocated) {
        job->error_code = RESULT_NO_OUTPUT_FORMAT;
        return;
    }
    auto file = std::make_unique<_OUTPUT_FILE>();
    file->container.reset(allocated);
    AVFormatContext* container = allocated;
    const AVOutputFormat* format = job->output_format;

    const _WANTED_STREAMS wanted = wanted_streams(job, format);
    const bool video_wanted = wanted.video;
    const bool audio_wanted = wanted.audio;

    if (video_wanted) {
        add_video_stream(job, file.get());
        if (job->error_code != RESULT_SUCCESS)
            return;
    }
    if (audio_wanted) {
        const int tracks = job->all_audio_tracks ? source_audio_tracks(job) : 1;
        for (int track = 0; track < std::max(tracks, 1); ++track)
            add_audio_stream(job, file.get());
    }
    if (container->nb_streams == 0) {
        job->error_code = RESULT_NO_STREAMS;
        return;
    }
    if (const int refused = format_streams_result(format, wanted)) {
        job->error_code = refused;
        return;
    }
    // The source's own tags first: the texts typed for the job replace them.
    if (job->keep_source_metadata) {
        copy_source_tags(job, container);
        add_cover_art(job, file.get());
        if (!copy_source_chapters(job, container)) {
            job->error_code = RESULT_STREAM_ALLOC;
            return;
        }
    }
    copy_descriptive_texts(job, container);
    job->output_files[job->output_file_count++] = std::move(file);

    if ((format->flags & AVFMT_NEEDNUMBER) && !av_filename_number_test(job->output_file_name)) {
        job->error_code = RESULT_FRAME_NUMBER_PATTERN;
        return;
    }
    // Refused before any file is touched: there is nothing to convert.
    if (starts_past_the_end(job)) {
        job->error_code = RESULT_START_PAST_END;
        return;
    }
    if (!(format->flags & AVFMT_NOFILE)) {
        // Replacing the file would destroy the job's own source or one another job reads.
        std::vector<_NAMED_FILE> own_sources;
        for (const std::string& source : job_sources(job))
            own_sources.push_back(take_named_file(source));
        std::vector<const _NAMED_FILE*> own;
        for (const _NAMED_FILE& source : own_sources)
            own.push_back(&source);
        if (names_one_of_files(job->output_file_name, own) ||
            names_one_of_files(job->output_file_name, protected_files)) {
            job->error_code = RESULT_OUTPUT_IS_SOURCE;
            return;
        }
        // Any existing file of that name is replaced without question, but only once the
        // new one is complete; a folder is never replaced. Opening a pipe waits for its
        // reader; a stop ends that wait as a stop.
        if (const int failed = open_output_file(*job->output_files[job->output_file_count - 1],
                                                job->output_file_name, job_io_interrupt(job));
            failed < 0) {
            // An older file of that name that could not be replaced is kept: the new one
            // could not be written beside it.
            std::error_code error;
            job->error_code = io_stop_requested(job)      ? RESULT_CANCELLED
                              : open_file_limit_reached() ? RESULT_TOO_MANY_FILES
                              : std::filesystem::is_regular_file(job->output_file_name, error)
                                  ? RESULT_OUTPUT_WRITE
                                  : RESULT_OUTPUT_OPEN;
            job->write_error = failed;
            return;
        }
    }
    // Output parameters are no separate step any more: the muxer checks them when the
    // header is written (code 22).
    apply_muxer_settings(job, container);
    if (job->input_file_count > 0 && job->opened_inputs[0])
        seek_to_start(job);
}

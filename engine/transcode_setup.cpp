#include "transcode_setup.h"

#include "audio_path.h"
#include "codec_log.h"
#include "encoder_fields.h"
#include "output_setup.h"
#include "packet_writer.h"
#include "pass_log.h"
#include "sound_layout.h"
#include "source_metadata.h"
#include "transcode_state.h"
#include "video_path.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

void build_input_tables(TranscodeRun& run) {
    _JOB_BLOCK* job = run.job;
    for (int f = 0; f < job->input_file_count; ++f) {
        AVFormatContext* input = job->opened_inputs[f].get();
        InputFileState& file = run.input_files.emplace_back();
        file.first_stream = static_cast<int>(run.input_streams.size());
        file.stream_count = input ? static_cast<int>(input->nb_streams) : 0;
        for (int s = 0; s < file.stream_count; ++s) {
            InputStreamState& ist = run.input_streams.emplace_back();
            ist.file_index = f;
            ist.stream_index = s;
            ist.stream = input->streams[s];
        }
    }
}

void build_output_table(TranscodeRun& run) {
    _JOB_BLOCK* job = run.job;
    for (int f = 0; f < job->output_file_count; ++f) {
        auto& streams = job->output_files[f]->streams;
        for (size_t s = 0; s < streams.size(); ++s) {
            OutputStreamState& ost = run.output_streams.emplace_back();
            ost.file_index = f;
            ost.stream_index = static_cast<int>(s);
            ost.output = &streams[s];
        }
    }
}

AVMediaType media_type(const InputStreamState& ist) {
    return ist.stream->codecpar->codec_type;
}

// A choice counts only when it names a stream of the right kind in the first input.
int preferred_source(const TranscodeRun& run, int choice, AVMediaType type) {
    if (choice <= 0 || run.input_files.empty())
        return -1;
    const InputFileState& file = run.input_files[0];
    if (choice - 1 >= file.stream_count)
        return -1;
    const int index = file.first_stream + choice - 1;
    return media_type(run.input_streams[index]) == type ? index : -1;
}

bool choose_sources(TranscodeRun& run) {
    const int preferred_video =
        preferred_source(run, run.job->video_stream_choice, AVMEDIA_TYPE_VIDEO);
    const int preferred_audio =
        preferred_source(run, run.job->audio_stream_choice, AVMEDIA_TYPE_AUDIO);
    for (OutputStreamState& ost : run.output_streams) {
        const AVMediaType type = ost.encoder()->codec_type;
        int source = type == AVMEDIA_TYPE_AUDIO   ? preferred_audio
                     : type == AVMEDIA_TYPE_VIDEO ? preferred_video
                                                  : -1;
        if (source >= 0 && !run.input_streams[source].available)
            source = -1;
        // A cover picture only when no moving picture is left.
        for (const bool covers : {false, true})
            for (size_t i = 0; source < 0 && i < run.input_streams.size(); ++i)
                if (run.input_streams[i].available && media_type(run.input_streams[i]) == type &&
                    is_cover_picture(run.input_streams[i].stream) == covers)
                    source = static_cast<int>(i);
        for (size_t i = run.input_streams.size(); source < 0 && i-- > 0;)
            if (media_type(run.input_streams[i]) == type)
                source = static_cast<int>(i);
        if (source < 0) {
            run.job->error_code = RESULT_NO_MATCHING_INPUT;
            return false;
        }
        run.input_streams[source].available = false;
        ost.source = ost.sync_source = source;
        ost.encoding_needed = true;
        run.input_streams[source].decoding_needed = true;
    }
    return true;
}

void decide_picture_path(const _JOB_BLOCK* job, OutputStreamState& ost,
                         const InputStreamState& ist) {
    const AVCodecContext* encoder = ost.encoder();
    const int W = encoder->width;
    const int H = encoder->height;
    // The decoder's size (a low-resolution decoding setting makes it smaller than the
    // stream's), upright.
    int w = 0;
    int h = 0;
    upright_size(ist, &w, &h);
    const bool no_crop = !job->crop_top && !job->crop_bottom && !job->crop_left && !job->crop_right;
    const bool no_pad = !job->pad_top && !job->pad_bottom && !job->pad_left && !job->pad_right;
    if (W == w && H == h && no_crop && no_pad)
        return;
    // Cropping or padding alone only when the other is not asked for as well.
    if (no_pad && w - job->crop_left - job->crop_right == W &&
        h - job->crop_top - job->crop_bottom == H) {
        ost.picture.video_crop = true;
        ost.picture.crop_top = job->crop_top;
        ost.picture.crop_left = job->crop_left;
        return;
    }
    ost.picture.pad_top = job->pad_top;
    ost.picture.pad_bottom = job->pad_bottom;
    ost.picture.pad_left = job->pad_left;
    ost.picture.pad_right = job->pad_right;
    if (no_crop && w + job->pad_left + job->pad_right == W &&
        h + job->pad_top + job->pad_bottom == H)
        ost.picture.video_pad = true;
    else
        ost.picture.video_resample = true;
}

// A change of the job's settings, said after the job's result.
void add_changed_setting(_JOB_BLOCK* job, const std::string& change) {
    if (!job->changed_settings.empty())
        job->changed_settings += "; ";
    job->changed_settings += change;
}

// A value the user asked for that the encoder does not take: said in the codec log and
// after the job's result.
void note_changed_setting(_JOB_BLOCK* job, AVCodecContext* encoder, const char* change) {
    av_log(encoder, AV_LOG_WARNING, "%s, the nearest this encoder takes\n", change);
    add_changed_setting(job, change);
}

// Without an asked-for rate (the job's is still the source's) the pictures keep the
// source's times, in its time base (at most as fine as the encoders take): a variable
// rate stays variable, with no picture repeated or dropped. A cover picture is shown at
// the job's rate, and an encoder with a list of rates takes only those.
void keep_source_times(const _JOB_BLOCK* job, OutputStreamState& ost, const InputStreamState& ist) {
    AVCodecContext* encoder = ost.encoder();
    const AVRational job_rate{job->frame_rate_num, job->frame_rate_den};
    if (!job->keep_source_times || job_rate.den <= 0 ||
        av_cmp_q(job_rate, ist.stream->r_frame_rate) != 0 || is_cover_picture(ist.stream) ||
        (ost.output->encoder && ost.output->encoder->supported_framerates) ||
        ist.stream->time_base.num <= 0 || ist.stream->time_base.den <= 0)
        return;
    ost.picture.keep_times = true;
    encoder->time_base = limit_time_base(ist.stream->time_base);
}

// Each track's channels fitted to its source before its path is chosen; the first track
// is the job's chosen sound.
void fit_channels(TranscodeRun& run) {
    bool first_track = true;
    int chosen_channels = 0;
    for (OutputStreamState& ost : run.output_streams) {
        AVCodecContext* encoder = ost.encoder();
        if (encoder->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        const AVCodecParameters* source = run.input_streams[ost.source].stream->codecpar;
        if (first_track)
            chosen_channels = source->ch_layout.nb_channels;
        const std::string change = fit_sound_channels(run.job, encoder, ost.output->encoder, source,
                                                      chosen_channels, first_track);
        if (!change.empty()) {
            av_log(encoder, AV_LOG_INFO, "%s\n", change.c_str());
            add_changed_setting(run.job, change);
        }
        first_track = false;
    }
}

bool is_downmixing_decoder(AVCodecID id) {
    return id == AV_CODEC_ID_AC3 || id == AV_CODEC_ID_EAC3 || id == AV_CODEC_ID_DTS;
}

// AC-3 and DTS decoders deliver stereo or mono themselves; any other change of channels
// or rate goes through the resampler.
void decide_sound_path(OutputStreamState& ost, InputStreamState& ist, const char** downmix) {
    const AVCodecParameters* source = ist.stream->codecpar;
    const AVCodecContext* encoder = ost.encoder();
    const int out_channels = encoder->ch_layout.nb_channels;
    const bool same_rate = source->sample_rate == encoder->sample_rate;
    const bool same_channels = source->ch_layout.nb_channels == out_channels;
    *downmix = nullptr;
    if (same_channels) {
        ost.sound.audio_resample = !same_rate;
    } else if (is_downmixing_decoder(source->codec_id) && out_channels <= 2) {
        *downmix = out_channels == 1 ? "mono" : "stereo";
        ost.sound.audio_resample = !same_rate;
    } else {
        ost.sound.audio_resample = true;
    }
}

// An encoder that keeps its statistics in a file of its own (x264) is given the job's name
// for them; the others hand their statistics over, written to that name here.
bool open_pass_logs(TranscodeRun& run) {
    for (size_t i = 0; i < run.output_streams.size(); ++i) {
        OutputStreamState& ost = run.output_streams[i];
        AVCodecContext* encoder = ost.encoder();
        if (!(encoder->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)))
            continue;
        const std::string name = pass_log_name(run.job->output_file_name, static_cast<int>(i));
        const bool own_file =
            encoder->priv_data &&
            av_opt_set(encoder->priv_data, "stats", name.c_str(), AV_OPT_SEARCH_CHILDREN) >= 0;
        if (encoder->flags & AV_CODEC_FLAG_PASS1) {
            if (own_file)
                continue;
            ost.pass_log.reset(std::fopen(name.c_str(), "w"));
            if (!ost.pass_log) {
                run.job->error_code = RESULT_LOG_FILE;
                return false;
            }
        } else {
            std::unique_ptr<FILE, FileClose> log(std::fopen(name.c_str(), "r"));
            if (!log) {
                run.job->error_code = RESULT_LOG_FILE;
                return false;
            }
            char buffer[4096];
            size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof buffer, log.get())) > 0)
                ost.stats_in.append(buffer, read);
            encoder->stats_in = ost.stats_in.data();
        }
    }
    return true;
}

// The MPEG program-stream muxers size their pack headers from the streams' CPB
// properties; a constant-quality or unconstrained encoder reports a maximum of 0 there,
// which the muxer would replace by an absurd rate, so its average rate stands in.
void copy_encoder_side_data(const AVCodecContext* encoder, AVStream* stream) {
    for (int i = 0; i < encoder->nb_coded_side_data; ++i) {
        const AVPacketSideData& side = encoder->coded_side_data[i];
        uint8_t* copy = av_stream_new_side_data(stream, side.type, side.size);
        if (!copy)
            continue;
        std::memcpy(copy, side.data, side.size);
        if (side.type == AV_PKT_DATA_CPB_PROPERTIES && side.size >= sizeof(AVCPBProperties)) {
            auto* properties = reinterpret_cast<AVCPBProperties*>(copy);
            if (properties->max_bitrate <= 0)
                properties->max_bitrate = encoder->bit_rate;
        }
    }
}

struct ParametersFree {
    void operator()(AVCodecParameters* parameters) const { avcodec_parameters_free(&parameters); }
};

// A new encoder context made from the saved parameters of one whose open failed: libvorbis
// cannot be opened twice on one context, and a failed open clears its channel layout.
CodecContextPtr fresh_audio_encoder(const AVCodecParameters* parameters, const AVCodecContext* used,
                                    const AVCodec* codec) {
    CodecContextPtr fresh(avcodec_alloc_context3(codec));
    if (!fresh || avcodec_parameters_to_context(fresh.get(), parameters) < 0)
        return nullptr;
    fresh->flags = used->flags;
    fresh->time_base = used->time_base;
    fresh->strict_std_compliance = used->strict_std_compliance;
    fresh->thread_count = used->thread_count;
    fresh->debug = used->debug;
    return fresh;
}

// Tags the context's lines in the codec log with its role and stream, so that two codecs of
// one kind are told apart: "video encoder libx264 #0", "audio decoder aac #1".
void name_in_codec_log(const AVCodecContext* context, const char* role, const std::string& stream) {
    const char* type = av_get_media_type_string(context->codec_type);
    name_codec_log_object(context, std::string(type ? type : "data") + " " + role + " " +
                                       (context->codec ? context->codec->name : "none") + " #" +
                                       stream);
}

// The Vorbis and MP2 encoders refuse a bit rate above what they can spend on the sound
// (224 kbit/s of the Ogg and MP2 profiles is too much for 22050 Hz): they get the highest
// lower rate they take.
int open_encoder(_OUTPUT_STREAM* output, const std::string& stream) {
    AVCodecContext* encoder = output->encoder_context.get();
    name_in_codec_log(encoder, "encoder", stream);
    const bool may_lower =
        (encoder->codec_id == AV_CODEC_ID_VORBIS || encoder->codec_id == AV_CODEC_ID_MP2) &&
        encoder->bit_rate > 0 && !(encoder->flags & AV_CODEC_FLAG_QSCALE);
    std::unique_ptr<AVCodecParameters, ParametersFree> parameters(
        may_lower ? avcodec_parameters_alloc() : nullptr);
    if (parameters && avcodec_parameters_from_context(parameters.get(), encoder) < 0)
        parameters.reset();
    int result = avcodec_open2(encoder, output->encoder, nullptr);
    if (result >= 0 || !parameters)
        return result;
    static constexpr int64_t lower_rates[] = {192000, 160000, 128000, 112000, 96000,
                                              80000,  64000,  48000,  32000};
    const int64_t wanted = encoder->bit_rate;
    for (const int64_t rate : lower_rates) {
        if (rate >= wanted)
            continue;
        CodecContextPtr fresh =
            fresh_audio_encoder(parameters.get(), output->encoder_context.get(), output->encoder);
        if (!fresh)
            return result;
        fresh->bit_rate = rate;
        name_in_codec_log(fresh.get(), "encoder", stream);
        output->encoder_context = std::move(fresh);
        result = avcodec_open2(output->encoder_context.get(), output->encoder, nullptr);
        if (result >= 0) {
            av_log(output->encoder_context.get(), AV_LOG_WARNING,
                   "bit rate %lld too high for this sound, %lld used\n",
                   static_cast<long long>(wanted), static_cast<long long>(rate));
            break;
        }
    }
    return result;
}

// The multiples some encoders need the picture's width and height to be; 1 for the others.
struct SizeMultiple {
    int width = 1;
    int height = 1;
};

SizeMultiple size_multiple(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_WMV1:
    case AV_CODEC_ID_WMV2:
        return {2, 1};
    case AV_CODEC_ID_H263P:
    case AV_CODEC_ID_RV20:
        return {4, 4};
    case AV_CODEC_ID_RV10:
        return {16, 16};
    // x264, x265 and SVT-AV1 take 4:2:0 pictures of even sizes only.
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_AV1:
        return {2, 2};
    default:
        return {};
    }
}

// The multiple of `step` nearest to `value` (the lower one of two), at least `step`.
int nearest_multiple(int value, int step) {
    return std::max(step, (value + (step - 1) / 2) / step * step);
}

// A size (333x241, say) that such an encoder would refuse becomes the nearest size it
// takes; the picture is then scaled to it.
void fit_picture_size(_JOB_BLOCK* job, AVCodecContext* encoder) {
    const SizeMultiple multiple = size_multiple(encoder->codec_id);
    const int width = nearest_multiple(encoder->width, multiple.width);
    const int height = nearest_multiple(encoder->height, multiple.height);
    if ((width == encoder->width && height == encoder->height) || encoder->width <= 0 ||
        encoder->height <= 0)
        return;
    char change[96];
    std::snprintf(change, sizeof change, "picture size %dx%d changed to %dx%d", encoder->width,
                  encoder->height, width, height);
    note_changed_setting(job, encoder, change);
    encoder->width = width;
    encoder->height = height;
}

// Output set-up gave the encoder the nearest sample rate it takes.
void say_changed_sample_rate(_JOB_BLOCK* job, AVCodecContext* encoder) {
    if (job->audio_sample_rate <= 0 || encoder->sample_rate == job->audio_sample_rate)
        return;
    char change[96];
    std::snprintf(change, sizeof change, "sample rate %d Hz changed to %d Hz",
                  job->audio_sample_rate, encoder->sample_rate);
    note_changed_setting(job, encoder, change);
}

// Interlaced coding keeps the source's fields, so the stream says the source's field order.
void keep_field_order(AVCodecContext* encoder, const InputStreamState& ist) {
    const AVFieldOrder order = ist.stream->codecpar->field_order;
    if (codes_interlaced(encoder) && order != AV_FIELD_UNKNOWN && order != AV_FIELD_PROGRESSIVE)
        encoder->field_order = order;
}

// ASF stores times in milliseconds, and readers start a file at its first packet: the
// sound's encoder delay (25 ms for MP3) would move every picture of a 60 fps video half a
// frame off its grid, where milliseconds no longer tell two pictures apart. The sound
// starts with the pictures instead, late by that delay.
void start_sound_with_pictures(const TranscodeRun& run, OutputStreamState& ost) {
    const AVCodecContext* encoder = ost.encoder();
    const std::string_view format = run.output_container(ost)->oformat->name;
    if (encoder->codec_type == AVMEDIA_TYPE_AUDIO && encoder->initial_padding > 0 &&
        (format == "asf" || format == "asf_stream"))
        ost.timestamp_shift = encoder->initial_padding;
}

bool open_encoders(TranscodeRun& run) {
    for (OutputStreamState& ost : run.output_streams) {
        if (!ost.encoding_needed)
            continue;
        _OUTPUT_STREAM* output = ost.output;
        if (!output->encoder) {
            run.job->error_code = RESULT_NO_ENCODER;
            return false;
        }
        AVCodecContext* encoder = output->encoder_context.get();
        encoder->debug = FF_DEBUG_PICT_INFO;
        apply_signalled_options(run.job, encoder);
        if (encoder->codec_type == AVMEDIA_TYPE_AUDIO)
            say_changed_sample_rate(run.job, encoder);
        if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
            fit_picture_size(run.job, encoder);
            keep_field_order(encoder, run.input_streams[ost.source]);
        }
        if (open_encoder(output, std::to_string(ost.stream_index)) < 0) {
            run.job->error_code = RESULT_ENCODER_OPEN;
            return false;
        }
        encoder = output->encoder_context.get();
        start_sound_with_pictures(run, ost);
        run.job->extra_size += encoder->extradata_size;
        avcodec_parameters_from_context(output->stream->codecpar, encoder);
        output->stream->time_base = encoder->time_base;
        if (encoder->codec_type == AVMEDIA_TYPE_VIDEO)
            output->stream->avg_frame_rate = encoder->framerate;
        copy_encoder_side_data(encoder, output->stream);
    }
    return true;
}

bool open_decoders(TranscodeRun& run, const std::vector<const char*>& downmix) {
    for (size_t i = 0; i < run.input_streams.size(); ++i) {
        InputStreamState& ist = run.input_streams[i];
        if (!ist.decoding_needed)
            continue;
        const AVCodec* decoder = avcodec_find_decoder(ist.stream->codecpar->codec_id);
        if (!decoder) {
            run.job->error_code = RESULT_NO_DECODER;
            return false;
        }
        ist.decoder.reset(avcodec_alloc_context3(decoder));
        AVCodecContext* context = ist.decoder.get();
        if (!context || avcodec_parameters_to_context(context, ist.stream->codecpar) < 0) {
            run.job->error_code = RESULT_DECODER_OPEN;
            return false;
        }
        name_in_codec_log(context, "decoder",
                          ist.file_index == 0 ? std::to_string(ist.stream_index)
                                              : std::to_string(ist.file_index) + ":" +
                                                    std::to_string(ist.stream_index));
        const bool video = context->codec_type == AVMEDIA_TYPE_VIDEO;
        copy_job_decoder_options(run.job, context,
                                 video ? AV_OPT_FLAG_VIDEO_PARAM : AV_OPT_FLAG_AUDIO_PARAM);
        context->pkt_timebase = ist.stream->time_base;
        context->thread_count = run.job->thread_count;
        context->debug = FF_DEBUG_PICT_INFO;
        if (video) {
            if (!is_cover_picture(ist.stream))
                ist.orientation = stream_orientation(ist.stream);
            context->workaround_bugs = run.job->workaround_bugs;
            // Today's decoders give a picture's quantisers as side data, not as its quality.
            if (run.job->keep_source_quality)
                context->export_side_data |= AV_CODEC_EXPORT_DATA_VIDEO_ENC_PARAMS;
        }
        if (downmix[i])
            av_opt_set(context, "downmix", downmix[i], AV_OPT_SEARCH_CHILDREN);
        if (avcodec_open2(context, decoder, nullptr) < 0) {
            run.job->error_code = RESULT_DECODER_OPEN;
            return false;
        }
    }
    return true;
}

void initialise_timestamps(TranscodeRun& run) {
    for (InputStreamState& ist : run.input_streams) {
        ist.pts = 0;
        ist.next_pts =
            ist.stream->start_time != AV_NOPTS_VALUE
                ? av_rescale_q(ist.stream->start_time, ist.stream->time_base, AV_TIME_BASE_Q)
                : 0;
        // After a seek to the start offset the first packet is far from the stream's
        // start, which is no timestamp jump.
        if (run.job->input_ts_offsets[ist.file_index] != 0 ||
            (ist.file_index == 0 && run.job->start_offset != 0))
            ist.next_pts = UNKNOWN_TIME;
        ist.is_start = true;
    }
}

bool write_headers(TranscodeRun& run) {
    for (int f = 0; f < run.job->output_file_count; ++f) {
        _OUTPUT_FILE& output = *run.job->output_files[f];
        AVFormatContext* container = output.container.get();
        if (avformat_write_header(container, nullptr) < 0) {
            if (container->pb && container->pb->error < 0)
                run.writer.note_failure(container->pb->error);
            else
                run.job->error_code = RESULT_WRITE_HEADER;
            return false;
        }
        write_cover_art(output);
    }
    return true;
}

// The block may carry any bands (set by other means than the settings parser): negative
// ones, or crops and pads that leave no picture, would make the picture paths read and
// write outside the pictures.
bool picture_bands_fit(const _JOB_BLOCK* job, const AVCodecContext* encoder,
                       const InputStreamState& ist) {
    int width = 0;
    int height = 0;
    upright_size(ist, &width, &height);
    for (const int band : {job->crop_top, job->crop_bottom, job->crop_left, job->crop_right,
                           job->pad_top, job->pad_bottom, job->pad_left, job->pad_right})
        if (band < 0)
            return false;
    return int64_t{width} - job->crop_left - job->crop_right > 0 &&
           int64_t{height} - job->crop_top - job->crop_bottom > 0 &&
           int64_t{encoder->width} - job->pad_left - job->pad_right > 0 &&
           int64_t{encoder->height} - job->pad_top - job->pad_bottom > 0;
}

bool prepare_paths(TranscodeRun& run) {
    for (OutputStreamState& ost : run.output_streams) {
        InputStreamState& ist = run.input_streams[ost.source];
        const bool video = ost.encoder()->codec_type == AVMEDIA_TYPE_VIDEO;
        if (video && !picture_bands_fit(run.job, ost.encoder(), ist)) {
            run.job->error_code = RESULT_NO_SCALER;
            return false;
        }
        if (video)
            decide_picture_path(run.job, ost, ist);
        const bool ready =
            video ? prepare_video_stream(run, ost, ist) : prepare_audio_stream(run, ost, ist);
        if (!ready)
            return false;
    }
    return true;
}

} // namespace

bool set_up_run(TranscodeRun& run) {
    _JOB_BLOCK* job = run.job;
    build_input_tables(run);
    build_output_table(run);
    if (!choose_sources(run))
        return false;
    if (job->keep_source_metadata)
        for (OutputStreamState& ost : run.output_streams)
            copy_stream_tags(run.input_streams[ost.source].stream, ost.output->stream);
    fit_channels(run);
    std::vector<const char*> downmix(run.input_streams.size(), nullptr);
    for (OutputStreamState& ost : run.output_streams) {
        InputStreamState& ist = run.input_streams[ost.source];
        AVCodecContext* encoder = ost.encoder();
        if (encoder->codec_type == AVMEDIA_TYPE_AUDIO) {
            decide_sound_path(ost, ist, &downmix[ost.source]);
        } else if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
            keep_source_times(job, ost, ist);
            const int64_t picture_bytes = int64_t{4} * encoder->width * encoder->height;
            job->encode_buffer_size = static_cast<int>(
                std::clamp<int64_t>(picture_bytes, job->encode_buffer_size, INT_MAX));
        }
    }
    if (!open_pass_logs(run))
        return false;

    const bool capture = run.control->codec_log != nullptr;
    if (capture)
        start_codec_log_capture(run.control->codec_log, run.control->codec_log_block,
                                run.control->saved_log_handler);
    const bool opened = open_encoders(run) && open_decoders(run, downmix);
    if (opened)
        initialise_timestamps(run);
    const bool ready = opened && prepare_paths(run) && write_headers(run);
    if (capture)
        stop_codec_log_capture();
    return ready;
}

#include "encoder_fields.h"

#include "named_option.h"
#include "option_parsers.h"
#include "video_encoder_settings.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <utility>

namespace {

// Old rate-control and motion fields of the block, and the context fields they are.
constexpr std::pair<int _JOB_BLOCK::*, int AVCodecContext::*> context_ints[] = {
    {&_JOB_BLOCK::video_qmin, &AVCodecContext::qmin},
    {&_JOB_BLOCK::video_qmax, &AVCodecContext::qmax},
    {&_JOB_BLOCK::video_max_qdiff, &AVCodecContext::max_qdiff},
    {&_JOB_BLOCK::me_range, &AVCodecContext::me_range},
};
constexpr std::pair<float _JOB_BLOCK::*, float AVCodecContext::*> context_floats[] = {
    {&_JOB_BLOCK::video_qblur, &AVCodecContext::qblur},
    {&_JOB_BLOCK::video_qcompress, &AVCodecContext::qcompress},
    {&_JOB_BLOCK::i_qfactor, &AVCodecContext::i_quant_factor},
    {&_JOB_BLOCK::b_qfactor, &AVCodecContext::b_quant_factor},
    {&_JOB_BLOCK::i_qoffset, &AVCodecContext::i_quant_offset},
    {&_JOB_BLOCK::b_qoffset, &AVCodecContext::b_quant_offset},
};

// Block fields that became private options of the mpegvideo encoders, with the library's
// own defaults.
template <typename Value> struct PrivateOption {
    Value _JOB_BLOCK::*field;
    const char* name;
    Value library_default;
};
constexpr PrivateOption<int> private_ints[] = {
    {&_JOB_BLOCK::video_lmin, "lmin", 2 * FF_QP2LAMBDA},
    {&_JOB_BLOCK::video_lmax, "lmax", 31 * FF_QP2LAMBDA},
    {&_JOB_BLOCK::error_rate, "error_rate", 0},
    {&_JOB_BLOCK::sc_threshold, "sc_threshold", 0},
    {&_JOB_BLOCK::me_penalty_compensation, "mepc", 256},
    {&_JOB_BLOCK::pre_me, "mepre", 0},
    {&_JOB_BLOCK::frame_skip_threshold, "skip_threshold", 0},
    {&_JOB_BLOCK::frame_skip_factor, "skip_factor", 0},
    {&_JOB_BLOCK::frame_skip_exp, "skip_exp", 0},
};
constexpr PrivateOption<float> private_floats[] = {
    {&_JOB_BLOCK::video_qsquish, "qsquish", 0.0f},
    {&_JOB_BLOCK::rc_buffer_aggressivity, "rc_buf_aggressivity", 1.0f},
    {&_JOB_BLOCK::rc_initial_cplx, "rc_init_cplx", 0.0f},
};

// The mpegvideo encoders keep many old context fields as private options; an encoder
// without such an option (an audio encoder, mjpeg for motion estimation) is left alone.
void set_private_int(AVCodecContext* encoder, const char* name, int64_t value) {
    if (av_opt_find(encoder, name, nullptr, 0, AV_OPT_SEARCH_CHILDREN))
        av_opt_set_int(encoder, name, value, AV_OPT_SEARCH_CHILDREN);
}

void set_private_double(AVCodecContext* encoder, const char* name, double value) {
    if (av_opt_find(encoder, name, nullptr, 0, AV_OPT_SEARCH_CHILDREN))
        av_opt_set_double(encoder, name, value, AV_OPT_SEARCH_CHILDREN);
}

void set_private_text(AVCodecContext* encoder, const char* name, const char* value) {
    if (av_opt_find(encoder, name, nullptr, 0, AV_OPT_SEARCH_CHILDREN))
        av_opt_set(encoder, name, value, AV_OPT_SEARCH_CHILDREN);
}

// Old motion-estimation method numbers: 1 zero, 2 full, 3 log, 4 phods, 5 epzs, 6 x1,
// 7 hex, 8 umh, 9 tesa. Today's mpegvideo encoders know only zero, epzs and xone; full,
// log, phods and the x264 methods have no counterpart and get epzs, the nearest search.
const char* motion_estimation_name(int me_method) {
    switch (me_method) {
    case 1:
        return "zero";
    case 6:
        return "xone";
    default:
        return "epzs";
    }
}

uint16_t* matrix_copy(const std::array<uint16_t, 64>& matrix) {
    auto* copy = static_cast<uint16_t*>(av_malloc(sizeof(uint16_t) * 64));
    if (copy)
        std::memcpy(copy, matrix.data(), sizeof(uint16_t) * 64);
    return copy;
}

// The job's matrix, when it has one, in the encoder's `place` if the encoder writes it into
// the stream; else a warning that it is left out.
void take_matrix(AVCodecContext* encoder, const std::unique_ptr<std::array<uint16_t, 64>>& matrix,
                 uint16_t*& place, bool signalled, const char* which) {
    if (!matrix)
        return;
    if (signalled) {
        av_freep(&place);
        place = matrix_copy(*matrix);
    } else {
        av_log(encoder, AV_LOG_WARNING,
               "custom %s matrix left out: this encoder cannot signal it\n", which);
    }
}

bool mpeg4_uses_mpeg_quantisation(AVCodecContext* encoder) {
    int64_t mpeg_quant = 0;
    return av_opt_get_int(encoder, "mpeg_quant", AV_OPT_SEARCH_CHILDREN, &mpeg_quant) >= 0 &&
           mpeg_quant != 0;
}

// Copies the options the job changed whose library entry carries all of `required_flags`
// and none of `excluded_flags`.
void copy_changed_options(const _JOB_BLOCK* job, AVCodecContext* context, int required_flags,
                          int excluded_flags) {
    AVCodecContext* options = job->codec_options.get();
    if (!options)
        return;
    for (const char* name : job->codec_option_names) {
        const AVOption* option = av_opt_find(options, name, nullptr, 0, 0);
        if (!option || (option->flags & required_flags) != required_flags ||
            (option->flags & excluded_flags))
            continue;
        uint8_t* value = nullptr;
        if (av_opt_get(options, name, 0, &value) >= 0 && value)
            av_opt_set(context, name, reinterpret_cast<const char*>(value), 0);
        av_free(value);
    }
}

} // namespace

void copy_job_codec_options(const _JOB_BLOCK* job, AVCodecContext* encoder, int media_flag) {
    copy_changed_options(job, encoder, media_flag | AV_OPT_FLAG_ENCODING_PARAM, 0);
    apply_private_codec_options(job, encoder);
}

void copy_job_decoder_options(const _JOB_BLOCK* job, AVCodecContext* decoder, int media_flag) {
    // The pages set encoder options: one that decoders know too ("ar", "ac", "flags") is
    // the encoder's, and in a decoder it would misread the source (a 1 Hz sample rate).
    copy_changed_options(job, decoder, media_flag | AV_OPT_FLAG_DECODING_PARAM,
                         AV_OPT_FLAG_ENCODING_PARAM);
}

bool apply_video_encoder_fields(const _JOB_BLOCK* job, AVCodecContext* encoder) {
    // Today's encoders (x264, VP9...) keep their own defaults for the old rate-control
    // fields; the block's defaults would override them (a quantiser range of 2 to 31 holds
    // x264 and VP9 far from their own), so they get only the fields a user changed.
    static const _JOB_BLOCK reset_values;
    const bool old_encoder = video_encoder_rules(encoder->codec) == nullptr;
    const auto changed = [job, old_encoder](auto member) {
        return old_encoder || job->*member != reset_values.*member;
    };
    const auto copy_changed = [&](const auto& fields) {
        for (const auto& [field, context_field] : fields)
            if (changed(field))
                encoder->*context_field = job->*field;
    };
    copy_changed(context_ints);
    copy_changed(context_floats);
    encoder->workaround_bugs = job->workaround_bugs; // no effect on today's encoders
    encoder->thread_count = job->thread_count;
    if (changed(&_JOB_BLOCK::mb_lmin))
        av_opt_set_int(encoder, "mblmin", job->mb_lmin, 0);
    if (changed(&_JOB_BLOCK::mb_lmax))
        av_opt_set_int(encoder, "mblmax", job->mb_lmax, 0);

    // Fields that became private options are written only when the block differs from
    // the library's own default, so a named option of the same name prevails.
    for (const auto& [field, name, library_default] : private_ints)
        if (job->*field != library_default)
            set_private_int(encoder, name, job->*field);
    for (const auto& [field, name, library_default] : private_floats)
        if (job->*field != library_default)
            set_private_double(encoder, name, job->*field);
    if (!job->rc_equation.empty() && job->rc_equation != "tex^qComp")
        set_private_text(encoder, "rc_eq", job->rc_equation.c_str());

    const auto overrides = parse_rc_override(job->rc_override_text.c_str());
    if (!overrides)
        return false;
    if (!overrides->empty()) {
        const size_t count = overrides->size();
        auto* list = static_cast<RcOverride*>(av_malloc_array(count, sizeof(RcOverride)));
        if (list) {
            std::memcpy(list, overrides->data(), count * sizeof(RcOverride));
            av_freep(&encoder->rc_override);
            encoder->rc_override = list;
            encoder->rc_override_count = static_cast<int>(count);
        }
    }

    encoder->rc_max_rate = job->rc_max_rate;
    encoder->rc_min_rate = job->rc_min_rate;
    encoder->rc_buffer_size = job->rc_buffer_size;
    encoder->rc_initial_buffer_occupancy = job->rc_buffer_size * 3 / 4;
    // intra_quant_bias, inter_quant_bias, me_threshold and mb_threshold have no
    // counterpart any more: the mpegvideo encoders fix the biases internally and always
    // run motion estimation, so those block fields are not written anywhere.
    encoder->intra_dc_precision = job->intra_dc_precision - 8;
    encoder->strict_std_compliance = job->strict;
    if (job->compute_psnr)
        encoder->flags |= AV_CODEC_FLAG_PSNR;
    if (job->me_method != 5)
        set_private_text(encoder, "motion_est", motion_estimation_name(job->me_method));
    if (job->pass == 1)
        encoder->flags |= AV_CODEC_FLAG_PASS1;
    else if (job->pass == 2)
        encoder->flags |= AV_CODEC_FLAG_PASS2;
    return true;
}

void apply_signalled_options(const _JOB_BLOCK* job, AVCodecContext* encoder) {
    if (encoder->codec_type != AVMEDIA_TYPE_VIDEO || !encoder->codec)
        return;
    const AVCodecID id = encoder->codec_id;
    // An encoder that quantises with a custom matrix but cannot write it into the stream
    // makes pictures the decoder rebuilds differently.
    const bool mpeg_matrices = id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO ||
                               (id == AV_CODEC_ID_MPEG4 && mpeg4_uses_mpeg_quantisation(encoder));
    const bool intra_signalled = mpeg_matrices || id == AV_CODEC_ID_MJPEG;
    take_matrix(encoder, job->intra_matrix, encoder->intra_matrix, intra_signalled, "intra");
    take_matrix(encoder, job->inter_matrix, encoder->inter_matrix, mpeg_matrices, "inter");
    // Only H.263+ (Annex J) and RealVideo 2 tell the decoder about their loop filter; the
    // other encoders would filter their own reference pictures and drift away from it.
    if ((encoder->flags & AV_CODEC_FLAG_LOOP_FILTER) && id != AV_CODEC_ID_H263P &&
        id != AV_CODEC_ID_RV20) {
        encoder->flags &= ~AV_CODEC_FLAG_LOOP_FILTER;
        av_log(encoder, AV_LOG_WARNING,
               "loop filter flag left out: this encoder does not signal it\n");
    }
    // Flag bits kept for the encoders that take them: the others are told about.
    for (const auto& [option, value] : job->private_codec_options) {
        if (option != "flags")
            continue;
        const char* name = value.c_str() + (value.starts_with('+') ? 1 : 0);
        const AVOption* constant = av_opt_find(encoder, name, "flags", 0, 0);
        if (constant && constant->type == AV_OPT_TYPE_CONST &&
            !(encoder->flags & constant->default_val.i64))
            av_log(encoder, AV_LOG_WARNING, "%s flag left out: this encoder does not take it\n",
                   name);
    }
}

/*
 * Turns the settings of a job block into named texts and back, driven by one table in which each
 * row pairs a field name with a reader and a writer. Saving runs the readers and keeps the texts
 * that differ from those of a fresh block; restoring runs the writers over the whole table, with
 * the saved text or else the fresh one. The fresh texts are made once from the same table and
 * matched to it by position, so both lists share one order. That order also counts when restoring,
 * because a later row may depend on what an earlier one has put into the block.
 */
#include "job_record.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

// How one field of the block reads and writes as a text; `set` is false for a text that is
// no value of the field.
struct field_rule {
    // The key in saved records, matched exactly on restoring. After a renaming, older records come
    // back with this field refused and its value lost.
    const char* name;
    std::function<std::string(const _JOB_BLOCK&)> get;
    // May have changed the field before it returns false, so the caller has to put a valid value
    // back after a refusal.
    std::function<bool(_JOB_BLOCK&, const std::string&)> set;
};

// Takes the text only if all of it is one number in the range of T: "12" passes, while "", " 12",
// "+12" and "12x" do not. For "12x" the value already holds 12 when false is returned, so it must
// not be used then.
template <typename T> bool parse_number(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

// T follows from the member, so a text too large for that member's own type is refused instead of
// being cut down to fit.
template <typename T> field_rule number(const char* name, T _JOB_BLOCK::*member) {
    return {name,
            [member](const _JOB_BLOCK& job) {
                if constexpr (std::is_floating_point_v<T>) {
                    // Nine digits give the same float back.
                    char text[32];
                    // The longest text of this form, such as -1.17549435e-38, fits well within the
                    // 32 bytes.
                    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(job.*member));
                    return std::string(text);
                } else {
                    return std::to_string(job.*member);
                }
            },
            [member](_JOB_BLOCK& job, const std::string& text) {
                // Read into a local first, so that a refused text leaves the member as it was.
                T value{};
                if (!parse_number(text, value))
                    return false;
                job.*member = value;
                return true;
            }};
}

// Like number(), but the value passes through a plain int, since the parser can write only to an
// arithmetic type and not to the shared wrapper.
field_rule shared_number(const char* name, shared_value<int> _JOB_BLOCK::*member) {
    return {name, [member](const _JOB_BLOCK& job) { return std::to_string((job.*member).load()); },
            [member](_JOB_BLOCK& job, const std::string& text) {
                int value = 0;
                if (!parse_number(text, value))
                    return false;
                job.*member = value;
                return true;
            }};
}

// Every text is a value of such a field, the empty one too, so these rows are never refused.
field_rule text(const char* name, std::string _JOB_BLOCK::*member) {
    return {name, [member](const _JOB_BLOCK& job) { return job.*member; },
            [member](_JOB_BLOCK& job, const std::string& value) {
                job.*member = value;
                return true;
            }};
}

field_rule text_area(const char* name, char (_JOB_BLOCK::*member)[TEXT_SIZE]) {
    return {name, [member](const _JOB_BLOCK& job) { return std::string(job.*member); },
            [member](_JOB_BLOCK& job, const std::string& value) {
                // The size must stay below TEXT_SIZE to leave room for the closing zero. A text of
                // exactly TEXT_SIZE characters is refused, not shortened, so a file name cannot
                // come back as a different one.
                return value.size() < TEXT_SIZE && copy_text(job.*member, value.c_str());
            }};
}

// A codec id by the library's codec name, which stays when ids are renumbered.
field_rule codec(const char* name, int _JOB_BLOCK::*member) {
    return {name,
            [member](const _JOB_BLOCK& job) {
                // Id 0 means no codec and is written as an empty text, which the writer below
                // turns back into 0. The library would call it "none", a name its lookup does not
                // find again.
                return job.*member == 0
                           ? std::string()
                           : std::string(avcodec_get_name(static_cast<AVCodecID>(job.*member)));
            },
            [member](_JOB_BLOCK& job, const std::string& value) {
                if (value.empty()) {
                    job.*member = 0;
                    return true;
                }
                // Looks for names of codec formats such as "h264", not of encoders such as
                // "libx264"; the chosen encoder travels in its own field, video_encoder_name.
                const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(value.c_str());
                if (!descriptor)
                    return false;
                job.*member = descriptor->id;
                return true;
            }};
}

// "name=value" lines.
std::string pairs_text(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string result;
    for (const auto& [name, value] : pairs)
        result += name + "=" + value + "\n";
    return result;
}

// Reverses pairs_text(). Each line is split at its first "=", so "x=a=b" gives the name "x" and
// the value "a=b", and "x=" gives an empty value. A line without "=" or with nothing before it is
// skipped without a report, so the rows using this do not refuse a text because of such a line.
std::vector<std::pair<std::string, std::string>> pairs_of(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t equals = line.find('='); equals != std::string::npos && equals > 0)
            pairs.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    return pairs;
}

// Brings the options into the form pairs_text() takes, in their present order.
std::vector<std::pair<std::string, std::string>> named_options_of(const _JOB_BLOCK& job) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const _OPT_BLOCK& option : job.named_options)
        pairs.emplace_back(option.name, option.value);
    return pairs;
}

// Lists just the options that differ from the library's defaults, for example "g=50:bf=2". The
// separators must stay the same as those the "codec_options" row parses with. A block without a
// context, or a failed serialization, reads as an empty text.
std::string codec_options_text(const _JOB_BLOCK& job) {
    char* serialized = nullptr;
    if (!job.codec_options ||
        av_opt_serialize(job.codec_options.get(), 0, AV_OPT_SERIALIZE_SKIP_DEFAULTS, &serialized,
                         '=', ':') < 0)
        return {};
    std::string result = serialized ? serialized : "";
    // The library allocates this buffer and hands it to the caller, so it is released with the
    // library's own function after the copy.
    av_free(serialized);
    return result;
}

// Every setting of the block. A new setting field of `_JOB_BLOCK` needs its row here.
const std::vector<field_rule>& field_rules() {
    // Built at the first call and shared from then on. Rows are restored from top to bottom:
    // "codec_options" must stay above "codec_option_names", which looks its names up in the
    // context that the former creates.
    static const std::vector<field_rule> rules = {
        number("input_ts_offset", &_JOB_BLOCK::input_ts_offset),
        number("keep_input_timestamps", &_JOB_BLOCK::keep_input_timestamps),
        {"output_format",
         [](const _JOB_BLOCK& job) {
             return job.output_format ? std::string(job.output_format->name) : std::string();
         },
         [](_JOB_BLOCK& job, const std::string& value) {
             job.output_format =
                 value.empty() ? nullptr : av_guess_format(value.c_str(), nullptr, nullptr);
             // An empty text stands for no chosen format and is accepted. An unknown name also
             // leaves a null pointer, but counts as refused.
             return value.empty() || job.output_format;
         }},
        number("frame_width", &_JOB_BLOCK::frame_width),
        number("frame_height", &_JOB_BLOCK::frame_height),
        number("frame_aspect", &_JOB_BLOCK::frame_aspect),
        {"pixel_format",
         [](const _JOB_BLOCK& job) {
             const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(job.pixel_format));
             // The library has no name for a value such as -1, no format chosen, so that is
             // written as a number.
             return name ? std::string(name) : std::to_string(job.pixel_format);
         },
         [](_JOB_BLOCK& job, const std::string& value) {
             if (const AVPixelFormat format = av_get_pix_fmt(value.c_str());
                 format != AV_PIX_FMT_NONE) {
                 job.pixel_format = format;
                 return true;
             }
             // Only negative numbers are taken: "-1" restores the unset state, while "0" is
             // refused, because a real format has to come by its name, which outlasts a
             // renumbering of the ids.
             return parse_number(value, job.pixel_format) && job.pixel_format < 0;
         }},
        number("pad_top", &_JOB_BLOCK::pad_top),
        number("pad_bottom", &_JOB_BLOCK::pad_bottom),
        number("pad_left", &_JOB_BLOCK::pad_left),
        number("pad_right", &_JOB_BLOCK::pad_right),
        number("pad_color", &_JOB_BLOCK::pad_color),
        number("crop_top", &_JOB_BLOCK::crop_top),
        number("crop_bottom", &_JOB_BLOCK::crop_bottom),
        number("crop_left", &_JOB_BLOCK::crop_left),
        number("crop_right", &_JOB_BLOCK::crop_right),
        number("frame_rate_num", &_JOB_BLOCK::frame_rate_num),
        number("frame_rate_den", &_JOB_BLOCK::frame_rate_den),
        number("video_bitrate", &_JOB_BLOCK::video_bitrate),
        number("video_bitrate_tolerance", &_JOB_BLOCK::video_bitrate_tolerance),
        number("video_qscale", &_JOB_BLOCK::video_qscale),
        number("video_qmin", &_JOB_BLOCK::video_qmin),
        number("video_qmax", &_JOB_BLOCK::video_qmax),
        number("video_lmin", &_JOB_BLOCK::video_lmin),
        number("video_lmax", &_JOB_BLOCK::video_lmax),
        number("mb_lmin", &_JOB_BLOCK::mb_lmin),
        number("mb_lmax", &_JOB_BLOCK::mb_lmax),
        number("video_max_qdiff", &_JOB_BLOCK::video_max_qdiff),
        number("video_qblur", &_JOB_BLOCK::video_qblur),
        number("video_qsquish", &_JOB_BLOCK::video_qsquish),
        number("video_qcompress", &_JOB_BLOCK::video_qcompress),
        text("intra_matrix_text", &_JOB_BLOCK::intra_matrix_text),
        text("inter_matrix_text", &_JOB_BLOCK::inter_matrix_text),
        text("rc_override_text", &_JOB_BLOCK::rc_override_text),
        text("rc_equation", &_JOB_BLOCK::rc_equation),
        number("rc_buffer_size", &_JOB_BLOCK::rc_buffer_size),
        number("rc_buffer_aggressivity", &_JOB_BLOCK::rc_buffer_aggressivity),
        number("rc_max_rate", &_JOB_BLOCK::rc_max_rate),
        number("rc_min_rate", &_JOB_BLOCK::rc_min_rate),
        number("rc_initial_cplx", &_JOB_BLOCK::rc_initial_cplx),
        number("b_qfactor", &_JOB_BLOCK::b_qfactor),
        number("b_qoffset", &_JOB_BLOCK::b_qoffset),
        number("i_qfactor", &_JOB_BLOCK::i_qfactor),
        number("i_qoffset", &_JOB_BLOCK::i_qoffset),
        number("intra_quant_bias", &_JOB_BLOCK::intra_quant_bias),
        number("inter_quant_bias", &_JOB_BLOCK::inter_quant_bias),
        number("me_method", &_JOB_BLOCK::me_method),
        number("video_disable", &_JOB_BLOCK::video_disable),
        codec("video_codec", &_JOB_BLOCK::video_codec_id),
        number("keep_source_quality", &_JOB_BLOCK::keep_source_quality),
        number("max_b_frames", &_JOB_BLOCK::max_b_frames),
        number("pre_me", &_JOB_BLOCK::pre_me),
        number("deinterlace", &_JOB_BLOCK::deinterlace),
        number("workaround_bugs", &_JOB_BLOCK::workaround_bugs),
        number("error_rate", &_JOB_BLOCK::error_rate),
        number("strict", &_JOB_BLOCK::strict),
        number("sc_threshold", &_JOB_BLOCK::sc_threshold),
        number("me_threshold", &_JOB_BLOCK::me_threshold),
        number("mb_threshold", &_JOB_BLOCK::mb_threshold),
        number("intra_dc_precision", &_JOB_BLOCK::intra_dc_precision),
        number("me_penalty_compensation", &_JOB_BLOCK::me_penalty_compensation),
        number("frame_skip_threshold", &_JOB_BLOCK::frame_skip_threshold),
        number("frame_skip_factor", &_JOB_BLOCK::frame_skip_factor),
        number("frame_skip_exp", &_JOB_BLOCK::frame_skip_exp),
        number("loop_output", &_JOB_BLOCK::loop_output),
        number("generate_pts", &_JOB_BLOCK::generate_pts),
        number("gop_size", &_JOB_BLOCK::gop_size),
        number("intra_only", &_JOB_BLOCK::intra_only),
        number("audio_sample_rate", &_JOB_BLOCK::audio_sample_rate),
        number("audio_bitrate", &_JOB_BLOCK::audio_bitrate),
        number("audio_qscale", &_JOB_BLOCK::audio_qscale),
        number("audio_disable", &_JOB_BLOCK::audio_disable),
        number("audio_channels", &_JOB_BLOCK::audio_channels),
        codec("audio_codec", &_JOB_BLOCK::audio_codec_id),
        text("video_encoder_name", &_JOB_BLOCK::video_encoder_name),
        number("video_quality", &_JOB_BLOCK::video_quality),
        text("video_speed", &_JOB_BLOCK::video_speed),
        text("video_deadline", &_JOB_BLOCK::video_deadline),
        text("video_profile", &_JOB_BLOCK::video_profile),
        text("video_level", &_JOB_BLOCK::video_level),
        number("all_audio_tracks", &_JOB_BLOCK::all_audio_tracks),
        number("faststart", &_JOB_BLOCK::faststart),
        number("keep_source_metadata", &_JOB_BLOCK::keep_source_metadata),
        number("keep_surround", &_JOB_BLOCK::keep_surround),
        number("keep_source_times", &_JOB_BLOCK::keep_source_times),
        number("mux_rate", &_JOB_BLOCK::mux_rate),
        number("mux_packet_size", &_JOB_BLOCK::mux_packet_size),
        number("mux_preload", &_JOB_BLOCK::mux_preload),
        number("mux_max_delay", &_JOB_BLOCK::mux_max_delay),
        number("duration_limit", &_JOB_BLOCK::duration_limit),
        number("output_timestamp", &_JOB_BLOCK::output_timestamp),
        text("title", &_JOB_BLOCK::title),
        text("author", &_JOB_BLOCK::author),
        text("copyright", &_JOB_BLOCK::copyright),
        text("comment", &_JOB_BLOCK::comment),
        number("compute_psnr", &_JOB_BLOCK::compute_psnr),
        number("pass", &_JOB_BLOCK::pass),
        number("audio_volume", &_JOB_BLOCK::audio_volume),
        number("verbosity", &_JOB_BLOCK::verbosity),
        number("thread_count", &_JOB_BLOCK::thread_count),
        number("me_range", &_JOB_BLOCK::me_range),
        number("file_size_limit", &_JOB_BLOCK::file_size_limit),
        number("encode_buffer_size", &_JOB_BLOCK::encode_buffer_size),
        {"named_options", [](const _JOB_BLOCK& job) { return pairs_text(named_options_of(job)); },
         [](_JOB_BLOCK& job, const std::string& value) {
             // Options the job already has would otherwise remain beside those of the record.
             job.named_options.clear();
             for (const auto& [name, option_value] : pairs_of(value))
                 add_or_replace_option(job.named_options, name.c_str(), option_value.c_str());
             return true;
         }},
        {"codec_options", codec_options_text,
         [](_JOB_BLOCK& job, const std::string& value) {
             // The text holds only differences from the defaults, so it must be applied to a new
             // context; on the old one, earlier changes would show through. An empty text thus
             // gives a context with all defaults.
             job.codec_options.reset(avcodec_alloc_context3(nullptr));
             return job.codec_options &&
                    (value.empty() ||
                     av_set_options_string(job.codec_options.get(), value.c_str(), "=", ":") >= 0);
         }},
        {"codec_option_names",
         [](const _JOB_BLOCK& job) {
             std::string names;
             for (const char* name : job.codec_option_names)
                 names += std::string(name) + "\n";
             return names;
         },
         [](_JOB_BLOCK& job, const std::string& value) {
             job.codec_option_names.clear();
             std::istringstream lines(value);
             for (std::string name; std::getline(lines, name);) {
                 // The library's own name text, as the option table holds it.
                 const AVOption* option =
                     av_opt_find(job.codec_options.get(), name.c_str(), nullptr, 0, 0);
                 // One unknown name refuses the whole field. The names before it are already in
                 // the list by then, and the count is still the old one, until the caller applies
                 // the fresh value.
                 if (!option)
                     return false;
                 // A pointer into `name` would dangle after this pass of the loop. The library's
                 // option table is static, so its text also outlives the context it was found
                 // through.
                 job.codec_option_names.push_back(option->name);
             }
             // The count is a separate field of the block and has to follow the length of the
             // list.
             job.codec_option_count = static_cast<int>(job.codec_option_names.size());
             return true;
         }},
        {"private_codec_options",
         [](const _JOB_BLOCK& job) { return pairs_text(job.private_codec_options); },
         [](_JOB_BLOCK& job, const std::string& value) {
             job.private_codec_options = pairs_of(value);
             return true;
         }},
        text_area("profile_name", &_JOB_BLOCK::profile_name),
        text_area("output_file_name", &_JOB_BLOCK::output_file_name),
        shared_number("state", &_JOB_BLOCK::state),
        shared_number("error_code", &_JOB_BLOCK::error_code),
        number("write_error", &_JOB_BLOCK::write_error),
        number("worker_end_status", &_JOB_BLOCK::worker_end_status),
        number("video_stream_choice", &_JOB_BLOCK::video_stream_choice),
        number("audio_stream_choice", &_JOB_BLOCK::audio_stream_choice),
        number("make_psp_thumbnail", &_JOB_BLOCK::make_psp_thumbnail),
        number("start_offset", &_JOB_BLOCK::start_offset),
    };
    return rules;
}

// What each field of a freshly reset block reads, in the order of the rules.
const std::vector<std::string>& fresh_values() {
    // Filled once, on first use. Entry i belongs to rule i, which is why callers walk both lists
    // with one index.
    static const std::vector<std::string> values = [] {
        const _JOB_BLOCK fresh;
        std::vector<std::string> texts;
        for (const field_rule& rule : field_rules())
            texts.push_back(rule.get(fresh));
        return texts;
    }();
    return values;
}

} // namespace

// Reads every rule and keeps a field only if its text differs from the fresh one: where the fresh
// text is "0" and the job reads "640", the record gets the name with "640". Fields left out are
// not frozen at today's default; they take whatever a fresh block holds when the record is
// restored.
_JOB_RECORD job_record(const _JOB_BLOCK& job) {
    _JOB_RECORD record;
    // A job without an input file gives a record with an empty source.
    if (job.input_file_count > 0 && job.input_files[0] && job.input_files[0]->url)
        record.source = job.input_files[0]->url;
    const std::vector<field_rule>& rules = field_rules();
    for (std::size_t i = 0; i < rules.size(); ++i)
        if (std::string value = rules[i].get(job); value != fresh_values()[i])
            record.fields.emplace_back(rules[i].name, std::move(value));
    return record;
}

// Goes through all rules rather than through the record, so each setting ends with a defined value
// whatever the job held before. A refused field does not stop the work; the remaining ones are
// still restored.
std::vector<std::string> restore_job_fields(_JOB_BLOCK& job, const _JOB_RECORD& record) {
    // A working copy from which handled names are removed. A name that occurs twice in the record
    // counts once.
    std::map<std::string, std::string> given(record.fields.begin(), record.fields.end());
    std::vector<std::string> refused;
    const std::vector<field_rule>& rules = field_rules();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const field_rule& rule = rules[i];
        const auto found = given.find(rule.name);
        if (found == given.end()) {
            // The block may carry values from job creation, such as a picture size from the
            // source. Since the record leaves out fields equal to the fresh value, a missing one
            // has to be reset and not skipped.
            rule.set(job, fresh_values()[i]);
            continue;
        }
        if (!rule.set(job, found->second)) {
            refused.push_back(found->first);
            // Clears away whatever the failed attempt left behind, such as a half-filled list of
            // option names.
            rule.set(job, fresh_values()[i]);
        }
        // Refused fields are removed as well, so that they are not reported a second time below.
        given.erase(found);
    }
    // What is left matched no rule. These names follow the refused known fields, in alphabetical
    // order.
    for (const auto& [name, value] : given)
        refused.push_back(name);
    // Has to come after the loop, because the "state" row sets the saved state there. No worker is
    // running for a restored job, so it cannot stay in conversion; other states are kept.
    if (job.state == JOB_CONVERTING)
        job.state = JOB_WAITING;
    return refused;
}

/*
 * Decides which containers and encoders each family of settings pages offers, from what the FFmpeg
 * libraries in use provide. build_lists names the wanted formats and codecs, and the helpers look
 * them up and drop what the library lacks, so a list can be shorter than the names given, or
 * empty. page_family_lists builds a family's lists on first use and keeps them, while
 * all_output_formats collects its list anew on each call. The lists hold pointers to the library's
 * own static descriptions, which are not freed here.
 */
#include "settings_pages_families.h"

#include "settings_pages_lists.h"
#include "video_encoder_settings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <optional>

namespace {

// The library's RIFF tag tables are arrays of {codec id, tag} ended by a zero codec id;
// the header declares the type only, so its two members are spelled out here.
struct RiffTag {
    // riff_codec_ids reads the library's table through this struct, so the order and types of the
    // members must match the library's own.
    AVCodecID id;
    // Not read, but it gives the struct its full size, so that stepping the pointer lands on the
    // next entry.
    unsigned int tag;
};

const AVOutputFormat* first_output_format(const char* name) {
    // The iterator keeps its position in `state`, which must start as null to begin at the first
    // muxer.
    void* state = nullptr;
    while (const AVOutputFormat* format = av_muxer_iterate(&state))
        if (std::strcmp(format->name, name) == 0)
            return format;
    return nullptr;
}

// Keeps the order of the names. With a library built without the "rm" muxer, for example, the real
// family gets an empty container list.
std::vector<const AVOutputFormat*> containers_of(std::initializer_list<const char*> names) {
    std::vector<const AVOutputFormat*> formats;
    for (const char* name : names)
        if (const AVOutputFormat* format = first_output_format(name))
            formats.push_back(format);
    return formats;
}

// Each id gives at most one encoder, the one preferred_encoder picks; an id for which it returns
// null is skipped.
std::vector<const AVCodec*> encoders_of(const std::vector<AVCodecID>& ids) {
    std::vector<const AVCodec*> encoders;
    for (AVCodecID id : ids)
        if (const AVCodec* encoder = preferred_encoder(id))
            encoders.push_back(encoder);
    return encoders;
}

// The tables list one codec under several tags, H.264 among them. Keeping the first entry of each
// id avoids repeated encoders and preserves the library's order. The table must not be null, and
// the loop relies on its closing zero id.
std::vector<AVCodecID> riff_codec_ids(const AVCodecTag* table) {
    std::vector<AVCodecID> ids;
    for (auto* tag = reinterpret_cast<const RiffTag*>(table); tag->id != AV_CODEC_ID_NONE; ++tag)
        if (std::find(ids.begin(), ids.end(), tag->id) == ids.end())
            ids.push_back(tag->id);
    return ids;
}

// Each case sets just what its family needs; the other members keep the defaults of
// PageFamilyLists. A new family needs a case here, or its lists stay at those defaults.
PageFamilyLists build_lists(PageFamily family) {
    PageFamilyLists lists;
    switch (family) {
    case PageFamily::audio:
        lists.containers = containers_of({"mp4", "mp3", "mp2", "ac3", "ogg", "rm", "asf"});
        lists.audio_encoders = encoders_of({AV_CODEC_ID_AAC, AV_CODEC_ID_AC3, AV_CODEC_ID_MP3,
                                            AV_CODEC_ID_MP2, AV_CODEC_ID_VORBIS});
        // Goes with an empty video encoder list, as in the wav and modern_audio cases.
        lists.audio_only = true;
        break;
    case PageFamily::wav:
        lists.containers = containers_of({"wav"});
        lists.audio_encoders = encoders_of({AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_U16LE});
        lists.audio_only = true;
        break;
    case PageFamily::real:
        lists.containers = containers_of({"rm"});
        lists.video_encoders = encoders_of({AV_CODEC_ID_RV10, AV_CODEC_ID_RV20});
        lists.audio_encoders = encoders_of({AV_CODEC_ID_AC3});
        break;
    case PageFamily::mpeg4:
        // The second AAC codec id of older libraries no longer exists.
        lists.containers = containers_of({"mp4", "psp", "3gp", "3g2", "mov"});
        lists.video_encoders = encoders_of(
            {AV_CODEC_ID_MPEG4, AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_H264,
             AV_CODEC_ID_H263, AV_CODEC_ID_H263P, AV_CODEC_ID_H261, AV_CODEC_ID_MJPEG});
        lists.audio_encoders =
            encoders_of({AV_CODEC_ID_AAC, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3, AV_CODEC_ID_PCM_S16LE,
                         AV_CODEC_ID_AC3, AV_CODEC_ID_PCM_ALAW, AV_CODEC_ID_PCM_MULAW,
                         AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_AMR_NB, AV_CODEC_ID_AMR_WB});
        break;
    case PageFamily::avi:
        lists.containers = containers_of({"avi", "asf"});
        // The codecs come from the library's RIFF tables instead of a list written here, so they
        // follow the library. Ids that can be decoded but not encoded drop out in encoders_of.
        lists.video_encoders = encoders_of(riff_codec_ids(avformat_get_riff_video_tags()));
        lists.audio_encoders = encoders_of(riff_codec_ids(avformat_get_riff_audio_tags()));
        break;
    case PageFamily::mpeg2:
        lists.containers = containers_of({"vob", "svcd", "dvd"});
        lists.video_encoders = encoders_of({AV_CODEC_ID_MPEG2VIDEO});
        lists.audio_encoders = encoders_of({AV_CODEC_ID_MP2, AV_CODEC_ID_AC3});
        // The two MPEG disc families, this one and mpeg1, are the ones that set target lines.
        lists.targets = mpeg2_target_lines;
        break;
    case PageFamily::mpeg1:
        lists.containers = containers_of({"mpeg", "vcd"});
        lists.video_encoders = encoders_of({AV_CODEC_ID_MPEG1VIDEO});
        lists.audio_encoders = encoders_of({AV_CODEC_ID_MP2});
        lists.targets = mpeg1_target_lines;
        lists.short_audio_bitrates = true;
        break;
    case PageFamily::modern_mp4:
        lists.containers = containers_of({"mp4", "mov"});
        lists.video_encoders = encoders_of({AV_CODEC_ID_H264, AV_CODEC_ID_HEVC});
        lists.audio_encoders = encoders_of({AV_CODEC_ID_AAC, AV_CODEC_ID_AC3, AV_CODEC_ID_MP3});
        break;
    case PageFamily::webm:
        lists.containers = containers_of({"webm", "matroska"});
        lists.video_encoders = encoders_of({AV_CODEC_ID_VP9, AV_CODEC_ID_AV1});
        lists.audio_encoders = encoders_of({AV_CODEC_ID_OPUS, AV_CODEC_ID_VORBIS});
        break;
    case PageFamily::matroska:
        // The same containers as for webm in the opposite order, which containers_of preserves.
        lists.containers = containers_of({"matroska", "webm"});
        lists.video_encoders =
            encoders_of({AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_VP9, AV_CODEC_ID_AV1});
        lists.audio_encoders = encoders_of({AV_CODEC_ID_AAC, AV_CODEC_ID_OPUS, AV_CODEC_ID_FLAC,
                                            AV_CODEC_ID_AC3, AV_CODEC_ID_MP3, AV_CODEC_ID_VORBIS});
        break;
    case PageFamily::modern_audio:
        lists.containers = containers_of({"flac", "opus", "ogg", "matroska"});
        lists.audio_encoders =
            encoders_of({AV_CODEC_ID_FLAC, AV_CODEC_ID_OPUS, AV_CODEC_ID_VORBIS});
        lists.audio_only = true;
        break;
    }
    return lists;
}

} // namespace

// The reference stays valid until the program ends, because the cache is static and a filled entry
// is not reset.
const PageFamilyLists& page_family_lists(PageFamily family) {
    // Built the first time a family is asked for, then kept; only the UI thread asks.
    static std::array<std::optional<PageFamilyLists>, PAGE_FAMILY_COUNT> cache;
    // The family's number is the index, so PAGE_FAMILY_COUNT must cover every family; at() throws
    // for a number beyond it.
    auto& lists = cache.at(static_cast<std::size_t>(family));
    // An empty optional means "not built yet", which differs from lists that were built and came
    // out empty, so those are not built again.
    if (!lists)
        lists = build_lists(family);
    return *lists;
}

// Unlike the family lists, this takes in the library's muxers without a choice of names, one for
// each name, in name order.
std::vector<const AVOutputFormat*> all_output_formats() {
    std::vector<const AVOutputFormat*> formats;
    void* state = nullptr;
    while (const AVOutputFormat* format = av_muxer_iterate(&state)) {
        // Drops names that do not sort after "000", such as an empty one. "3gp" stays, since '3'
        // sorts after '0'.
        if (std::strcmp(format->name, "000") <= 0)
            continue;
        // Of several muxers with one name the first is kept, the same one that first_output_format
        // finds for that name.
        const bool known = std::any_of(formats.begin(), formats.end(), [&](auto* other) {
            return std::strcmp(other->name, format->name) == 0;
        });
        if (!known)
            formats.push_back(format);
    }
    // The comparison goes by bytes, so digits come before letters: "3gp" precedes "ac3".
    std::stable_sort(formats.begin(), formats.end(),
                     [](auto* a, auto* b) { return std::strcmp(a->name, b->name) < 0; });
    return formats;
}

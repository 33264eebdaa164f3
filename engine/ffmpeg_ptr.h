#pragma once

// Owning handles for the media library's objects, each released by the library's own
// free function.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>

struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct InputContextClose {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
// What is kept of a probed source: a container without file or demuxer, only freed.
struct SourceFactsFree {
    void operator()(AVFormatContext* f) const { avformat_free_context(f); }
};
// An output container: closes its file (when the muxer writes one and it is open), then frees it.
struct OutputContextFree {
    void operator()(AVFormatContext* f) const {
        if (f->oformat && !(f->oformat->flags & AVFMT_NOFILE) && f->pb)
            avio_closep(&f->pb);
        avformat_free_context(f);
    }
};
struct SwsContextFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrContextFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct AudioFifoFree {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
struct DictionaryFree {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};
struct AvFree {
    void operator()(void* p) const { av_free(p); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextClose>;
using SourceFactsPtr = std::unique_ptr<AVFormatContext, SourceFactsFree>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextFree>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextFree>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextFree>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoFree>;
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryFree>;

// Makes `holder` a new reference to the buffers of `frame`, allocating its frame the first
// time; nullptr when memory runs out.
inline AVFrame* hold_reference(FramePtr& holder, const AVFrame* frame) {
    if (!holder)
        holder.reset(av_frame_alloc());
    if (!holder)
        return nullptr;
    av_frame_unref(holder.get());
    return av_frame_ref(holder.get(), frame) < 0 ? nullptr : holder.get();
}

// Media type probing and joining of pieces (libavformat, stream copy).
//
// Every file is opened as a "file:" address with only the file protocol allowed,
// so that neither a colon in a name nor a line of a join list can make FFmpeg
// read anything but local files. The output is written under a temporary name
// beside it and renamed into place only when it is complete; on failure the
// temporary file is removed and the output path is left as it was.
#include "videoplugins_internal.h"

#include "fileownership.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum {
    MERGE_BAD_ARGUMENT = -1,
    MERGE_UNKNOWN_OUTPUT_FORMAT = -2,
    MERGE_INPUT_FAILED = -3,
    MERGE_NOTHING_TO_JOIN = -4,
    MERGE_CODEC_NOT_SUPPORTED = -5,
    MERGE_OUTPUT_FAILED = -6,
    MERGE_READ_FAILED = -7,
    MERGE_WRITE_FAILED = -8
};

std::string fileUrl(const char* path)
{
    return std::string("file:") + path;
}

struct Input
{
    AVFormatContext* ctx = nullptr;
    std::vector<int> map; // input stream index -> output stream index, -1 when not copied

    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input()
    {
        if (ctx)
            avformat_close_input(&ctx);
    }
};

// The containers a downloaded piece is read as. Formats that open further
// files named inside the file (playlists, join lists, manifests, image
// sequences) are not among them: a piece never makes a probe or a join read
// another file. A join list may name pieces only, each read as one of these
// (the list's own demuxer hands the white list on to them).
const char kPieceFormats[] = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,flv,live_flv,mpegts,mpeg,mpegvideo,"
                             "mp3,aac,ac3,eac3,avi,asf,ogg,wav,flac,h264,hevc,m4v";

bool openInput(Input& in, const char* path, const AVInputFormat* format, bool concatList)
{
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    const std::string formats = concatList ? std::string("concat,") + kPieceFormats : std::string(kPieceFormats);
    av_dict_set(&opts, "format_whitelist", formats.c_str(), 0);
    if (concatList) {
        // The list names absolute "file:" paths, which the safe mode refuses;
        // the protocol white list above is what keeps the list to local files.
        av_dict_set(&opts, "safe", "0", 0);
    }
    const std::string url = fileUrl(path);
    int rc = avformat_open_input(&in.ctx, url.c_str(), format, &opts);
    av_dict_free(&opts);
    if (rc < 0)
        return false;
    if (avformat_find_stream_info(in.ctx, nullptr) < 0)
        return false;
    in.map.assign(in.ctx->nb_streams, -1);
    return true;
}

bool isCopiedKind(const AVStream* st)
{
    const AVMediaType t = st->codecpar->codec_type;
    if (t == AVMEDIA_TYPE_VIDEO)
        return !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
    return t == AVMEDIA_TYPE_AUDIO || t == AVMEDIA_TYPE_SUBTITLE;
}

// A free temporary name beside the output, created empty (permissions follow the umask).
std::string makeTemporary(const std::string& output)
{
    std::random_device rd;
    std::mt19937 gen(rd());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof(suffix), ".part-%06x", unsigned(gen() & 0xffffff));
        const std::string candidate = output + suffix;
        const int fd = ownedfile::createNew(candidate, O_WRONLY, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    return std::string();
}

class Output
{
public:
    ~Output()
    {
        if (m_ctx) {
            if (m_ctx->pb)
                avio_closep(&m_ctx->pb);
            avformat_free_context(m_ctx);
        }
        if (!m_committed && !m_tempPath.empty())
            std::remove(m_tempPath.c_str());
    }

    int create(const char* output)
    {
        m_format = av_guess_format(nullptr, output, nullptr);
        // Muxers that write files of their own (playlists, image series) are not offered.
        if (!m_format || (m_format->flags & AVFMT_NOFILE))
            return MERGE_UNKNOWN_OUTPUT_FORMAT;
        m_outputPath = output;
        m_tempPath = makeTemporary(m_outputPath);
        if (m_tempPath.empty())
            return MERGE_OUTPUT_FAILED;
        if (avformat_alloc_output_context2(&m_ctx, m_format, nullptr, m_tempPath.c_str()) < 0 || !m_ctx)
            return MERGE_OUTPUT_FAILED;
        return 0;
    }

    // Adds a copy of the input stream; -1 when the output format cannot hold it.
    int addStream(const AVStream* in)
    {
        if (avformat_query_codec(m_format, in->codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 0)
            return -1;
        AVStream* st = avformat_new_stream(m_ctx, nullptr);
        if (!st || avcodec_parameters_copy(st->codecpar, in->codecpar) < 0)
            return -1;
        st->codecpar->codec_tag = 0;
        st->time_base = in->time_base;
        st->disposition = in->disposition;
        st->sample_aspect_ratio = in->sample_aspect_ratio;
        st->avg_frame_rate = in->avg_frame_rate;
        st->r_frame_rate = in->r_frame_rate;
        av_dict_copy(&st->metadata, in->metadata, 0);
        m_lastDts.push_back(AV_NOPTS_VALUE);
        return st->index;
    }

    int begin()
    {
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        const std::string url = fileUrl(m_tempPath.c_str());
        const int rc = avio_open2(&m_ctx->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &opts);
        av_dict_free(&opts);
        if (rc < 0)
            return MERGE_OUTPUT_FAILED;
        if (avformat_write_header(m_ctx, nullptr) < 0)
            return MERGE_WRITE_FAILED;
        return 0;
    }

    // Writes a packet of input stream `in` to output stream `index`; takes the packet's data.
    int write(AVPacket* pkt, const AVStream* in, int index)
    {
        AVStream* out = m_ctx->streams[index];
        pkt->stream_index = index;
        pkt->pos = -1;
        av_packet_rescale_ts(pkt, in->time_base, out->time_base);
        // Pieces joined end to end can repeat a timestamp at a seam; muxers refuse
        // decoding times that go backwards, so they are nudged forward.
        int64_t& last = m_lastDts[size_t(index)];
        if (pkt->dts != AV_NOPTS_VALUE && last != AV_NOPTS_VALUE) {
            const int64_t minimum = last + ((m_format->flags & AVFMT_TS_NONSTRICT) ? 0 : 1);
            if (pkt->dts < minimum) {
                if (pkt->pts != AV_NOPTS_VALUE && pkt->pts >= pkt->dts)
                    pkt->pts += minimum - pkt->dts;
                pkt->dts = minimum;
            }
        }
        if (pkt->dts != AV_NOPTS_VALUE)
            last = pkt->dts;
        return av_interleaved_write_frame(m_ctx, pkt) < 0 ? MERGE_WRITE_FAILED : 0;
    }

    int finish()
    {
        if (av_write_trailer(m_ctx) < 0)
            return MERGE_WRITE_FAILED;
        if (avio_closep(&m_ctx->pb) < 0)
            return MERGE_WRITE_FAILED;
        if (!ownedfile::moveNoReplace(m_tempPath, m_outputPath))
            return MERGE_OUTPUT_FAILED;
        m_committed = true;
        return 0;
    }

private:
    const AVOutputFormat* m_format = nullptr;
    AVFormatContext* m_ctx = nullptr;
    std::string m_outputPath;
    std::string m_tempPath;
    std::vector<int64_t> m_lastDts;
    bool m_committed = false;
};

// Maps the streams of `in` to the output; with `onlyNewKinds`, only kinds of
// stream (video, audio, subtitle) that the output does not hold yet.
int mapStreams(Input& in, Output& out, std::vector<bool>& kindsPresent, bool onlyNewKinds)
{
    int added = 0;
    std::vector<bool> kindsHere = kindsPresent;
    for (unsigned i = 0; i < in.ctx->nb_streams; ++i) {
        const AVStream* st = in.ctx->streams[i];
        if (!isCopiedKind(st))
            continue;
        const AVMediaType kind = st->codecpar->codec_type;
        if (onlyNewKinds && kindsPresent[size_t(kind)])
            continue;
        const int index = out.addStream(st);
        if (index < 0) {
            // A subtitle format the container cannot take is left out; losing
            // picture or sound is not acceptable.
            if (kind == AVMEDIA_TYPE_SUBTITLE)
                continue;
            return MERGE_CODEC_NOT_SUPPORTED;
        }
        in.map[i] = index;
        kindsHere[size_t(kind)] = true;
        ++added;
    }
    kindsPresent = kindsHere;
    return added;
}

int64_t packetTime(const AVPacket* pkt, const AVStream* st)
{
    const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (ts == AV_NOPTS_VALUE)
        return INT64_MIN;
    return av_rescale_q(ts, st->time_base, AV_TIME_BASE_Q);
}

// Reads the next packet of a copied stream; 1 with a packet, 0 at the end, <0 on error.
int readMapped(Input& in, AVPacket* pkt)
{
    for (;;) {
        const int rc = av_read_frame(in.ctx, pkt);
        if (rc == AVERROR_EOF)
            return 0;
        if (rc < 0)
            return MERGE_READ_FAILED;
        if (pkt->stream_index >= 0 && unsigned(pkt->stream_index) < in.map.size() && in.map[size_t(pkt->stream_index)] >= 0)
            return 1;
        av_packet_unref(pkt);
    }
}

// Copies the packets of every input into the output, in time order across inputs.
int copyPackets(std::vector<Input*>& inputs, Output& out)
{
    struct Pending {
        AVPacket* pkt = nullptr;
        bool has = false;
        bool done = false;
    };
    std::vector<Pending> pending(inputs.size());
    int result = 0;
    for (auto& p : pending) {
        p.pkt = av_packet_alloc();
        if (!p.pkt)
            result = MERGE_READ_FAILED;
    }
    while (result == 0) {
        int pick = -1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < inputs.size() && result == 0; ++i) {
            Pending& p = pending[i];
            if (!p.has && !p.done) {
                const int rc = readMapped(*inputs[i], p.pkt);
                if (rc < 0)
                    result = rc;
                else if (rc == 0)
                    p.done = true;
                else
                    p.has = true;
            }
            if (p.has) {
                const AVStream* st = inputs[i]->ctx->streams[p.pkt->stream_index];
                const int64_t t = packetTime(p.pkt, st);
                if (pick < 0 || t < best) {
                    pick = int(i);
                    best = t;
                }
            }
        }
        if (result != 0 || pick < 0)
            break;
        Input& in = *inputs[size_t(pick)];
        Pending& p = pending[size_t(pick)];
        const int inIndex = p.pkt->stream_index;
        result = out.write(p.pkt, in.ctx->streams[inIndex], in.map[size_t(inIndex)]);
        av_packet_unref(p.pkt);
        p.has = false;
    }
    for (auto& p : pending)
        av_packet_free(&p.pkt);
    return result;
}

} // namespace

extern "C" int vp_GetMediaType(const char* path)
{
    if (!path || !*path)
        return 0;
    Input in;
    if (!openInput(in, path, nullptr, false))
        return 0;
    int video = 0;
    int audio = 0;
    for (unsigned i = 0; i < in.ctx->nb_streams; ++i) {
        const AVStream* st = in.ctx->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            ++video;
        else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            ++audio;
    }
    if (video && audio)
        return 1;
    if (video || audio)
        return VIDEO_MEDIA_TYPE_SINGLE_STREAM;
    return 0;
}

extern "C" int vp_MergeFiles(const char* output, const char* first, const char* second, int /*mediaType*/)
{
    if (!output || !*output || !first || !*first || (second && !*second))
        return MERGE_BAD_ARGUMENT;

    Output out;
    int rc = out.create(output);
    if (rc != 0)
        return rc;

    Input a;
    Input b;
    std::vector<Input*> inputs;
    std::vector<bool> kinds(AVMEDIA_TYPE_NB, false);
    if (second) {
        // A pair: all streams of the first file, and from the second the kinds
        // of stream the first lacks (sound for a picture-only file and so on).
        if (!openInput(a, first, nullptr, false) || !openInput(b, second, nullptr, false))
            return MERGE_INPUT_FAILED;
        const int fromFirst = mapStreams(a, out, kinds, false);
        if (fromFirst < 0)
            return fromFirst;
        const int fromSecond = mapStreams(b, out, kinds, true);
        if (fromSecond < 0)
            return fromSecond;
        if (fromFirst == 0 || fromSecond == 0)
            return MERGE_NOTHING_TO_JOIN;
        inputs.push_back(&a);
        inputs.push_back(&b);
    } else {
        const AVInputFormat* concat = av_find_input_format("concat");
        if (!concat || !openInput(a, first, concat, true))
            return MERGE_INPUT_FAILED;
        const int mapped = mapStreams(a, out, kinds, false);
        if (mapped < 0)
            return mapped;
        if (mapped == 0)
            return MERGE_NOTHING_TO_JOIN;
        inputs.push_back(&a);
    }

    rc = out.begin();
    if (rc != 0)
        return rc;
    rc = copyPackets(inputs, out);
    if (rc != 0)
        return rc;
    return out.finish();
}

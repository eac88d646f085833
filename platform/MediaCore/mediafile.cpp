// Opening media files safely, choosing streams, decoders and pixel conversion.
#include "mediacore_internal.h"

#include "MediaCore.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace mediacore {

namespace {

// FFmpeg calls this during blocking work, and a nonzero result makes it give up. The opaque
// pointer must be the Interrupt that MediaFile::open passes along, and it is read as one without a
// check.
int interruptCallback(void* opaque)
{
    return static_cast<const Interrupt*>(opaque)->triggered() ? 1 : 0;
}

// Nested opens (playlists, reference files, segment lists) are refused: a media
// file never makes us read another file.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

// The absolute, resolved path of an existing file, or empty.
std::string absolutePath(const char* utf8Path)
{
    if (!utf8Path || !*utf8Path)
        return std::string();
    // Resolves symbolic links and relative parts, and fails for a path that does not exist. The
    // result is allocated with malloc, so it is copied and then freed here.
    char* resolved = realpath(utf8Path, nullptr);
    if (!resolved)
        return std::string();
    std::string path(resolved);
    free(resolved);
    return !path.empty() && path[0] == '/' ? path : std::string();
}

// The demuxer of an opened input, by its content and name; a numbered-sequence
// name (image2) does not count, the content then decides. Null when none.
const AVInputFormat* probeInput(AVIOContext* pb, const std::string& url)
{
    const AVInputFormat* format = nullptr;
    // Probing reads from the start of pb and then rewinds it, so the demuxer chosen here sees the
    // same bytes again.
    if (av_probe_input_buffer2(pb, &format, url.c_str(), nullptr, 0, 0) < 0 || !format)
        return nullptr;
    if (std::strcmp(format->name, "image2") == 0) {
        // Chosen by a name that looks like a numbered sequence: the file is
        // read by what it holds instead, as the one picture it is.
        format = nullptr;
        if (avio_seek(pb, 0, SEEK_SET) < 0 || av_probe_input_buffer2(pb, &format, "", nullptr, 0, 0) < 0)
            return nullptr;
    }
    return format;
}

// Tells only that FFmpeg has a decoder for the codec; opening it can still fail in openDecoder().
bool hasDecoder(const AVStream* st)
{
    return st->codecpar->codec_id != AV_CODEC_ID_NONE && avcodec_find_decoder(st->codecpar->codec_id);
}

int chooseVideoStream(const AVFormatContext* fmt)
{
    int chosen = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC)
            || st->codecpar->width <= 0 || st->codecpar->height <= 0 || !hasDecoder(st))
            continue;
        // The first usable stream is a fallback, and the first usable one marked default replaces
        // it and ends the search. With cover art at 0, plain video at 1 and default video at 2,
        // chosen goes from -1 to 1 to 2.
        if (chosen < 0 || (st->disposition & AV_DISPOSITION_DEFAULT))
            chosen = static_cast<int>(i);
        if (st->disposition & AV_DISPOSITION_DEFAULT)
            break;
    }
    return chosen;
}

int chooseAudioStream(AVFormatContext* fmt, int videoIndex)
{
    // Passing videoIndex makes FFmpeg prefer sound from the same program as the picture; -1 means
    // there is no such preference. No decoder is requested in the call, so hasDecoder() checks for
    // one afterwards.
    const int best = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
    if (best >= 0) {
        const AVStream* st = fmt->streams[best];
        if (hasDecoder(st) && st->codecpar->sample_rate > 0 && st->codecpar->ch_layout.nb_channels > 0)
            return best;
    }
    return -1;
}

} // namespace

bool opensOtherFiles(const char* demuxer)
{
    // Join lists, streaming playlists and manifests, packages of reference
    // files, numbered picture sequences, subtitle indexes with their .sub,
    // session descriptions and the network's own demuxers, filter graphs and
    // scripts (which can open anything).
    static const char* const names[] = {"concat", "hls", "applehttp", "dash", "imf", "image2", "vobsub", "sdp",
                                        "rtsp", "rtp", "sap", "lavfi", "avisynth", "vapoursynth"};
    if (!demuxer)
        return false;
    // One demuxer can carry several names separated by commas, so each is compared in turn.
    // "mov,mp4" is tested as "mov" and then as "mp4", and returns false after the last.
    const char* start = demuxer;
    for (;;) {
        const char* comma = std::strchr(start, ',');
        const std::size_t length = comma ? std::size_t(comma - start) : std::strlen(start);
        for (const char* name : names) {
            // The lengths must agree first, otherwise "rt" would match the beginning of "rtp".
            if (std::strlen(name) == length && std::strncmp(start, name, length) == 0)
                return true;
        }
        if (!comma)
            return false;
        start = comma + 1;
    }
}

bool MediaFile::open(const char* utf8Path, Interrupt* interrupt, int64_t budgetUs)
{
    // Lets one object be reopened. Every failure below also leaves it closed, with its fields
    // reset.
    close();
    const std::string path = absolutePath(utf8Path);
    if (path.empty())
        return false;

    // An abort requested before this call is forgotten, and one deadline covers both opening and
    // reading the stream information.
    interrupt->abort.store(false);
    interrupt->setBudget(budgetUs);
    AVFormatContext* ctx = MediaCore_OpenInput(path.c_str(), nullptr, interruptCallback, interrupt, nullptr);
    if (!ctx) {
        // The deadline is removed on the way out, because a stale one would make later reads on
        // this Interrupt fail.
        interrupt->setBudget(0);
        return false;
    }
    fmt = ctx;
    // The interrupt is asked as well, so that a success reached on partly read streams after the
    // deadline is still refused.
    if (avformat_find_stream_info(fmt, nullptr) < 0 || interrupt->triggered()) {
        close();
        interrupt->setBudget(0);
        return false;
    }
    interrupt->setBudget(0);

    videoIndex = chooseVideoStream(fmt);
    // Needs videoIndex, so the picture has to be chosen first.
    audioIndex = chooseAudioStream(fmt, videoIndex);
    if (videoIndex < 0 && audioIndex < 0) {
        close(); // neither a picture nor a sound: not media
        return false;
    }
    // FFmpeg gives both values in microseconds here; an unknown start or duration becomes 0.
    startUs = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0;
    durationUs = fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0 ? fmt->duration : 0;
    if (videoIndex >= 0) {
        AVStream* st = fmt->streams[videoIndex];
        const AVRational sar = av_guess_sample_aspect_ratio(fmt, st, nullptr);
        displayHeight = st->codecpar->height;
        displayWidth = st->codecpar->width;
        // Only the width is corrected: 720x576 with a sample ratio of 64:45 becomes 1024x576. An
        // unknown ratio has a zero numerator and leaves the coded width. The result is kept
        // between 1 and 16384.
        if (sar.num > 0 && sar.den > 0 && av_cmp_q(sar, AVRational{1, 1}) != 0) {
            const int64_t w = av_rescale(st->codecpar->width, sar.num, sar.den);
            displayWidth = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(w, 16384)));
        }
    }
    return true;
}

void MediaFile::close()
{
    if (fmt) {
        // With AVFMT_FLAG_CUSTOM_IO, avformat_close_input leaves the I/O context open. The pointer
        // is saved before fmt goes away and closed only after the demuxer has finished with it.
        AVIOContext* pb = fmt->pb;
        avformat_close_input(&fmt);
        avio_closep(&pb);
    }
    fmt = nullptr;
    // Back to the values of an object that was never opened, so close() can be called repeatedly.
    videoIndex = audioIndex = -1;
    displayWidth = displayHeight = 0;
    startUs = durationUs = 0;
}

bool MediaFile::canSeek() const
{
    // A known duration is required too, so a file that can be repositioned but has no length
    // reports false.
    return fmt && fmt->pb && (fmt->pb->seekable & AVIO_SEEKABLE_NORMAL) && durationUs > 0;
}

int64_t MediaFile::toUs(int streamIndex, int64_t ts) const
{
    // Tested first because rescaling and subtracting would turn the marker into an
    // ordinary-looking time.
    if (ts == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    // With a time base of 1/90000 and startUs of 500000, timestamp 90000 is 1000000 us in the file
    // and 500000 us from its start. The file must be open and the index valid.
    return av_rescale_q(ts, fmt->streams[streamIndex]->time_base, AV_TIME_BASE_Q) - startUs;
}

int64_t MediaFile::fromUs(int streamIndex, int64_t us) const
{
    // The inverse of toUs(), so the start time is added before rescaling: 500000 us becomes
    // 1000000 us and then timestamp 90000.
    return av_rescale_q(us + startUs, AV_TIME_BASE_Q, fmt->streams[streamIndex]->time_base);
}

// The caller owns the returned context and frees it with avcodec_free_context. Null means there is
// no decoder or it could not be set up.
AVCodecContext* openDecoder(const AVStream* st, int threads)
{
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return nullptr;
    if (avcodec_parameters_to_context(ctx, st->codecpar) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    // Tells the decoder the unit of packet timestamps. Like the thread count, it is set before
    // avcodec_open2.
    ctx->pkt_timebase = st->time_base;
    ctx->thread_count = threads;
    // Freeing also sets ctx to null, so the return below reports the failure.
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        avcodec_free_context(&ctx);
    return ctx;
}

bool isFullRange(const AVFrame* frame)
{
    // The J formats imply full range by themselves. Others go by color_range, and an unspecified
    // range counts as limited.
    switch (frame->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return frame->color_range == AVCOL_RANGE_JPEG;
    }
}

Scaler::~Scaler()
{
    sws_freeContext(ctx_);
}

bool Scaler::convert(const AVFrame* src, uint8_t* const dstData[4], const int dstStride[4],
                     AVPixelFormat dstFormat, int dstWidth, int dstHeight, int filter)
{
    // Also keeps a frame without a picture from replacing the cached context.
    if (src->width <= 0 || src->height <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return false;
    // The range is given explicitly, so the full-range ("J") formats go by their
    // plain names.
    AVPixelFormat srcFormat = static_cast<AVPixelFormat>(src->format);
    switch (srcFormat) {
    case AV_PIX_FMT_YUVJ420P: srcFormat = AV_PIX_FMT_YUV420P; break;
    case AV_PIX_FMT_YUVJ422P: srcFormat = AV_PIX_FMT_YUV422P; break;
    case AV_PIX_FMT_YUVJ444P: srcFormat = AV_PIX_FMT_YUV444P; break;
    case AV_PIX_FMT_YUVJ440P: srcFormat = AV_PIX_FMT_YUV440P; break;
    case AV_PIX_FMT_YUVJ411P: srcFormat = AV_PIX_FMT_YUV411P; break;
    default: break;
    }
    const AVPixFmtDescriptor* srcDesc = av_pix_fmt_desc_get(srcFormat);
    const AVPixFmtDescriptor* dstDesc = av_pix_fmt_desc_get(dstFormat);
    if (!srcDesc || !dstDesc)
        return false;
    const bool srcRgb = (srcDesc->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    const bool dstRgb = (dstDesc->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    // YUV destinations get the limited range; RGB is always full.
    const int srcRange = srcRgb || isFullRange(src) ? 1 : 0;
    const int dstRange = dstRgb ? 1 : 0;
    // Colour spaces not listed below, including an unspecified one, are treated as BT.601.
    int space = SWS_CS_ITU601;
    switch (src->colorspace) {
    case AVCOL_SPC_BT709: space = SWS_CS_ITU709; break;
    case AVCOL_SPC_FCC: space = SWS_CS_FCC; break;
    case AVCOL_SPC_SMPTE240M: space = SWS_CS_SMPTE240M; break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: space = SWS_CS_BT2020; break;
    default: break;
    }
    const Key key{ src->width, src->height, srcFormat, dstWidth, dstHeight, dstFormat, srcRange, space, filter };
    // memcmp works because the fields of Key are all int-sized and leave no padding; a field of
    // another size could make equal keys compare as different.
    if (!ctx_ || std::memcmp(&key, &key_, sizeof key) != 0) {
        sws_freeContext(ctx_);
        key_ = key;
        // Ranges set before the context is made up: a plain copy is never chosen
        // when they differ.
        ctx_ = sws_alloc_context();
        if (!ctx_)
            return false;
        // These options have to be set before sws_init_context, which picks the conversion
        // routines from them.
        av_opt_set_int(ctx_, "srcw", src->width, 0);
        av_opt_set_int(ctx_, "srch", src->height, 0);
        av_opt_set_int(ctx_, "src_format", srcFormat, 0);
        av_opt_set_int(ctx_, "dstw", dstWidth, 0);
        av_opt_set_int(ctx_, "dsth", dstHeight, 0);
        av_opt_set_int(ctx_, "dst_format", dstFormat, 0);
        av_opt_set_int(ctx_, "sws_flags", filter, 0);
        av_opt_set_int(ctx_, "src_range", srcRange, 0);
        av_opt_set_int(ctx_, "dst_range", dstRange, 0);
        if (sws_init_context(ctx_, nullptr, nullptr) < 0) {
            sws_freeContext(ctx_);
            // key_ already holds the new values, so only the null pointer makes the next call with
            // the same key build a context again.
            ctx_ = nullptr;
            return false;
        }
        if (!srcRgb) {
            const int* coefficients = sws_getCoefficients(space);
            // Gives the colour matrix and both ranges for a source that is not RGB. Brightness 0
            // with contrast and saturation at 1 << 16, which is 1.0 in 16.16 fixed point, leaves
            // the picture unadjusted.
            sws_setColorspaceDetails(ctx_, coefficients, srcRange, coefficients, dstRange, 0, 1 << 16, 1 << 16);
        }
    }
    // Converts the whole picture as one slice and returns the number of rows written, so 0 or a
    // negative value is a failure.
    const int lines = sws_scale(ctx_, src->data, src->linesize, 0, src->height, dstData, dstStride);
    return lines > 0;
}

int nextHandleNumber()
{
    // Atomic, so threads creating handles at the same time get different numbers. The first handle
    // is 1.
    static std::atomic<int> counter{0};
    int h = 0;
    do {
        // The mask removes the sign bit and the loop skips 0, because HandleTable treats 0 and
        // below as no handle.
        h = (counter.fetch_add(1) + 1) & INT_MAX;
    } while (h == 0);
    return h;
}

} // namespace mediacore

int MediaCore_OpensOtherFiles(const char* demuxer)
{
    return mediacore::opensOtherFiles(demuxer) ? 1 : 0;
}

// Returns an opened context or null. The caller owns it together with its pb, which has to be
// closed separately, as MediaFile::close does. The interrupt function and opaque are kept in the
// context and must outlive it.
AVFormatContext* MediaCore_OpenInput(const char* utf8Path, const char* demuxer, int (*interrupt)(void*), void* opaque,
                                     const char** formatName)
{
    struct stat st;
    // Directories, pipes and devices are refused before anything is opened; opening a pipe could
    // block.
    if (!utf8Path || !*utf8Path || stat(utf8Path, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    // The explicit prefix keeps a path with a colon in it from being read as another protocol.
    const std::string url = std::string("file:") + utf8Path;
    const AVInputFormat* format = nullptr;
    if (demuxer && *demuxer) {
        const char* comma = std::strchr(demuxer, ',');
        // The lookup uses the first name alone: "mov,mp4" is searched as "mov".
        format = av_find_input_format(comma ? std::string(demuxer, comma).c_str() : demuxer);
        if (!format)
            return nullptr;
    }
    const AVIOInterruptCB icb = {interrupt, opaque};

    AVDictionary* ioOptions = nullptr;
    // Restricts this open to local files; the context gets the same list below for whatever the
    // demuxer does.
    av_dict_set(&ioOptions, "protocol_whitelist", "file", 0);
    AVIOContext* pb = nullptr;
    const int ioResult = avio_open2(&pb, url.c_str(), AVIO_FLAG_READ, &icb, &ioOptions);
    // avio_open2 leaves unused options in the dictionary, so it is freed whether or not the open
    // succeeded.
    av_dict_free(&ioOptions);
    if (ioResult < 0 || !pb)
        return nullptr;

    // A demuxer given by the caller skips probing, but still has to pass the opensOtherFiles()
    // check below.
    if (!format)
        format = mediacore::probeInput(pb, url);
    // Set before that check, so the caller learns the name even when the demuxer is refused. The
    // string belongs to FFmpeg and is not freed.
    if (format && formatName)
        *formatName = format->name;
    if (!format || mediacore::opensOtherFiles(format->name)) {
        // No context holds pb yet, so each exit up to the successful open has to close it here.
        avio_closep(&pb);
        return nullptr;
    }

    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) {
        avio_closep(&pb);
        return nullptr;
    }
    ctx->pb = pb;
    // Marks pb as the caller's, so FFmpeg does not close it with the context.
    ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    ctx->interrupt_callback = icb;
    ctx->io_open = mediacore::refuseNestedOpen;
    // FFmpeg frees this string with the context, so it has to come from its own allocator and not
    // be a literal.
    ctx->protocol_whitelist = av_strdup("file");
    // On failure avformat_open_input frees ctx but never a caller's I/O context.
    if (avformat_open_input(&ctx, url.c_str(), format, nullptr) < 0) {
        avio_closep(&pb);
        return nullptr;
    }
    return ctx;
}

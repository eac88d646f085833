// Reading what the ffmpeg program writes: its -progress reports, the
// description of its input and the reason a run failed. Plain functions, so
// that each is tested with a table of lines.
#include "ffmpeg_cmd_ext.h"

#include "MediaCore.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool ExportCallFFmpegReadProgress(ExportCallFFmpegProgress& p, const std::string& line, double seconds, double fps)
{
    // One block per report: frame=, ..., out_time_us=, ..., progress=continue|end.
    const int before = p.percent;
    if (line.compare(0, 6, "frame=") == 0) {
        p.frames = std::strtod(line.c_str() + 6, nullptr);
    } else if (line.compare(0, 12, "out_time_us=") == 0) {
        p.outUs = std::strtod(line.c_str() + 12, nullptr); // "N/A" reads as 0
    } else if (line == "progress=end") {
        p.percent = 100;
    } else if (line.compare(0, 9, "progress=") == 0 && seconds > 0) {
        // What has been written, or the pictures encoded when the encoder
        // holds some back; 100 only at the end.
        double pct = p.outUs / (seconds * 1e6) * 100.0;
        if (fps > 0)
            pct = std::max(pct, p.frames / (seconds * fps) * 100.0);
        const int value = static_cast<int>(std::clamp(pct, 0.0, 99.0));
        if (value > p.percent)
            p.percent = value;
    }
    return p.percent != before;
}

namespace {

std::string trim(const std::string& s)
{
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    const std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Splits "[ctx @ 0x..] [level] text" into level and text; level is empty for
// a line without one (a continuation of the previous line).
void splitLine(const std::string& line, std::string* level, std::string* text)
{
    std::size_t at = 0;
    level->clear();
    for (int parts = 0; parts < 2 && at < line.size() && line[at] == '['; ++parts) {
        const std::size_t close = line.find(']', at);
        if (close == std::string::npos)
            break;
        const std::string inside = line.substr(at + 1, close - at - 1);
        at = close + 1;
        while (at < line.size() && line[at] == ' ')
            ++at;
        static const char* const levels[] = {"panic", "fatal", "error", "warning", "info", "verbose", "debug", "trace"};
        bool isLevel = false;
        for (const char* l : levels) {
            if (inside == l)
                isLevel = true;
        }
        if (isLevel) {
            *level = inside;
            break;
        }
    }
    *text = trim(line.substr(std::min(at, line.size())));
}

} // namespace

std::string ExportCallFFmpegFailureReason(const std::string& messages)
{
    std::string lastError, lastWarning;
    std::size_t start = 0;
    while (start < messages.size()) {
        std::size_t end = messages.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = messages.size();
        std::string level, text;
        splitLine(messages.substr(start, end - start), &level, &text);
        if (!text.empty()) {
            if (level == "error" || level == "fatal" || level == "panic")
                lastError = text;
            else if (level == "warning")
                lastWarning = text;
        }
        start = end + 1;
    }
    return lastError.empty() ? lastWarning : lastError;
}

double ExportCallFFmpegParseDuration(const std::string& text)
{
    const std::size_t at = text.find("Duration: ");
    if (at == std::string::npos)
        return 0;
    int h = 0, m = 0;
    double s = 0;
    if (std::sscanf(text.c_str() + at + 10, "%d:%d:%lf", &h, &m, &s) != 3)
        return 0;
    const double seconds = h * 3600.0 + m * 60.0 + s;
    return seconds > 0 ? seconds : 0;
}

double ExportCallFFmpegParseFrameRate(const std::string& text)
{
    const std::size_t video = text.find("Video: ");
    if (video == std::string::npos)
        return 0;
    const std::size_t eol = text.find('\n', video);
    const std::size_t at = text.find(" fps", video);
    if (at == std::string::npos || (eol != std::string::npos && at > eol))
        return 0;
    const std::size_t comma = text.rfind(", ", at);
    if (comma == std::string::npos || comma < video)
        return 0;
    const double fps = std::strtod(text.c_str() + comma + 2, nullptr);
    return fps > 0 ? fps : 0;
}

bool ExportCallFFmpegOpensOtherFiles(const std::string& demuxer)
{
    return MediaCore_OpensOtherFiles(demuxer.c_str()) != 0;
}

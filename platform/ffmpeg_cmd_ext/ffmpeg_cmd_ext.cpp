// The conversion object: runs the ffmpeg program as a child process.
//
// The child gets an argument list (names come from web page titles and are
// never seen by a shell), reads nothing from the terminal (-nostdin), never
// overwrites (-n), opens its input only as a local file (-protocol_whitelist
// file with a "file:" path, so a name with a colon or a leading "-" is only a
// name), writes its progress to a pipe (-progress pipe:1) and its messages to
// a second pipe that is drained all along. It is killed by the kernel when
// the thread that started it goes away (PR_SET_PDEATHSIG), so no program is
// left running when the application dies.
#include "ffmpeg_cmd_ext.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

ExportCallFFmpeg::~ExportCallFFmpeg() = default;

namespace {

struct Target {
    const char* extension;
    const char* muxer;
    bool audioOnly;
    std::vector<std::string> arguments; // codec choices besides the muxer's defaults
};

// Output formats by extension. The muxer is named so that the format does not
// depend on how the program guesses from the name. Codecs are left to the
// muxer's defaults where those work with Debian's ffmpeg; H.264 outputs are
// kept in 4:2:0 so that common players take them; the older codecs get a
// fixed quality instead of their very low default bit rate.
const std::vector<Target>& targets()
{
    static const std::vector<std::string> h264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"};
    static const std::vector<std::string> quality = {"-q:v", "3"};
    static const std::vector<Target> table = {
        {"avi", "avi", false, quality},
        {"asf", "asf", false, quality},
        {"wmv", "asf", false, quality},
        // The FLV family carries MP3 only at 44.1 kHz and its fractions.
        {"flv", "flv", false, {"-q:v", "3", "-ar", "44100"}},
        {"swf", "swf", false, {"-q:v", "3", "-ar", "44100"}},
        {"mp4", "mp4", false, h264},
        {"mov", "mov", false, h264},
        {"m4v", "ipod", false, h264},
        {"f4v", "f4v", false, h264},
        // The 3GPP defaults (H.263, AMR) have no encoder here or take only five sizes.
        {"3gp", "3gp", false, h264},
        {"3g2", "3g2", false, h264},
        {"mkv", "matroska", false, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}},
        // VP9 at its default settings runs at a small fraction of real time.
        {"webm", "webm", false,
         {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
          "-c:a", "libopus"}},
        {"mpg", "mpeg", false, quality},
        {"ts", "mpegts", false, quality},
        {"vob", "vob", false, quality},
        {"wav", "wav", true, {}},
        {"mp3", "mp3", true, {}},
        {"wma", "asf", true, {}},
        {"m4a", "ipod", true, {"-c:a", "aac"}},
        {"m4b", "ipod", true, {"-c:a", "aac"}},
        {"m4r", "ipod", true, {"-c:a", "aac"}},
        {"flac", "flac", true, {}},
        {"ogg", "ogg", true, {}},
        {"aac", "adts", true, {}},
        {"ac3", "ac3", true, {}},
        {"aiff", "aiff", true, {}},
        {"mka", "matroska", true, {}},
    };
    return table;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const Target* findTarget(const std::string& extension)
{
    const std::string ext = lower(extension);
    for (const Target& t : targets())
        if (ext == t.extension)
            return &t;
    return nullptr;
}

std::string extensionOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return path.substr(dot + 1);
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// What the child needs between its start and its exec.
struct ChildSetup {
    char* const* argv;
    int devNull, out, err, execReport;
    pid_t parent;
};

// The child, from its start to its exec: only system calls, since it runs in
// the parent's memory (on a stack of its own) until the exec; no sanitizer
// bookkeeping either, which would be the parent's.
__attribute__((no_sanitize("address", "undefined"))) int startChild(void* arg)
{
    const ChildSetup* c = static_cast<const ChildSetup*>(arg);
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            ::sigaction(sig, &dfl, nullptr);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != c->parent)
        ::_exit(127);
    ::dup2(c->devNull, 0);
    ::dup2(c->out, 1);
    ::dup2(c->err, 2);
    // Nothing else the application has open reaches the program (the exec
    // report pipe stays open until the exec itself).
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < 4096; ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(c->argv[0], c->argv);
    const int err = errno;
    if (::write(c->execReport, &err, sizeof err) < 0) {
    }
    ::_exit(127);
}

class FFmpegConverter final : public ExportCallFFmpeg
{
public:
    explicit FFmpegConverter(std::string program) : m_program(std::move(program)) {}

    void SetDuration(double seconds) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_duration = seconds;
    }

    void SetOutputFile(const char* utf8Path) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_output = utf8Path ? utf8Path : "";
    }

    void Stop() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopRequested = true;
        if (m_pid > 0) {
            // A stopped process keeps the termination pending until it is continued.
            ::kill(m_pid, SIGTERM);
            ::kill(m_pid, SIGCONT);
        }
    }

    void Pause() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_paused = true;
        if (m_pid > 0 && !m_stopRequested)
            ::kill(m_pid, SIGSTOP);
    }

    void Resume() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_paused = false;
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
    }

    int GetProgress() override { return m_progress.load(); }

    void SetConversionArguments(const std::string& inputFormat, const std::vector<std::string>& outputOptions) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_inputFormat = inputFormat;
        m_outputOptions = outputOptions;
        m_planned = true;
    }

    void SetProgressCallback(ExportCallFFmpegProgressFn callback, void* user) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_callback = callback;
        m_callbackUser = user;
    }

    std::string GetErrorText() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_error;
    }

    int Convert(const char* utf8Source, const char* mode, const char* duration, const char* code) override;

private:
    int fail(int result, const std::string& error);
    int runProgram(const std::vector<std::string>& args, const std::string& output, double seconds);
    pid_t startProgram(const std::vector<std::string>& args, int* outFd, int* errFd, int* execFd, std::string* why);
    void setProgress(int percent);
    int endResult(pid_t pid, bool stopping, bool execFailed, int execError, const std::string& output,
                  const std::string& messages);

    const std::string m_program;

    std::mutex m_lock; // guards everything below but the progress
    pid_t m_pid = 0;   // the running child, 0 once it has been reaped
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_paused = false;
    double m_duration = 0;
    std::string m_output;
    std::string m_error;
    bool m_planned = false;
    std::string m_inputFormat;
    std::vector<std::string> m_outputOptions;
    ExportCallFFmpegProgressFn m_callback = nullptr;
    void* m_callbackUser = nullptr;

    std::atomic<int> m_progress{0};
};

int FFmpegConverter::fail(int result, const std::string& error)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_error = error;
    m_running = false;
    m_stopRequested = false;
    m_paused = false;
    return result;
}

int FFmpegConverter::Convert(const char* utf8Source, const char* /*mode*/, const char* duration, const char* /*code*/)
{
    std::string output, inputFormat;
    std::vector<std::string> options;
    bool planned = false;
    double seconds = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_running)
            return EXPORT_FFMPEG_BUSY;
        m_progress = 0;
        m_error.clear();
        if (m_stopRequested) {
            m_stopRequested = false;
            m_paused = false;
            m_error = "The conversion was stopped before it started.";
            return EXPORT_FFMPEG_STOPPED;
        }
        m_running = true;
        output = m_output;
        seconds = m_duration;
        planned = m_planned;
        inputFormat = m_inputFormat;
        options = m_outputOptions;
    }
    if (seconds <= 0 && duration)
        seconds = std::strtod(duration, nullptr);
    if (!(seconds > 0))
        seconds = 0;

    const std::string source = utf8Source ? utf8Source : "";
    if (source.empty() || output.empty())
        return fail(EXPORT_FFMPEG_BAD_ARGUMENT, "No source or no output file was given.");
    struct stat st;
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(source.c_str(), R_OK) != 0)
        return fail(EXPORT_FFMPEG_BAD_INPUT, "The source is not a readable file: " + source);
    if (planned && ExportCallFFmpegOpensOtherFiles(inputFormat))
        return fail(EXPORT_FFMPEG_REFUSED_INPUT, "The source is a " + inputFormat + " file, which names other files.");
    const std::vector<std::string> args = planned ? ExportCallFFmpegArguments(source, output, inputFormat, options)
                                                  : ExportCallFFmpegArguments(source, output);
    if (args.empty())
        return fail(EXPORT_FFMPEG_UNKNOWN_FORMAT, "There is no conversion into \"." + extensionOf(output) + "\" files.");
    if (::lstat(output.c_str(), &st) == 0)
        return fail(EXPORT_FFMPEG_OUTPUT_EXISTS, "A file already exists at " + output);

    const int result = runProgram(args, output, seconds);
    if (result == EXPORT_FFMPEG_OK && m_progress.load() != 100)
        setProgress(100);

    std::lock_guard<std::mutex> lock(m_lock);
    m_running = false;
    m_stopRequested = false;
    m_paused = false;
    if (result == EXPORT_FFMPEG_OK)
        m_error.clear();
    return result;
}

void FFmpegConverter::setProgress(int percent)
{
    m_progress = percent;
    ExportCallFFmpegProgressFn callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        callback = m_callback;
        user = m_callbackUser;
    }
    if (callback)
        callback(user, percent);
}

// Starts the program with its output on *outFd, its messages on *errFd and
// the exec report on *execFd. Returns the child's pid; -2 when a stop came
// first; -1 (with *why) when it could not be started.
pid_t FFmpegConverter::startProgram(const std::vector<std::string>& args, int* outFd, int* errFd, int* execFd,
                                    std::string* why)
{
    std::vector<std::string> argvStrings;
    argvStrings.reserve(args.size() + 1);
    argvStrings.push_back(m_program);
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argvStrings)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);

    std::vector<char> childStack(64 * 1024);
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, execPipe[2] = {-1, -1};
    int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull < 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0
        || ::pipe2(execPipe, O_CLOEXEC) != 0) {
        *why = std::strerror(errno);
        for (int* fd : {&devNull, &outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1], &execPipe[0], &execPipe[1]})
            closeFd(*fd);
        return -1;
    }

    const pid_t parent = ::getpid();
    pid_t pid;
    int startError = 0;
    {
        // Held across the start so that Stop and Pause see the child as soon as it exists.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopRequested) {
            pid = -2;
        } else {
            // Every signal stays blocked from before the clone until the child
            // has put back the default handling: a signal sent to the child
            // before its exec (a stop, say) must never run a handler of the
            // application in the child.
            sigset_t all, previous;
            ::sigfillset(&all);
            ::pthread_sigmask(SIG_SETMASK, &all, &previous);
            // The child shares the parent's memory until its exec (as a
            // vfork does), so starting it costs the same whatever the size
            // of the application; this thread waits meanwhile.
            ChildSetup setup{argv.data(), devNull, outPipe[1], errPipe[1], execPipe[1], parent};
            pid = ::clone(&startChild, childStack.data() + childStack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, &setup);
            startError = errno;
            ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            if (pid > 0) {
                m_pid = pid;
                if (m_paused)
                    ::kill(pid, SIGSTOP);
            }
        }
    }
    closeFd(devNull);
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    closeFd(execPipe[1]);
    if (pid < 0) {
        closeFd(outPipe[0]);
        closeFd(errPipe[0]);
        closeFd(execPipe[0]);
        if (pid != -2)
            *why = std::strerror(startError);
        return pid == -2 ? -2 : -1;
    }
    *outFd = outPipe[0];
    *errFd = errPipe[0];
    *execFd = execPipe[0];
    return pid;
}

int FFmpegConverter::runProgram(const std::vector<std::string>& args, const std::string& output, double seconds)
{
    int outFd = -1, errFd = -1, execFd = -1;
    std::string why;
    const pid_t pid = startProgram(args, &outFd, &errFd, &execFd, &why);
    if (pid == -2)
        return fail(EXPORT_FFMPEG_STOPPED, "The conversion was stopped before it started.");
    if (pid < 0)
        return fail(EXPORT_FFMPEG_START_FAILED, "The conversion program could not be started: " + why);

    // The exec report comes through the poll below with the two pipes: four
    // bytes when the exec failed, the end of the pipe once it succeeded.
    int execError = 0;
    bool execFailed = false;

    // Drain both pipes until the program closes them, reading its progress
    // and keeping the end of its messages; after a stop, kill it when it has
    // not ended within half a second.
    using Clock = std::chrono::steady_clock;
    Clock::time_point stopSeen{};
    bool stopping = false, killed = false;
    std::string outLine, errText;
    ExportCallFFmpegProgress progress;
    double fps = 0;
    const std::size_t kErrKeep = 8192;
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {execFd, POLLIN, 0}};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopRequested && !stopping) {
                stopping = true;
                stopSeen = Clock::now();
            }
            if (stopping && !killed && Clock::now() - stopSeen > std::chrono::milliseconds(500)) {
                ::kill(pid, SIGKILL);
                killed = true;
            }
        }
        const int n = ::poll(fds, 3, 100);
        if (n < 0 && errno != EINTR)
            break;
        if (n <= 0)
            continue;
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t got = ::read(fds[2].fd, &execError, sizeof execError);
            if (got == static_cast<ssize_t>(sizeof execError))
                execFailed = true;
            if (got >= 0 || errno != EINTR) {
                closeFd(fds[2].fd);
                fds[2].fd = -1;
            }
        }
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                closeFd(fds[i].fd);
                fds[i].fd = -1;
                continue;
            }
            if (i == 0) {
                outLine.append(buf, static_cast<std::size_t>(got));
                std::size_t eol;
                while ((eol = outLine.find('\n')) != std::string::npos) {
                    const std::string line = outLine.substr(0, eol);
                    outLine.erase(0, eol + 1);
                    if (ExportCallFFmpegReadProgress(progress, line, seconds, fps))
                        setProgress(progress.percent);
                }
            } else {
                errText.append(buf, static_cast<std::size_t>(got));
                if (seconds <= 0)
                    seconds = ExportCallFFmpegParseDuration(errText);
                if (fps <= 0)
                    fps = ExportCallFFmpegParseFrameRate(errText);
                if (errText.size() > 2 * kErrKeep) {
                    // Keep whole lines.
                    const std::size_t cut = errText.find('\n', errText.size() - kErrKeep);
                    errText.erase(0, cut == std::string::npos ? errText.size() - kErrKeep : cut + 1);
                }
            }
        }
    }
    // (Closed in the loop already, unless the poll itself failed.)
    closeFd(fds[0].fd);
    closeFd(fds[1].fd);
    if (fds[2].fd >= 0) {
        // The program has closed its output: it ran, or it could not start
        // and its report is waiting.
        if (::read(fds[2].fd, &execError, sizeof execError) == static_cast<ssize_t>(sizeof execError))
            execFailed = true;
        closeFd(fds[2].fd);
    }
    return endResult(pid, stopping, execFailed, execError, output, errText);
}

// Reaps the program and turns its end into the result and the reason.
int FFmpegConverter::endResult(pid_t pid, bool stopping, bool execFailed, int execError, const std::string& output,
                               const std::string& messages)
{
    // Wait for the end without reaping, then forget the pid under the lock and
    // reap it, so that no signal can reach a process that has reused the number.
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0 || errno != EINTR)
            break;
    }
    int status = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
        if (m_stopRequested)
            stopping = true;
    }

    int result;
    std::string error;
    if (execFailed) {
        result = EXPORT_FFMPEG_START_FAILED;
        error = "The conversion program could not be started: " + std::string(std::strerror(execError));
    } else if (stopping) {
        result = EXPORT_FFMPEG_STOPPED;
        error = "The conversion was stopped.";
    } else if (WIFEXITED(status)) {
        result = WEXITSTATUS(status);
    } else {
        result = EXPORT_FFMPEG_CRASHED;
        error = "The conversion program ended abnormally (signal " + std::to_string(WTERMSIG(status)) + ").";
    }
    if (result != EXPORT_FFMPEG_OK) {
        // -n made sure the file is this run's own: nothing half-written stays
        // (unless a file appeared at the name after the check above, which
        // the program then refused to touch).
        if (messages.find("already exists. Exiting") == std::string::npos)
            ::unlink(output.c_str());
        if (error.empty()) {
            error = ExportCallFFmpegFailureReason(messages);
            if (error.empty())
                error = "The conversion program ended with status " + std::to_string(result) + ".";
        }
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_error = error;
    return result;
}

} // namespace

ExportCallFFmpeg* CreateExportCallFFmpeg(const char* programPath, const char* /*tempDir*/)
{
    if (!programPath || !*programPath)
        return nullptr;
    struct stat st;
    if (::stat(programPath, &st) != 0 || !S_ISREG(st.st_mode) || ::access(programPath, X_OK) != 0)
        return nullptr;
    return new FFmpegConverter(programPath);
}

void DestroyExportCallFFmpeg(ExportCallFFmpeg* object)
{
    delete object;
}

bool ExportCallFFmpegIsTarget(const std::string& extension)
{
    return findTarget(extension) != nullptr;
}

bool ExportCallFFmpegIsAudioTarget(const std::string& extension)
{
    const Target* t = findTarget(extension);
    return t && t->audioOnly;
}

std::vector<std::string> ExportCallFFmpegArguments(const std::string& utf8Source, const std::string& utf8Output)
{
    const Target* t = findTarget(extensionOf(utf8Output));
    if (!t)
        return {};
    std::vector<std::string> options = {"-sn", "-dn"};
    if (t->audioOnly)
        options.push_back("-vn");
    options.insert(options.end(), t->arguments.begin(), t->arguments.end());
    return ExportCallFFmpegArguments(utf8Source, utf8Output, std::string(), options);
}

std::vector<std::string> ExportCallFFmpegArguments(const std::string& utf8Source, const std::string& utf8Output,
                                                   const std::string& inputFormat,
                                                   const std::vector<std::string>& outputOptions)
{
    const Target* t = findTarget(extensionOf(utf8Output));
    if (!t || utf8Source.empty())
        return {};
    // Messages with their level, so that a failure's reason is its last
    // error line and never a notice.
    std::vector<std::string> args = {"-hide_banner", "-nostdin", "-n", "-loglevel", "level+info",
                                     "-protocol_whitelist", "file"};
    if (!inputFormat.empty()) {
        const std::size_t comma = inputFormat.find(',');
        args.insert(args.end(), {"-f", comma == std::string::npos ? inputFormat : inputFormat.substr(0, comma)});
    }
    args.insert(args.end(), {"-i", "file:" + utf8Source});
    args.insert(args.end(), outputOptions.begin(), outputOptions.end());
    // The muxer of the extension, unless a -target chose its own (vcd, dvd).
    if (std::find(outputOptions.begin(), outputOptions.end(), "-target") == outputOptions.end())
        args.insert(args.end(), {"-f", t->muxer});
    // A progress report four times a second (the default is two).
    args.insert(args.end(), {"-progress", "pipe:1", "-stats_period", "0.25", "-nostats", "file:" + utf8Output});
    return args;
}

#include "csingleuserlog.h"

#include "SoftwareLogLib.h"

#include <ctime>

ISoftwareLog* CSingleUserLog::s_webLog = nullptr;
// Allocated once and never freed, so that a late caller during process exit
// never meets a destroyed queue.
std::deque<tagUserLogEvent>* CSingleUserLog::s_userLogQueue = nullptr;
pthread_mutex_t CSingleUserLog::s_event = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> CSingleUserLog::s_exitFlag{false};
QString CSingleUserLog::s_mail;
int CSingleUserLog::s_softID = 263;
int CSingleUserLog::s_languageID = 1033;
int CSingleUserLog::s_siteID = 113;
int CSingleUserLog::s_verID = 344;

namespace {

const char* const kVersion = "1.0.1.0";

pthread_t s_thread;
bool s_threadStarted = false;
// Signalled, under s_event, when an event is queued and when the exit flag is
// set: the sender sleeps on it while the queue is empty, and wakes only when
// it has something to do.
pthread_cond_t s_queued = PTHREAD_COND_INITIALIZER;
// Each start of the sender gets a new generation; a sender abandoned by a
// timed-out shutdown sees that it is no longer current and ends.
int s_generation = 0;
CSingleUserLog::CreateFn s_create = &CreateExportObj;
CSingleUserLog::DestroyFn s_destroy = &DestroyExportObj;

void* senderMain(void* instance)
{
    CSingleUserLog::addUserLogThread(instance);
    return nullptr;
}

timespec deadlineIn(int ms)
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    ts.tv_sec += ms / 1000;
    ts.tv_nsec += long(ms % 1000) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

} // namespace

CSingleUserLog* CSingleUserLog::getInstance()
{
    static CSingleUserLog instance;
    return &instance;
}

CSingleUserLog::CSingleUserLog()
{
    start(this);
}

CSingleUserLog::~CSingleUserLog()
{
    shutdown();
}

void CSingleUserLog::queryState()
{
    pthread_mutex_lock(&s_event);
    ISoftwareLog* log = s_webLog;
    pthread_mutex_unlock(&s_event);
    if (!log)
        return;
    for (int i = 0; i < 3; ++i) {
        int a = 0;
        int b = 0;
        log->QueryState(&a, &b);
        if (a != 0 || b != 0)
            break;
    }
}

void CSingleUserLog::start(CSingleUserLog* self)
{
    ISoftwareLog* log = s_create ? s_create() : nullptr;
    pthread_mutex_lock(&s_event);
    if (!s_userLogQueue)
        s_userLogQueue = new std::deque<tagUserLogEvent>;
    s_webLog = log;
    s_exitFlag = false;
    ++s_generation;
    // A sender of an earlier generation that still sleeps ends now.
    pthread_cond_broadcast(&s_queued);
    pthread_mutex_unlock(&s_event);

    queryState();
    s_threadStarted = pthread_create(&s_thread, nullptr, &senderMain, self) == 0;
    if (s_threadStarted)
        pthread_setname_np(s_thread, "usage log");
}

bool CSingleUserLog::shutdown(int timeoutMs)
{
    pthread_mutex_lock(&s_event);
    s_exitFlag = true;
    pthread_cond_broadcast(&s_queued);
    pthread_mutex_unlock(&s_event);

    bool ended = true;
    if (s_threadStarted) {
        const timespec deadline = deadlineIn(qMax(0, timeoutMs));
        if (pthread_timedjoin_np(s_thread, nullptr, &deadline) != 0) {
            // The sender is stuck in the log object: drop what is left and let
            // it end by itself; the object stays alive for it.
            ended = false;
            pthread_mutex_lock(&s_event);
            if (s_userLogQueue)
                s_userLogQueue->clear();
            pthread_mutex_unlock(&s_event);
            pthread_detach(s_thread);
        }
        s_threadStarted = false;
    }

    pthread_mutex_lock(&s_event);
    ISoftwareLog* log = s_webLog;
    s_webLog = nullptr;
    pthread_mutex_unlock(&s_event);
    if (ended && log && s_destroy)
        s_destroy(log);
    return ended;
}

void CSingleUserLog::restartForTesting(CreateFn create, DestroyFn destroy)
{
    getInstance();
    shutdown();
    pthread_mutex_lock(&s_event);
    if (s_userLogQueue)
        s_userLogQueue->clear();
    s_languageID = 1033;
    pthread_mutex_unlock(&s_event);
    s_create = create ? create : &CreateExportObj;
    s_destroy = create ? destroy : &DestroyExportObj;
    start(getInstance());
}

int CSingleUserLog::AddUserLog(int code, bool flag, int value, const char* text)
{
    tagUserLogEvent event;
    event.code = code;
    event.flag = flag;
    event.value = value;
    event.text = QByteArray(text ? text : "");
    pthread_mutex_lock(&s_event);
    if (!s_exitFlag && s_userLogQueue) {
        s_userLogQueue->push_back(std::move(event));
        pthread_cond_broadcast(&s_queued);
    }
    pthread_mutex_unlock(&s_event);
    return 0;
}

void CSingleUserLog::SetLanguageID(int languageId)
{
    pthread_mutex_lock(&s_event);
    s_languageID = languageId;
    pthread_mutex_unlock(&s_event);
}

void CSingleUserLog::lock()
{
    pthread_mutex_lock(&s_event);
}

void CSingleUserLog::unlock()
{
    pthread_mutex_unlock(&s_event);
}

bool CSingleUserLog::waitSingle()
{
    return true;
}

int CSingleUserLog::addUserLogThread(void* instance)
{
    if (!instance)
        return 0;
    pthread_mutex_lock(&s_event);
    const int generation = s_generation;
    pthread_mutex_unlock(&s_event);

    queryState();
    // The sender's own start event. It is queued even when the shutdown has
    // already begun: the sender drains the queue before it ends anyway.
    tagUserLogEvent start;
    start.code = USER_LOG_APP_START;
    start.flag = true;
    pthread_mutex_lock(&s_event);
    if (generation == s_generation && s_userLogQueue)
        s_userLogQueue->push_back(start);
    pthread_mutex_unlock(&s_event);

    for (;;) {
        pthread_mutex_lock(&s_event);
        for (;;) {
            if (generation != s_generation || !s_userLogQueue) {
                pthread_mutex_unlock(&s_event);
                return 0;
            }
            if (!s_userLogQueue->empty())
                break;
            if (s_exitFlag) {
                pthread_mutex_unlock(&s_event);
                return 0;
            }
            // Asleep until an event is queued or the shutdown begins (or a
            // restart makes this sender an old one): an idle program is not
            // woken by its log.
            pthread_cond_wait(&s_queued, &s_event);
        }
        const tagUserLogEvent event = s_userLogQueue->front();
        s_userLogQueue->pop_front();
        ISoftwareLog* log = s_webLog;
        const QByteArray user = s_mail.toUtf8();
        const int languageId = s_languageID;
        pthread_mutex_unlock(&s_event);

        // Without a log object the event is dropped; either way it is taken once.
        if (log)
            log->SendUserLog(event.code, event.value, event.text.constData(), s_softID, languageId, s_siteID,
                             kVersion, user.constData(), 0, s_verID);
    }
}

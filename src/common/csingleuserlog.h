#ifndef CSINGLEUSERLOG_H
#define CSINGLEUSERLOG_H

#include <QByteArray>
#include <QString>

#include <atomic>
#include <deque>
#include <pthread.h>

class ISoftwareLog;

// Usage events: what the user did, by number.
enum tagUserLogCode {
    USER_LOG_APP_START = 10201,
    USER_LOG_URL_COPY_PASTE = 14001,
    USER_LOG_PAUSE_DOWNLOAD = 14002,
    USER_LOG_RESUME_DOWNLOAD = 14003,
    USER_LOG_DELETE_DOWNLOAD = 14004,
    USER_LOG_DELETE_VIDEO = 10443,
    USER_LOG_CONVERT = 14011,
    USER_LOG_PAUSE_CONVERT = 14012,
    USER_LOG_CONTINUE_CONVERT = 14013,
    USER_LOG_CANCEL_CONVERT = 14014,
    USER_LOG_RENAME = 14022,
    USER_LOG_PLAY = 14023,
    USER_LOG_ONLINE = 15000
};

// One queued event.
struct tagUserLogEvent {
    int code = 0;
    bool flag = false;
    int value = 0;
    QByteArray text; // empty when the caller passed none
};

// The process-wide usage log. AddUserLog only queues the event; a sender
// thread of the log hands the events, in order, to the log object of the
// SoftwareLogLib layer. shutdown() (also run at process exit) sends what is
// still queued, waits a bounded time for the sender, then releases the object;
// events queued after it are dropped.
class CSingleUserLog
{
public:
    static CSingleUserLog* getInstance();

    // Queues one event and returns 0 at once; text may be null.
    int AddUserLog(int code, bool flag, int value, const char* text);
    void SetLanguageID(int languageId);
    void lock();
    void unlock();
    bool waitSingle();

    // The sender thread's body; returns 0 at once without an instance.
    static int addUserLogThread(void* instance);

    // Ends the log: no more events are taken, the queued ones are sent, the
    // sender is waited for (at most timeoutMs), and the log object is
    // released. True when the sender ended in time. Safe to call again.
    static bool shutdown(int timeoutMs = 2000);

    // Tests only: ends the running log and starts it again over the given
    // factory (null functions restore the SoftwareLogLib layer).
    using CreateFn = ISoftwareLog* (*)();
    using DestroyFn = void (*)(ISoftwareLog*);
    static void restartForTesting(CreateFn create, DestroyFn destroy);

    ~CSingleUserLog();

private:
    CSingleUserLog();
    CSingleUserLog(const CSingleUserLog&) = delete;
    CSingleUserLog& operator=(const CSingleUserLog&) = delete;

    static void start(CSingleUserLog* self);
    static void queryState();

    static ISoftwareLog* s_webLog;
    static std::deque<tagUserLogEvent>* s_userLogQueue;
    static pthread_mutex_t s_event;
    static std::atomic<bool> s_exitFlag;
    static QString s_mail;
    static int s_softID;
    static int s_languageID;
    static int s_siteID;
    static int s_verID;
};

#endif

#ifndef REELKIT_BENCH_PINGLOG_H
#define REELKIT_BENCH_PINGLOG_H

// The record reelkit_bench_pinger writes: one line a ping, "<sent> <answered>"
// in nanoseconds of the monotonic clock, -1 for a ping that got no answer.
#include <QFile>
#include <QList>
#include <QVector>

struct PingLog {
    struct Ping {
        qint64 sent, answered;
    };
    QVector<Ping> pings;
    // The last answer that came: an unanswered ping waited at least until then.
    qint64 lastAnswer = 0;

    bool read(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 2) {
                pings.append(Ping{f[0].toLongLong(), f[1].toLongLong()});
                lastAnswer = qMax(lastAnswer, pings.last().answered);
            }
        }
        return true;
    }

    // When the ping was answered, or for one never answered, the last answer
    // (never before it was sent).
    qint64 answeredAt(const Ping& p) const { return p.answered >= 0 ? p.answered : qMax(lastAnswer, p.sent); }
};

#endif

/*
 * Turns seconds or microseconds into clock texts by integer division, so fractions of a second are
 * cut off, not rounded.
 */
#include "mediaclock.h"

namespace MediaClock {

namespace {

QString twoDigits(quint64 v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

QString clockText(quint64 seconds, bool withHours)
{
    // Minutes wrap at 60: 3725 seconds give "02:05" without hours, "01:02:05" with them.
    const QString ms = twoDigits((seconds / 60) % 60) + QLatin1Char(':') + twoDigits(seconds % 60);
    if (!withHours)
        return ms;
    return twoDigits(seconds / 3600) + QLatin1Char(':') + ms;
}

QString durationText(quint64 us)
{
    const quint64 s = us / kMicro;
    return clockText(s, s >= 3600);
}

} // namespace MediaClock

// Clock texts of the media engine's times, which it counts in microseconds.
#ifndef REELKIT_MEDIACLOCK_H
#define REELKIT_MEDIACLOCK_H

#include <QString>

namespace MediaClock {

constexpr quint64 kMicro = 1000000ull;

// Whole seconds as "mm:ss", or as "hh:mm:ss" with hours; the hours take more
// figures from 100 hours on.
QString clockText(quint64 seconds, bool withHours);

// Duration text of a time in microseconds: "mm:ss" below an hour, "hh:mm:ss"
// from an hour on; the hours keep counting past a day ("25:00:00").
QString durationText(quint64 us);

} // namespace MediaClock

#endif

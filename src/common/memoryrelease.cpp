/*
 * Trims the C heap at once, or later through a single-shot timer, with one atomic flag merging the
 * requests made meanwhile.
 */
#include "memoryrelease.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <malloc.h>

namespace MemoryRelease {

bool now()
{
    return malloc_trim(0) != 0;
}

void soon(int delayMs)
{
    static std::atomic<bool> pending{false};
    QCoreApplication* app = QCoreApplication::instance();
    // The application is tested first: without one, the flag would stay set with no timer to clear
    // it.
    if (!app || pending.exchange(true))
        return;
    QTimer::singleShot(qMax(0, delayMs), app, [] {
        pending.store(false);
        now();
    });
}

} // namespace MemoryRelease

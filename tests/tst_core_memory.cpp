// Freed heap given back to the system: after a large part of the program has
// gone (a player, a browser page), its memory must not stay resident.
#include "memoryrelease.h"
#include "processfigures.h"
#include "testenv.h"

#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Many blocks below the size the C library maps on its own, written so that
// they are resident, with a block kept above them so that the heap cannot
// shrink from its top when they are freed: what a closed window leaves.
//
// The block that holds the top must really lie above them: a small block is
// served from any hole the heap has below (the process's own reads of
// /proc leave such holes), and a pin in a hole holds nothing, so that the
// frees alone would hand the memory back and leave nothing to release.
class Garbage
{
public:
    void make(int blocks = 3000, size_t size = 64 * 1024)
    {
        char* highest = nullptr;
        for (int i = 0; i < blocks; ++i) {
            char* block = static_cast<char*>(std::malloc(size));
            std::memset(block, i & 0xff, size);
            m_blocks.push_back(block);
            highest = std::max(highest, block, std::less<char*>());
        }
        // Holes below are filled (and kept) until a pin comes from above.
        do
            m_pins.push_back(static_cast<char*>(std::malloc(64)));
        while (std::less<char*>()(m_pins.back(), highest));
    }
    void free()
    {
        for (char* block : m_blocks)
            std::free(block);
        m_blocks.clear();
    }
    ~Garbage()
    {
        free();
        for (char* pin : m_pins)
            std::free(pin);
    }

private:
    std::vector<char*> m_blocks;
    std::vector<char*> m_pins;
};

const qint64 kGarbageKiB = 3000 * 64;

bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

} // namespace

class CoreMemoryTest : public QObject
{
    Q_OBJECT
private slots:
    void freedHeapGoesBack();
    void soonWaitsForTheEventLoop();
};

void CoreMemoryTest::freedHeapGoesBack()
{
    if (sanitized())
        QSKIP("the sanitizer's allocator keeps its own pools");
    Garbage garbage;
    garbage.make();
    const qint64 full = residentKiB();
    garbage.free();
    const qint64 freed = residentKiB();
    // Freed, but still resident: the C library keeps it for reuse.
    QVERIFY2(full - freed < kGarbageKiB / 2, qPrintable(QStringLiteral("%1 -> %2").arg(full).arg(freed)));
    MemoryRelease::now();
    const qint64 released = residentKiB();
    QVERIFY2(freed - released > kGarbageKiB / 2,
             qPrintable(QStringLiteral("%1 -> %2 KiB").arg(freed).arg(released)));
}

void CoreMemoryTest::soonWaitsForTheEventLoop()
{
    if (sanitized())
        QSKIP("the sanitizer's allocator keeps its own pools");
    Garbage garbage;
    garbage.make();
    const qint64 full = residentKiB();
    garbage.free();
    const qint64 freed = residentKiB();
    // Freed, but still resident: the C library keeps it for reuse.
    QVERIFY2(full - freed < kGarbageKiB / 2, qPrintable(QStringLiteral("%1 -> %2").arg(full).arg(freed)));
    // Several calls in a row: nothing happens inside the calls themselves.
    for (int i = 0; i < 3; ++i)
        MemoryRelease::soon(50);
    const qint64 waiting = residentKiB();
    QVERIFY2(freed - waiting < kGarbageKiB / 4, qPrintable(QStringLiteral("%1 -> %2 KiB").arg(freed).arg(waiting)));
    QTRY_VERIFY2_WITH_TIMEOUT(freed - residentKiB() > kGarbageKiB / 2,
                              qPrintable(QStringLiteral("%1 -> %2 KiB").arg(freed).arg(residentKiB())), 3000);
}

REELKIT_TEST_MAIN_CORE(CoreMemoryTest)
#include "tst_core_memory.moc"

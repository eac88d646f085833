// Freed heap given back to the system: after a large part of the program has
// gone (a player, a browser page), its memory must not stay resident.
#include "memoryrelease.h"
#include "testenv.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Many blocks below the size the C library maps on its own, written so that
// they are resident, with one block kept after them so that the heap cannot
// shrink from its top when they are freed: what a closed window leaves.
class Garbage
{
public:
    void make(int blocks = 3000, size_t size = 64 * 1024)
    {
        for (int i = 0; i < blocks; ++i) {
            char* block = static_cast<char*>(std::malloc(size));
            std::memset(block, i & 0xff, size);
            m_blocks.push_back(block);
        }
        m_pin = static_cast<char*>(std::malloc(64));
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
        std::free(m_pin);
    }

private:
    std::vector<char*> m_blocks;
    char* m_pin = nullptr;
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
    garbage.free();
    const qint64 freed = residentKiB();
    // Several calls in a row: nothing happens inside the calls themselves.
    for (int i = 0; i < 3; ++i)
        MemoryRelease::soon(50);
    QVERIFY(freed - residentKiB() < kGarbageKiB / 4);
    QTRY_VERIFY_WITH_TIMEOUT(freed - residentKiB() > kGarbageKiB / 2, 3000);
}

REELKIT_TEST_MAIN_CORE(CoreMemoryTest)
#include "tst_core_memory.moc"

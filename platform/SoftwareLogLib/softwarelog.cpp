/*
 * Appends one tab-separated line per usage event to a log in the application's data folder.
 * CreateExportObj works out the path and hands it to a new object, whose calls then create the
 * folder, rotate an oversized file and append under the object's own mutex. The path is also kept
 * in a file-wide variable, so that SoftwareLogUsageFile can return a pointer that outlives the
 * call.
 */
#include "SoftwareLogLib.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace {

// The usage file is kept small: past this size it is moved aside (one
// earlier generation is kept) and a new one begins.
const qint64 kMaxUsageFileSize = 1024 * 1024;

QByteArray usageFilePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        return QByteArray();
    return QDir(dir).filePath(QStringLiteral("usage.log")).toUtf8();
}

// One field of a line: tabs, line ends and other control characters become blanks.
QByteArray field(const char* text)
{
    QByteArray out(text ? text : "");
    for (char& c : out) {
        // The cast matters: where char is signed, UTF-8 bytes from 0x80 up would be negative,
        // count as below 0x20 and be blanked.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    return out;
}

class UsageFileLog final : public ISoftwareLog
{
public:
    explicit UsageFileLog(const QByteArray& path)
        : m_path(QString::fromUtf8(path))
    {
    }
    ~UsageFileLog() = default;

    int SendUserLog(int code, int value, const char* text, int softId, int languageId, int siteId,
                    const char* version, const char* /*user*/, int /*reserved*/, int versionId) override
    {
        // The user string is not written: the file holds counts, not people.
        const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1() + '\t'
            + QByteArray::number(code) + '\t' + QByteArray::number(value) + '\t' + QByteArray::number(softId) + '\t'
            + QByteArray::number(languageId) + '\t' + QByteArray::number(siteId) + '\t' + field(version) + '\t'
            + QByteArray::number(versionId) + '\t' + field(text) + '\n';
        // One lock spans the size check, the move and the append, so threads sharing this object
        // can't rotate twice or write between those steps. The line is built beforehand to keep
        // the lock short.
        QMutexLocker locker(&m_mutex);
        if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
            return -1;
        // A missing file has size 0 and is left alone. The check comes before the write, so a file
        // can end up past the limit by its last line.
        if (QFileInfo(m_path).size() > kMaxUsageFileSize) {
            const QString previous = m_path + QStringLiteral(".1");
            // QFile::rename won't overwrite an existing file, so the older generation has to go
            // first.
            QFile::remove(previous);
            QFile::rename(m_path, previous);
        }
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return -1;
        if (file.write(line) != line.size())
            return -1;
        file.close();
        ++m_recorded;
        return 0;
    }

    int QueryState(int* ready, int* recorded) override
    {
        QMutexLocker locker(&m_mutex);
        // mkpath also succeeds when the folder already exists, so asking again is harmless; it
        // creates the folder if need be.
        const bool ok = QDir().mkpath(QFileInfo(m_path).absolutePath());
        if (ready)
            *ready = ok ? 1 : 0;
        if (recorded)
            *recorded = m_recorded;
        return 0;
    }

private:
    QMutex m_mutex;
    QString m_path;
    int m_recorded = 0;
};

QByteArray s_lastPath;

} // namespace

extern "C" {

ISoftwareLog* CreateExportObj()
{
    const QByteArray path = usageFilePath();
    if (path.isEmpty())
        return nullptr;
    s_lastPath = path;
    return new UsageFileLog(path);
}

void DestroyExportObj(ISoftwareLog* obj)
{
    // The interface's destructor is protected and not virtual, so the delete has to go through the
    // concrete type.
    delete static_cast<UsageFileLog*>(obj);
}

const char* SoftwareLogUsageFile()
{
    if (s_lastPath.isEmpty())
        s_lastPath = usageFilePath();
    // The pointer is into s_lastPath and holds only until that string is next assigned. Without a
    // data folder it points to an empty string, not null.
    return s_lastPath.constData();
}

}

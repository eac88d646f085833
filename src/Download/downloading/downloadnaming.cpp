/*
 * Chooses output and piece file names for downloads, and judges whether paths read back from a
 * stored task may be used again. A new name starts from a cleaned title and extension, is tried
 * against the disk and the reserved paths until one is free, and must then be reserved by the
 * caller. A restored task goes the other way: its folder is matched against the remembered ones
 * and its piece names are rebuilt for comparison. Both ways depend on the same "_<number>" piece
 * form. Reservations last for the process, remembered folders persist in the settings.
 */
#include "downloadnaming.h"

#include "pathrules.h"
#include "preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>

namespace {

// Maps each held path to its number of holders. A path reserved twice stays held until it is
// released twice, so a task can let go while another holder still needs the name.
QHash<QString, int>& reservations()
{
    static QHash<QString, int> s_paths;
    return s_paths;
}

struct NameParts {
    QString dir;
    QString base;
    QString ext;
};

// The base runs to the last dot: "/v/a.b.mp4" gives "/v", "a.b" and "mp4".
NameParts split(const QString& path)
{
    const QFileInfo fi(path);
    return {QDir::cleanPath(fi.absolutePath()), fi.completeBaseName(), fi.suffix()};
}

// With ofBase "clip", "clip_12" is a piece, but "clip_" and "clip_1a" are not.
bool isPieceBase(const QString& base, const QString& ofBase)
{
    if (!base.startsWith(ofBase + QLatin1Char('_')))
        return false;
    const QString tail = base.mid(ofBase.size() + 1);
    if (tail.isEmpty())
        return false;
    // isDigit() also accepts digits of other scripts, which piece numbers never use, hence the
    // ASCII limit.
    for (const QChar c : tail)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return true;
}

bool piecesOnDisk(const NameParts& p)
{
    const QDir dir(p.dir);
    const QStringList found = dir.entryList({p.base + QStringLiteral("_*.") + p.ext},
                                            QDir::Files | QDir::Hidden | QDir::System);
    // The wildcard is only a first cut: "clip_*.mp4" also finds "clip_final.mp4", which must not
    // block the name "clip".
    for (const QString& name : found) {
        const QFileInfo fi(name);
        if (fi.suffix() == p.ext && isPieceBase(fi.completeBaseName(), p.base))
            return true;
    }
    return false;
}

bool taken(const QString& candidate, const QSet<QString>& reserved)
{
    const QFileInfo fi(candidate);
    // exists() follows links and is false for a dangling one, so the link itself is tested too.
    if (fi.exists() || fi.isSymLink())
        return true;
    const NameParts c = split(candidate);
    if (piecesOnDisk(c))
        return true;
    for (const QString& r : reserved) {
        const NameParts o = split(r);
        if (o.dir != c.dir || o.ext != c.ext)
            continue;
        // Both directions count: a reserved "clip.mp4" blocks "clip_2.mp4", which could be its
        // second piece, and a reserved "clip_2.mp4" blocks "clip.mp4" for the same reason.
        if (o.base == c.base || isPieceBase(c.base, o.base) || isPieceBase(o.base, c.base))
            return true;
    }
    return false;
}

} // namespace

namespace DownloadNaming {

// Refused characters go first, so a title made of nothing else reaches cleanBaseName() empty and
// gets its fallback. "a: b/c" becomes "a bc".
QString cleanTitle(const QString& title, const QString& extension)
{
    QString t = title;
    static const QRegularExpression refused(QStringLiteral("[/:*\"<>|]"));
    while (t.contains(refused))
        t.remove(refused);
    t.remove(QLatin1Char('\\'));
    return PathRules::cleanBaseName(t, extension);
}

QString cleanExtension(const QString& extension)
{
    return PathRules::cleanExtension(extension, QStringLiteral("mp4"));
}

QString uniqueOutputPath(const QString& folder, const QString& title, const QString& extension,
                         const QSet<QString>& reserved)
{
    if (folder.isEmpty())
        return QString();
    const QString dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Counted in UTF-8 bytes, plus one for the dot: "mp4" takes 4.
    const int extBytes = extension.toUtf8().size() + 1;
    const QString base = PathRules::truncateUtf8(title, PathRules::kMaxEntryBytes - PathRules::kSuffixReserveBytes - extBytes);
    QSet<QString> cleanReserved;
    for (const QString& r : reserved)
        cleanReserved.insert(QDir::cleanPath(QFileInfo(r).absoluteFilePath()));
    const QString sep = QDir::separator();
    QString path = QStringLiteral("%1%2%3.%4").arg(dir, sep, base, extension);
    // If "clip.mp4" exists and "clip(1)_1.mp4" is left from another download, n = 1 is refused as
    // well and the result is "clip(2).mp4". Nothing is created or reserved here.
    for (int n = 1; taken(path, cleanReserved); ++n)
        path = QStringLiteral("%1%2%3(%4).%5").arg(dir, sep, base).arg(n).arg(extension);
    return path;
}

// acceptStoredPaths() compares stored pieces with this exact text, so a changed format would make
// it refuse tasks stored earlier.
QString pieceFileName(const QString& output, int number)
{
    const QFileInfo out(output);
    const QString folder = out.absolutePath();
    const QString base = out.completeBaseName();
    const QString suffix = out.suffix();
    return suffix.isEmpty() ? QStringLiteral("%1/%2_%3").arg(folder, base).arg(number)
                            : QStringLiteral("%1/%2_%3.%4").arg(folder, base).arg(number).arg(suffix);
}

namespace {

const char kFoldersGroup[] = "DownloadFolders";
const int kMaxRememberedFolders = 20;

QSettings& folderStore()
{
    // The store of the first-run marker: the program's own settings, not a list file.
    static QSettings s_store(QStringLiteral("Lumenforge"), QStringLiteral("Reelkit"));
    return s_store;
}

// Nothing, or a regular file that is not a link.
bool plainFileOrNothing(const QString& path)
{
    // The link test comes first because exists() and isFile() describe a link's target.
    const QFileInfo fi(path);
    if (fi.isSymLink())
        return false;
    return !fi.exists() || fi.isFile();
}

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.unicode() == 0x7f)
            return true;
    return false;
}

// Returns false in every case, so a check can report its reason and fail in one statement; why may
// be null.
bool refuse(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

} // namespace

QStringList trustedDownloadFolders()
{
    QStringList folders;
    const QString preferred = Preferences::Instance()->GetUserPreferences(KEY_DOWNLOAD_PATH).toString();
    if (!preferred.isEmpty())
        folders << preferred;
    folderStore().sync();
    folders << folderStore().value(QLatin1String(kFoldersGroup)).toStringList();
    folders.removeDuplicates();
    return folders;
}

// Moves the folder to the front, so the one chosen longest ago drops out once the limit is passed.
// Empty and relative paths are ignored.
void rememberDownloadFolder(const QString& folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return;
    const QString clean = QDir::cleanPath(folder);
    QStringList folders = folderStore().value(QLatin1String(kFoldersGroup)).toStringList();
    folders.removeAll(clean);
    folders.prepend(clean);
    while (folders.size() > kMaxRememberedFolders)
        folders.removeLast();
    folderStore().setValue(QLatin1String(kFoldersGroup), folders);
    folderStore().sync();
}

// pieces must not be null, and it is changed only on success. An empty folders list refuses every
// output.
bool acceptStoredPaths(const QString& output, QStringList* pieces, const QStringList& folders, QString* why)
{
    if (output.isEmpty() || !QDir::isAbsolutePath(output) || QDir::cleanPath(output) != output
        || hasControlCharacter(output))
        return refuse(why, QStringLiteral("the output path is not a cleaned absolute path"));
    const QFileInfo out(output);
    const QString name = out.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return refuse(why, QStringLiteral("the output has no file name"));
    // The folder, as the disk sees it, must be one the tasks write into.
    const QString realFolder = QDir(out.absolutePath()).canonicalPath();
    bool inside = false;
    for (const QString& f : folders) {
        const QString real = QDir(f).canonicalPath();
        // canonicalPath() is empty for a folder that does not exist; without the first test, two
        // missing folders would compare equal. The match is exact, so a subfolder of a listed
        // folder is refused.
        if (!realFolder.isEmpty() && real == realFolder) {
            inside = true;
            break;
        }
    }
    if (!inside)
        return refuse(why, QStringLiteral("the output is outside the download folders"));
    if (pieces->isEmpty())
        return refuse(why, QStringLiteral("no pieces"));

    QStringList resolved;
    const bool direct = pieces->size() == 1;
    for (int i = 0; i < pieces->size(); ++i) {
        QString piece = pieces->at(i);
        if (hasControlCharacter(piece) || piece.isEmpty())
            return refuse(why, QStringLiteral("a piece path is empty or holds a control character"));
        // A plain file name lies in the output's folder.
        if (!piece.contains(QLatin1Char('/')))
            piece = out.absolutePath() + QLatin1Char('/') + piece;
        if (!QDir::isAbsolutePath(piece) || QDir::cleanPath(piece) != piece)
            return refuse(why, QStringLiteral("a piece path is not a cleaned path"));
        const bool isOutput = piece == output;
        // For "/v/clip.mp4", two pieces must be "/v/clip_1.mp4" and "/v/clip_2.mp4" in that order,
        // so swapped or repeated pieces fail. A single piece may be "clip.mp4" or "clip_1.mp4".
        if (!(direct && isOutput) && piece != pieceFileName(output, i + 1))
            return refuse(why, QStringLiteral("a piece is not a piece file of the output"));
        if (!plainFileOrNothing(piece))
            return refuse(why, QStringLiteral("a piece is a link or not a regular file"));
        resolved << piece;
    }
    *pieces = resolved;
    return true;
}

} // namespace DownloadNaming

// The key is the cleaned absolute path, built the same way in release() and contains(), so
// different spellings of one path share a count.
void OutputPathReservations::reserve(const QString& path)
{
    if (!path.isEmpty())
        ++reservations()[QDir::cleanPath(QFileInfo(path).absoluteFilePath())];
}

void OutputPathReservations::release(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    auto it = reservations().find(key);
    // Releasing a path nobody holds does nothing.
    if (it == reservations().end())
        return;
    if (--it.value() <= 0)
        reservations().erase(it);
}

bool OutputPathReservations::contains(const QString& path)
{
    return reservations().contains(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

// A snapshot without the counts; later reservations do not appear in it.
QSet<QString> OutputPathReservations::all()
{
    QSet<QString> out;
    for (auto it = reservations().cbegin(); it != reservations().cend(); ++it)
        out.insert(it.key());
    return out;
}

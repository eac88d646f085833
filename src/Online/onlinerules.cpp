/*
 * Answers the browser's questions about addresses, the tip's position and picture files without
 * keeping state; the site domain and the folders are asked for anew on each call. A refusal comes
 * as an empty text, false or a spot with show off, so callers test for that.
 */
#include "onlinerules.h"

#include "appsettings.h"
#include "apppaths.h"
#include "pathrules.h"
#include "webaddress.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace OnlineRules {

QString completeAddress(const QString& typed)
{
    // A pasted address may bring blanks and further lines with it.
    QString t = typed.trimmed();
    // The first trim has removed leading line breaks, so the first line kept here is not an empty
    // one.
    const int lineEnd = t.indexOf(QRegExp(QStringLiteral("[\\r\\n\\x2029\\x2028]")));
    if (lineEnd >= 0)
        t = t.left(lineEnd).trimmed();
    if (t.size() < 3)
        return QString();
    if (t.startsWith(QLatin1String("//www"), Qt::CaseInsensitive))
        return QStringLiteral("http:") + t;
    if (t.startsWith(QLatin1String("www"), Qt::CaseInsensitive))
        return QStringLiteral("http://") + t;
    if (t.startsWith(QLatin1Char('.')))
        return QStringLiteral("http://www") + t;
    // Only a web scheme at the start counts: "example.com/?to=http://x" still
    // needs one, and any other scheme is taken for part of a host name.
    if (t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return t;
    return QStringLiteral("http://") + t;
}

bool isWatchPage(const QUrl& url)
{
    if (!isWebAddress(url))
        return false;
    const QString host = url.host().toLower();
    const QString domain = AppSettings::videoSiteDomain().toLower();
    // Without this, an empty domain would leave "." as the ending to match, and a host written
    // with a final dot would pass.
    if (domain.isEmpty())
        return false;
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

QString resolveLink(const QUrl& base, const QString& href)
{
    const QString h = href.trimmed();
    if (h.isEmpty())
        return QString();
    const QUrl resolved = base.resolved(QUrl(h, QUrl::TolerantMode));
    return isWebAddress(resolved) ? resolved.toString() : QString();
}

TipSpot tipSpot(const QRect& player, const QPoint& pointer, const QPoint& scroll)
{
    TipSpot spot;
    const int L = player.left() - scroll.x();
    const int R = player.right() - scroll.x();
    const int T = player.top() - scroll.y();
    const int B = player.bottom() - scroll.y();
    if (R < L || B < T)
        return spot;
    // Take a player with edges 100 to 739 across and 50 to 409 down, scrolled down by 20: L = 100,
    // R = 739, T = 30, B = 389. A pointer at (300, 5) is in the band, which starts at -1, and the
    // corner is (739, 30).
    if (pointer.y() >= T - kTipBand && pointer.y() <= B && pointer.x() >= L && pointer.x() <= R) {
        spot.show = true;
        spot.corner = QPoint(R, T);
    }
    return spot;
}

QRect noPlayer()
{
    // Right is one less than left and bottom one less than top, which tipSpot() rejects before it
    // looks at the pointer.
    return QRect(QPoint(-1, -1), QPoint(-2, -2));
}

QString userIconPath(const QString& title, const QString& url)
{
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex().left(10));
    const QString title8 = PathRules::truncateUtf8(
        PathRules::cleanBaseName(title, QStringLiteral("png"), QStringLiteral("site")), 120);
    const QString name = QStringLiteral("web_icon_") + title8 + QLatin1Char('_') + digest;
    return AppPaths::dataPath(QStringLiteral("/image/urlicon/") + name + QStringLiteral(".png"));
}

namespace {

bool isInside(const QString& canonicalFile, const QString& folder)
{
    const QString canonicalFolder = QDir(folder).canonicalPath();
    // The slash keeps a sibling such as urlicon2 from passing as urlicon. A missing folder has an
    // empty canonical path, and the slash alone would then match any absolute path.
    return !canonicalFolder.isEmpty() && canonicalFile.startsWith(canonicalFolder + QLatin1Char('/'));
}

} // namespace

QString usableIconPath(const QString& stored)
{
    if (stored.isEmpty() || !QDir::isAbsolutePath(stored))
        return QString();
    const QString canonical = QFileInfo(stored).canonicalFilePath();
    // A FIFO, a device or a folder is no picture (and a FIFO would block).
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return QString();
    if (!isInside(canonical, AppPaths::dataPath(QStringLiteral("/image/urlicon")))
        && !isInside(canonical, AppPaths::resource(QStringLiteral("/image"))))
        return QString();
    // The canonical path serves the checks only; the caller gets the path as it was stored.
    return stored;
}

} // namespace OnlineRules

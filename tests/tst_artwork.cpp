// Every picture the code names exists in the bundle, and every painted picture
// has the size and frame layout its table gives.
#include "testenv.h"

#include <QApplication>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>

class ArtworkTest : public QObject
{
    Q_OBJECT
private slots:
    void tablesMatchBundle();
    void everyNamedPictureExists();
};

// One line of a table. "where" holds the table's name and line number for failure messages, and
// "look" is the fifth column, in which only "anim" changes how the picture is checked.
struct Row {
    QString where;
    QString path;
    int width, height, frames;
    QString look;
};

static QList<Row> readTables()
{
    QList<Row> rows;
    // Only tables directly in this folder are read, not those in subfolders. A missing folder
    // gives no rows, which tablesMatchBundle() reports as a failure instead of passing with
    // nothing checked.
    QDirIterator it(TestEnv::sourceDir() + QStringLiteral("/resources/artwork"), {QStringLiteral("*.tbl")});
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        int n = 0;
        while (!f.atEnd()) {
            // Counted before blank and comment lines are skipped, so the number matches the line
            // shown in an editor.
            ++n;
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList p = line.split(QRegularExpression(QStringLiteral("\\s+")));
            // Lines with fewer than five columns are passed over; columns after the fifth are
            // ignored.
            if (p.size() < 5)
                continue;
            // For example, "image/a.png 80 20 4 flat" becomes width 80, height 20 and 4 frames.
            rows.append({QStringLiteral("%1:%2").arg(QFileInfo(file).fileName()).arg(n), p[0], p[1].toInt(),
                         p[2].toInt(), p[3].toInt(), p[4]});
        }
    }
    return rows;
}

void ArtworkTest::tablesMatchBundle()
{
    const QList<Row> rows = readTables();
    QVERIFY(!rows.isEmpty());
    const QDir bundle(TestEnv::bundleResources());
    for (const Row& r : rows) {
        const QString file = bundle.filePath(r.path);
        QImageReader reader(file);
        // canRead() looks into the file, so one that is present but is no picture Qt can read
        // fails here too.
        QVERIFY2(reader.canRead(), qPrintable(r.where + ": missing " + file));
        const QSize size = reader.size();
        // An animation stores its frames one after another, so the file's own count is compared
        // and the size is that of the whole animation. Other pictures hold their frames side by
        // side, so the table's width covers them all: 80 with 4 frames passes as four of 20, while
        // 82 leaves a remainder of 2 and fails.
        if (r.look == QLatin1String("anim")) {
            QCOMPARE(reader.imageCount(), r.frames);
            QCOMPARE(size, QSize(r.width, r.height));
        } else {
            QVERIFY2(size == QSize(r.width, r.height), qPrintable(r.where + ": wrong size of " + r.path));
            QVERIFY2(r.width % r.frames == 0, qPrintable(r.where + ": frames do not divide the width"));
        }
    }
}

// Picture names in string literals of the sources and forms.
static QStringList namedPictures()
{
    QStringList names;
    // A name needs a letter, digit, underscore or hyphen before its dot and may hold no space or
    // percent sign. So "play.png" is taken, while a bare ".png" and a pattern such as "%1.png" are
    // not, as they name no single file.
    const QRegularExpression literal(QStringLiteral("\"([^\"\\s%]*[A-Za-z0-9_\\-]\\.(?:png|gif|jpg|bmp))\""));
    // Forms keep their strings between tags, as in <pixmap>image/a.png</pixmap>, so the name is
    // bounded by angle brackets instead of quotes.
    const QRegularExpression uiString(QStringLiteral(">([^<\\s%]*[A-Za-z0-9_\\-]\\.(?:png|gif|jpg|bmp))<"));
    for (const QString& root : {QStringLiteral("/src"), QStringLiteral("/forms")}) {
        QDirIterator it(TestEnv::sourceDir() + root, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (const auto& re : {literal, uiString}) {
                auto m = re.globalMatch(text);
                while (m.hasNext()) {
                    const QString name = m.next().captured(1);
                    if (!names.contains(name))
                        names << name;
                }
            }
        }
    }
    return names;
}

void ArtworkTest::everyNamedPictureExists()
{
    const QDir bundle(TestEnv::bundleResources());
    const QStringList folders{QStringLiteral("image"), QStringLiteral("image/PlayerImage"), QStringLiteral("pic")};
    QStringList missing;
    for (const QString& name : namedPictures()) {
        // A name starting with ":/" is a Qt resource built into a program, so it is looked up
        // through QFile and not in the bundle.
        if (name.startsWith(QLatin1String(":/"))) {
            if (!QFile::exists(name))
                missing << name;
            continue;
        }
        bool found = false;
        if (name.contains(QLatin1Char('/'))) {
            // With its leading slash, "/image/a.png" would be looked up from the root of the file
            // system. The stripped path is tried in the bundle itself and then below each folder,
            // so "PlayerImage/a.png" is found through "image".
            QString rel = name;
            while (rel.startsWith(QLatin1Char('/')))
                rel.remove(0, 1);
            found = bundle.exists(rel);
            for (const QString& folder : folders)
                found = found || bundle.exists(folder + QLatin1Char('/') + rel);
        } else {
            // A bare name carries no folder, so a match in any of the three is enough.
            for (const QString& folder : folders)
                found = found || bundle.exists(folder + QLatin1Char('/') + name);
        }
        if (!found)
            missing << name;
    }
    // Missing names are collected first, so one run reports the whole list and not just the first.
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("pictures named in the code but not in the bundle: ") + missing.join(QStringLiteral(", "))));
}

REELKIT_TEST_MAIN(ArtworkTest)
#include "tst_artwork.moc"

// Output names of download tasks: titles and extensions from a site never
// leave the chosen folder, and two tasks never share an output or piece file.
#include "testenv.h"

#include "downloadnaming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Checks how a folder, a title and an extension become an output path, and how paths held by other
// tasks are counted. The tests of cleaned and long names share one order: the extension is cleaned
// first, because cleanTitle takes the cleaned one, and uniqueOutputPath then builds the path.
// takenNames skips the cleaning and passes a fixed "abcd" and "mp4", so only the collision rules
// decide its result. reservationsCount creates no file but works on static reservations shared by
// the process, so it releases what it reserves.
class DownloadingNamingTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanedNames_data();
    void cleanedNames();
    void longTitlesFit_data();
    void longTitlesFit();
    void takenNames_data();
    void takenNames();
    void reservationsCount();
};

void DownloadingNamingTest::cleanedNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("refused characters removed") << "a/b:c*d" << "mp4" << "abcd.mp4";
    QTest::newRow("backslash and quote go, question mark stays") << "wh\\at \"is\" it?" << "mp4" << "what is it?.mp4";
    QTest::newRow("traversal in the title") << "../../../etc/passwd" << "mp4" << "etcpasswd.mp4";
    // Separators and dots go but the letters behind them stay, so "mp4/../../x" becomes the
    // extension "mp4x".
    QTest::newRow("traversal in the extension") << "clip" << "mp4/../../x" << "clip.mp4x";
    // Nothing is left of this extension after cleaning, and the name then falls back to mp4.
    QTest::newRow("extension of separators only") << "clip" << "/../" << "clip.mp4";
    // Line break and tab each turn into a blank, which keeps the words apart, while \x01 vanishes
    // without leaving one.
    QTest::newRow("control characters") << QStringLiteral("a\nb\tc\x01") << "flv" << "a b c.flv";
    // An emptied title falls back to "video", so the file name never consists of an extension
    // alone.
    QTest::newRow("only removed characters") << "/:*\"<>|" << "mp4" << "video.mp4";
    QTest::newRow("hidden file") << ".hidden" << "mp4" << "hidden.mp4";
}

void DownloadingNamingTest::cleanedNames()
{
    QFETCH(QString, title);
    QFETCH(QString, extension);
    QFETCH(QString, fileName);
    QTemporaryDir dir;
    const QString ext = DownloadNaming::cleanExtension(extension);
    const QString path = DownloadNaming::uniqueOutputPath(dir.path(), DownloadNaming::cleanTitle(title, ext), ext, {});
    // The file lands directly in the chosen folder, whatever the site sent.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    QCOMPARE(QFileInfo(path).fileName(), QFileInfo(fileName).fileName());
    QVERIFY(!QFileInfo(path).fileName().startsWith(QLatin1Char('.')));
}

void DownloadingNamingTest::longTitlesFit_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("extension");
    QTest::newRow("long plain title") << QString(400, QLatin1Char('a')) << "mp4";
    // File systems commonly limit a name in bytes, not characters. These 300 letters take 600
    // bytes in UTF-8, so a cut at 255 characters would still leave 510 bytes.
    QTest::newRow("long title of two-byte letters") << QString(300, QChar(0xe9)) << "mp4";
    // Three bytes a letter make 900 bytes of title, and the extension claims part of the same
    // name.
    QTest::newRow("long title, long extension") << QString(300, QChar(0x4e2d)) << QString(40, QLatin1Char('x'));
}

// However long the site's title, the output, a numbered output and its piece
// files can all be created in the folder.
void DownloadingNamingTest::longTitlesFit()
{
    QFETCH(QString, title);
    QFETCH(QString, extension);
    QTemporaryDir dir;
    const QString ext = DownloadNaming::cleanExtension(extension);
    const QString path = DownloadNaming::uniqueOutputPath(dir.path(), DownloadNaming::cleanTitle(title, ext), ext, {});
    const QFileInfo out(path);
    QCOMPARE(out.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    // More than 10 characters must survive the cut. The five-letter fallback "video" would also
    // fit on disk, but would not pass here.
    QVERIFY(out.completeBaseName().size() > 10);
    // The longest name derived from the output: "(9999)", "_99999" and ".tmp" add 6 + 6 + 4 = 16
    // characters, for which the shortened title must leave room.
    const QString worst = QStringLiteral("%1/%2(9999)_99999.%3.tmp").arg(dir.path(), out.completeBaseName(), out.suffix());
    for (const QString& name : {path, worst}) {
        // Creating the file lets the real file system judge the length, so no limit is written
        // into the test.
        QFile f(name);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
    }
}

void DownloadingNamingTest::takenNames_data()
{
    QTest::addColumn<QStringList>("onDisk");
    QTest::addColumn<QStringList>("reserved");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList() << QStringList() << "abcd.mp4";
    QTest::newRow("existing file") << QStringList{"abcd.mp4"} << QStringList() << "abcd(1).mp4";
    QTest::newRow("existing files") << QStringList{"abcd.mp4", "abcd(1).mp4"} << QStringList() << "abcd(2).mp4";
    // There is no abcd.mp4 here, yet "abcd" is taken: its first piece would be abcd_1.mp4 and
    // would overwrite the left-over one.
    QTest::newRow("left-over piece files") << QStringList{"abcd_1.mp4"} << QStringList() << "abcd(1).mp4";
    QTest::newRow("another extension does not count") << QStringList{"abcd.flv", "abcd_1.flv"} << QStringList() << "abcd.mp4";
    QTest::newRow("held by a live task") << QStringList() << QStringList{"abcd.mp4"} << "abcd(1).mp4";
    QTest::newRow("held by live tasks") << QStringList() << QStringList{"abcd.mp4", "abcd(1).mp4"} << "abcd(2).mp4";
    // "abcd" would write the piece "abcd_1.mp4", which is a live task's output.
    QTest::newRow("pieces would hit a live output") << QStringList() << QStringList{"abcd_1.mp4"} << "abcd(1).mp4";
    // Names must match as a whole. Neither the longer "abcde" nor the shorter "abc" blocks "abcd".
    QTest::newRow("other name held") << QStringList{"abcde.mp4"} << QStringList{"abc.mp4"} << "abcd.mp4";
}

void DownloadingNamingTest::takenNames()
{
    QFETCH(QStringList, onDisk);
    QFETCH(QStringList, reserved);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString& name : onDisk) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QSet<QString> held;
    // Reservations are full paths, built with the same folder prefix as the expected result.
    for (const QString& name : reserved)
        held.insert(dir.filePath(name));
    const QString path = DownloadNaming::uniqueOutputPath(dir.path(), QStringLiteral("abcd"), QStringLiteral("mp4"), held);
    QCOMPARE(path, dir.filePath(expected));
}

void DownloadingNamingTest::reservationsCount()
{
    const QString path = QStringLiteral("/tmp/reelkit-naming/x.mp4");
    OutputPathReservations::reserve(path);
    // Another spelling of the same path has to count as a second reservation of it. The count is
    // then 2, so the first release leaves the path held and the second one frees it.
    OutputPathReservations::reserve(QStringLiteral("/tmp/reelkit-naming/../reelkit-naming/x.mp4"));
    OutputPathReservations::release(path);
    QVERIFY(OutputPathReservations::contains(path));
    OutputPathReservations::release(path);
    QVERIFY(!OutputPathReservations::contains(path));
    OutputPathReservations::release(path);  // nothing left: no effect
    QVERIFY(!OutputPathReservations::all().contains(path));
}

REELKIT_TEST_MAIN_CORE(DownloadingNamingTest)
#include "tst_downloading_naming.moc"

// File names made from outside text stay one plain entry of the chosen folder.
#include "pathrules.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Checks the rules that turn a title and an extension into a file name, using tables of inputs and
// expected results. Qt Test runs each slot once per row of the matching _data slot, and QFETCH
// finds columns by name, so names and types must agree in both. Base names are checked for content
// and for length, extensions for content alone.
class PathRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void baseName_data();
    void baseName();
    void longTitlesFitWithCounterAndPieceNumber_data();
    void longTitlesFitWithCounterAndPieceNumber();
    void extension_data();
    void extension();
};

void PathRulesTest::baseName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Evening Walk" << "Evening Walk";
    // Separators become underscores, giving ".._.._etc_passwd", and the leading dots then go.
    QTest::newRow("separators") << "../../etc/passwd" << "_.._etc_passwd";
    QTest::newRow("backslash") << "a\\b" << "a_b";
    QTest::newRow("dot") << "." << "video";
    QTest::newRow("dot dot") << ".." << "video";
    QTest::newRow("hidden") << ".profile" << "profile";
    QTest::newRow("empty") << "" << "video";
    QTest::newRow("only white space and controls") << " \t\n\x01 " << "video";
    // The two adjacent controls, 0x7f and 0x1b, leave a single space between them.
    QTest::newRow("controls inside") << "Bad\nName\x7f\x1b[31m" << "Bad Name [31m";
    QTest::newRow("bidi override") << QString::fromUtf8("clip\u202Egnp.mp4") << "clip gnp.mp4";
    QTest::newRow("white space collapsed") << "  spaced \t  out  " << "spaced out";
    QTest::newRow("unicode kept") << QString::fromUtf8("Über 東京 🎬") << QString::fromUtf8("Über 東京 🎬");
    QTest::newRow("lone surrogate dropped") << QString(QChar(0xD800)) + "x" << "x";
}

void PathRulesTest::baseName()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    const QString name = PathRules::cleanBaseName(title, QStringLiteral("mp4"));
    QCOMPARE(name, expected);
    QVERIFY(PathRules::isPlainEntry(name + QStringLiteral(".mp4")));
}

void PathRulesTest::longTitlesFitWithCounterAndPieceNumber_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("extension");
    QTest::newRow("ascii") << QString(400, QLatin1Char('a')) << "mp4";
    QTest::newRow("two-byte") << QString(300, QChar(0xE9)) << "webm";
    QTest::newRow("three-byte") << QString(200, QChar(0x6771)) << "flv";
    QString emoji;
    // Each emoji is two UTF-16 units and four UTF-8 bytes, so a cut by units could split one.
    for (int i = 0; i < 100; ++i)
        emoji += QString::fromUtf8("🎬");
    QTest::newRow("four-byte") << emoji << "ts";
    // Sixteen letters is the most cleanExtension lets through, so this row leaves the base the
    // least room.
    QTest::newRow("long extension") << QString(400, QLatin1Char('b')) << "abcdefghijklmnop";
}

void PathRulesTest::longTitlesFitWithCounterAndPieceNumber()
{
    QFETCH(QString, title);
    QFETCH(QString, extension);
    const QString base = PathRules::cleanBaseName(title, extension);
    QVERIFY(!base.isEmpty());
    QVERIFY(title.startsWith(base)); // cut, never garbled
    // Half a surrogate pair would still pass startsWith, but it does not survive the trip through
    // UTF-8.
    QVERIFY(QString::fromUtf8(base.toUtf8()) == base);
    // The longest name the pipeline makes from it: counter, piece number, join list.
    const QString longest = base + QStringLiteral("(9999)_99999.") + extension + QStringLiteral(".tmp");
    // The limit counts bytes, not characters: with "mp4" the additions take 13 + 3 + 4 = 20,
    // leaving 235 for the base.
    QVERIFY(longest.toUtf8().size() <= 255);
    // The file system takes it.
    QTemporaryDir dir;
    QFile f(dir.path() + QLatin1Char('/') + longest);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
}

void PathRulesTest::extension_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "mp4" << "mp4";
    QTest::newRow("with separators") << "../mp4" << "mp4";
    QTest::newRow("nothing left") << "/./" << "bin";
    QTest::newRow("capped") << "abcdefghijklmnopqrstuvwxyz" << "abcdefghijklmnop";
    // The literal is split because "\x014" would be read as one escape. Unlike in a base name, the
    // control leaves no space.
    QTest::newRow("control") << "m\np\x01" "4" << "mp4";
}

void PathRulesTest::extension()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PathRules::cleanExtension(text, QStringLiteral("bin")), expected);
}

REELKIT_TEST_MAIN_CORE(PathRulesTest)
#include "tst_core_pathrules.moc"

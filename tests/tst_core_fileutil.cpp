// The file, path, text and time functions and the SHA-1 digest.
#include "fileutil.h"
#include "sha1.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// Checks a set of C-style helper functions for text, paths, times, files, random names and SHA-1
// by calling them and comparing the results with fixed values or with Qt's own answer. Qt Test
// runs the private slots in order; a slot with a matching table gets its inputs from there,
// converts them to UTF-8 or wide text and compares what comes back. The class has no fields, so
// tests pass nothing to each other through it, and those that touch the disk work in a temporary
// folder of their own. One piece of state is process-wide: the C library's random generator, which
// randomStr() seeds.
class FileUtilTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs slots by name: trims_data() fills the table, then trims() runs once per row.
    // Renaming one without the other breaks the pair, and each QFETCH must use the name and exact
    // type of an addColumn() call.
    void trims_data();
    void trims();
    void compareNoCase();
    void pathParts_data();
    void pathParts();
    void drive();
    void validFileName_data();
    void validFileName();
    void msToString_data();
    void msToString();
    void stringToMs_data();
    void stringToMs();
    void sizeTexts_data();
    void sizeTexts();
    void collapse_data();
    void collapse();
    void expandAndCollapseAgree();
    void randomStr();
    void lowercase();
    void appDataPath();
    void fileQuestions();
    void writableTestKeepsContent();
    void pipesDoNotBlock();
    void createPaths();
    void overReadFiles_data();
    void overReadFiles();
    void overReadFilesSurvivesLinkLoop();
    void sha1Vectors_data();
    void sha1Vectors();
    void sha1AgainstQt();
    void rotate_data();
    void rotate();
};

// The result is a temporary, so W(x).c_str() is valid just to the end of the full expression. Keep
// the string in a variable, as pathParts() does, when the pointer is needed for longer.
static std::wstring W(const QString& s) { return s.toStdWString(); }

void FileUtilTest::trims_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("both ends") << QStringLiteral("  a b \t") << QStringLiteral("a b");
    // Text made up of blanks alone shrinks to nothing. QString() is null rather than merely empty,
    // but Qt's == treats the two as equal, so the comparison holds.
    QTest::newRow("all blank") << QStringLiteral("\t \n") << QString();
    QTest::newRow("cr lf") << QStringLiteral("\r\nx\r\n") << QStringLiteral("x");
    QTest::newRow("inner kept") << QStringLiteral("x\t\ty") << QStringLiteral("x\t\ty");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("utf8") << QStringLiteral(" \u00e9t\u00e9 ") << QStringLiteral("\u00e9t\u00e9");
}

void FileUtilTest::trims()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(QString::fromStdString(trim(in.toUtf8().constData())), out);
    QCOMPARE(QString::fromStdWString(wcstrim(W(in).c_str())), out);
    // The null checks don't depend on the row; they simply run again with each one.
    QCOMPARE(trim(nullptr), std::string());
    QCOMPARE(wcstrim(nullptr), std::wstring());
}

void FileUtilTest::compareNoCase()
{
    QVERIFY(CompareNoCase("abc.MP4", "ABC.mp4"));
    // The two spellings differ in their second UTF-8 byte, a9 against 89, so folding the case of
    // ASCII letters alone would fail here.
    QVERIFY(CompareNoCase("\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89")); // été / ÉTÉ
    QVERIFY(!CompareNoCase("abc", "abd"));
    // A trailing blank counts as a difference: the comparison ignores case but does not trim.
    QVERIFY(!CompareNoCase("abc", "abc "));
    QVERIFY(CompareNoCaseW(L"\u00e9t\u00e9", L"\u00c9T\u00c9"));
    QVERIFY(!CompareNoCaseW(L"a", L"b"));
}

void FileUtilTest::pathParts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::newRow("plain") << "/Users/a/b.txt" << "/Users/a/" << "b.txt" << ".txt";
    QTest::newRow("no folder") << "b.txt" << "" << "b.txt" << ".txt";
    // A slash at index 0 does not split the path, so the folder is empty and the name keeps its
    // slash. In "//x" the last slash is at index 1, so it does split.
    QTest::newRow("root file") << "/b.txt" << "" << "/b.txt" << ".txt";
    QTest::newRow("double slash") << "//x" << "//" << "x" << "";
    QTest::newRow("ends with slash") << "a/" << "a/" << "" << "";
    QTest::newRow("backslashes") << "C:\\dir\\f.avi" << "C:\\dir\\" << "f.avi" << ".avi";
    QTest::newRow("two dots") << "movie.tar.gz" << "" << "movie.tar.gz" << ".gz";
    // A dot before the last separator belongs to the folder and starts no extension.
    QTest::newRow("dot in folder") << "a.b/c" << "a.b/" << "c" << "";
    // A dot at index 0 starts no extension. The next row has the same name behind "/h/", where the
    // dot is at index 3 and does start one, so what counts is the position in the whole path, not
    // in the name.
    QTest::newRow("dot file") << ".profile" << "" << ".profile" << "";
    QTest::newRow("hidden in folder") << "/h/.profile" << "/h/" << ".profile" << ".profile";
    QTest::newRow("trailing dot") << "x." << "" << "x." << ".";
    QTest::newRow("empty") << "" << "" << "" << "";
    QTest::newRow("wide characters") << "/v/\u6f22\u5b57.MKV" << "/v/" << "\u6f22\u5b57.MKV" << ".MKV";
}

void FileUtilTest::pathParts()
{
    QFETCH(QString, path);
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, ext);
    // Both converted texts are held in variables because the pointers into them are used by the
    // six comparisons below.
    const QByteArray a = path.toUtf8();
    const std::wstring w = W(path);
    QCOMPARE(QString::fromStdString(ExtractFilePathA(a.constData())), dir);
    QCOMPARE(QString::fromStdString(ExtractFileNameA(a.constData())), name);
    QCOMPARE(QString::fromStdString(ExtractFileExtA(a.constData())), ext);
    QCOMPARE(QString::fromStdWString(ExtractFilePathW(w.c_str())), dir);
    QCOMPARE(QString::fromStdWString(ExtractFileNameW(w.c_str())), name);
    QCOMPARE(QString::fromStdWString(ExtractFileExt(w.c_str())), ext);
}

void FileUtilTest::drive()
{
    QCOMPARE(ExtractFileDrive(L"C:/x"), std::wstring(L"C:"));
    QCOMPARE(ExtractFileDrive(L"/x"), std::wstring());
    // Two colons show that the cut comes after the first one; cutting at the last would give
    // "a:b:".
    QCOMPARE(ExtractFileDrive(L"a:b:c"), std::wstring(L"a:"));
    QCOMPARE(ExtractFileDrive(nullptr), std::wstring());
    // Null pointers are empty texts everywhere.
    QCOMPARE(ExtractFilePathA(nullptr), std::string());
    QCOMPARE(ExtractFileNameW(nullptr), std::wstring());
    QCOMPARE(ExtractFileExtA(nullptr), std::string());
}

void FileUtilTest::validFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("drive and blanks inside") << "C:/a b/c.txt" << true;
    QTest::newRow("empty") << "" << true;
    // A colon passes at index 1, as in "C:/a b/c.txt", and is refused here at index 2 and in the
    // next row at index 0.
    QTest::newRow("colon third") << "ab:c" << false;
    QTest::newRow("colon first") << ":abc" << false;
    QTest::newRow("question mark") << "a?b" << false;
    // The character goes into the row name too, so a failure report tells which of the five was
    // let through.
    for (const char* c : {"\"", "*", "<", ">", "|"})
        QTest::newRow(qPrintable(QStringLiteral("forbidden %1").arg(QLatin1String(c)))) << QStringLiteral("a%1b").arg(QLatin1String(c)) << false;
    QTest::newRow("blank at start") << " a" << false;
    QTest::newRow("blank at end") << "a " << false;
    QTest::newRow("tab at end") << "a\t" << false;
    // Blanks are judged at the edges of each path part, not just at the ends of the whole text:
    // "a/ b" has a part that starts with one.
    QTest::newRow("blank after slash") << "a/ b" << false;
    QTest::newRow("blank before slash") << "a /b" << false;
    QTest::newRow("blank before backslash") << "a \\b" << false;
    // White space inside a part is accepted, even a line feed; the tab above fails because it ends
    // the name.
    QTest::newRow("line feed inside") << "a\nb" << true;
    QTest::newRow("backslashes") << "a\\b\\c" << true;
    QTest::newRow("unicode") << "\u00e9t\u00e9 2024.mp4" << true;
}

void FileUtilTest::validFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(ValidFileName(W(name).c_str()), valid);
    QVERIFY(!ValidFileName(nullptr));
}

void FileUtilTest::msToString_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("withMs");
    QTest::addColumn<QString>("without");
    // Being qint64, h makes the sums and products below 64-bit and gives them the exact type of
    // the "ms" column. Plain literals need the qint64() wrapper for the same reason.
    const qint64 h = 3600000;
    QTest::newRow("zero") << qint64(0) << "00:00:00.000" << "00:00:00";
    // Times below zero are shown as zero, without a sign.
    QTest::newRow("negative") << qint64(-5) << "00:00:00.000" << "00:00:00";
    QTest::newRow("1h2m3s4ms") << (h + 2 * 60000 + 3 * 1000 + 4) << "01:02:03.004" << "01:02:03";
    QTest::newRow("under a second") << qint64(999) << "00:00:00.999" << "00:00:00";
    // The milliseconds are padded to three digits: 50 becomes ".050", which ".50" would misstate.
    QTest::newRow("59:59.050") << qint64(59 * 60000 + 59 * 1000 + 50) << "00:59:59.050" << "00:59:59";
    QTest::newRow("100 hours") << 100 * h << "100:00:00.000" << "100:00:00";
    // Beyond 2^31 seconds the hours keep counting instead of wrapping.
    QTest::newRow("2^31 seconds") << (qint64(1) << 31) * 1000 << "596523:14:08.000" << "596523:14:08";
}

void FileUtilTest::msToString()
{
    QFETCH(qint64, ms);
    QFETCH(QString, withMs);
    QFETCH(QString, without);
    QCOMPARE(QString::fromStdString(Ms2String(ms, true)), withMs);
    QCOMPARE(QString::fromStdString(Ms2String(ms, false)), without);
}

void FileUtilTest::stringToMs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("ms");
    // 1 * 3600000 + 2 * 60000 + 3 * 1000 + 4 = 3723004.
    QTest::newRow("h:m:s.f") << "01:02:03.004" << qint64(3723004);
    QTest::newRow("m:s") << "02:03" << qint64(123000);
    QTest::newRow("s") << "45" << qint64(45000);
    // The digits after the dot are a count of milliseconds, not a decimal fraction: "1.5" is 1000
    // + 5, not 1500.
    QTest::newRow("fraction as milliseconds") << "1.5" << qint64(1005);
    // A separator with nothing on one side voids the whole text, so the 1 is not counted either.
    // The next two rows do the same for a leading colon and a trailing dot.
    QTest::newRow("colon last") << "1:" << qint64(0);
    QTest::newRow("colon first") << ":5" << qint64(0);
    QTest::newRow("dot last") << "5." << qint64(0);
    QTest::newRow("no number") << "abc" << qint64(0);
    // A part that is present but not a number counts as 0 and the rest still adds up: 0 min + 30
    // s.
    QTest::newRow("part no number") << "x:30" << qint64(30000);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("round trip 100 h") << "100:00:00.000" << qint64(360000000);
    // Twenty nines do not fit 64 bits, so reading the number already fails.
    QTest::newRow("out of range") << "99999999999999999999" << qint64(0);
    // Here the hours fit 64 bits, but multiplied by 3600000 they do not. The range must therefore
    // be checked at the multiplication as well as when the digits are read.
    QTest::newRow("product out of range") << "9999999999999999:00:00" << qint64(0);
}

void FileUtilTest::stringToMs()
{
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    QCOMPARE(String2Ms(text.toUtf8().constData()), ms);
    QCOMPARE(String2Ms(nullptr), qint64(0));
}

void FileUtilTest::sizeTexts_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0.00B";
    // The next unit starts above 1024, not at it. 1025 / 1024 is 1.00098, which prints as "1.00KB"
    // in the next row; the MB and GB steps follow the same rule.
    QTest::newRow("1024 stays bytes") << qint64(1024) << "1024.00B";
    QTest::newRow("1025") << qint64(1025) << "1.00KB";
    QTest::newRow("1 MiB stays KB") << qint64(1048576) << "1024.00KB";
    QTest::newRow("1 MiB + 1") << qint64(1048577) << "1.00MB";
    QTest::newRow("1 GiB stays MB") << qint64(1073741824) << "1024.00MB";
    QTest::newRow("1 GiB + 1") << qint64(1073741825) << "1.00GB";
    QTest::newRow("5 GiB") << qint64(5) * 1073741824 << "5.00GB";
    // The same size without the sign gives "1024.00MB" above, so negative sizes do not mirror the
    // positive ones.
    QTest::newRow("negative") << qint64(-1073741824) << "-1.00GB";
}

void FileUtilTest::sizeTexts()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdWString(AdjustFileSize(bytes)), text);
}

void FileUtilTest::collapse_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("result");
    const QString b = QStringLiteral("/A/B/C/");
    QTest::newRow("inside") << "/A/B/C/d.txt" << b << "d.txt";
    QTest::newRow("sibling") << "/A/B/X/y.txt" << b << "../X/y.txt";
    // The base folder gives "." with or without its closing slash.
    QTest::newRow("the base itself") << "/A/B/C" << b << ".";
    QTest::newRow("base with slash") << "/A/B/C/" << b << ".";
    // Folders are compared by whole names. "/A/B/C" is also a prefix of "/A/B/Cat", but stripping
    // it as plain text would leave "at/z".
    QTest::newRow("name sharing a prefix") << "/A/B/Cat/z" << b << "../Cat/z";
    // The last part of the path is taken as a name inside its folder, here B inside /A. Two steps
    // up from /A/B/C reach /A, and then B is added, so the result is not plain "..".
    QTest::newRow("parent") << "/A/B" << b << "../../B";
    // With nothing but the root in common the path comes back unchanged instead of climbing with
    // "../../../X/y".
    QTest::newRow("only the root shared") << "/X/y" << b << "/X/y";
    QTest::newRow("relative") << "rel/x" << b << "rel/x";
    // Backslashes match the slashes of the base when the shared folders are counted, but the
    // remainder is copied as it was given.
    QTest::newRow("backslashes kept") << "\\A\\B\\X\\y.txt" << b << "../X\\y.txt";
    QTest::newRow("empty base") << "/A/x" << "" << "/A/x";
}

void FileUtilTest::collapse()
{
    QFETCH(QString, path);
    QFETCH(QString, base);
    QFETCH(QString, result);
    QCOMPARE(QString::fromStdWString(CollapseFileNameTo(W(path), W(base))), result);
}

void FileUtilTest::expandAndCollapseAgree()
{
    const QString app = QCoreApplication::applicationDirPath();
    QCOMPARE(QString::fromStdWString(GetAppCurPath()), app);
    QCOMPARE(QString::fromStdWString(ExpandFileName(L"data/x.xml")), app + QStringLiteral("/data/x.xml"));
    QCOMPARE(QString::fromStdWString(ExpandFileName(L"/etc/hosts")), QStringLiteral("/etc/hosts"));
    // Expanding just puts the program folder in front; "." and ".." parts stay in the text.
    QCOMPARE(QString::fromStdWString(ExpandFileName(L"../a/./b")), app + QStringLiteral("/../a/./b"));
    QCOMPARE(ExpandFileName(nullptr), std::wstring());
    QCOMPARE(CollapseFileName(L""), std::wstring());
    for (const QString& rel : {QStringLiteral("data/x.xml"), QStringLiteral("../sibling/y"), QStringLiteral(".")}) {
        const std::wstring expanded = ExpandFileName(W(rel).c_str());
        const QString back = QString::fromStdWString(CollapseFileName(expanded.c_str()));
        // Both sides are cleaned first because expanded texts can still hold dot parts. With the
        // program in /p/app, "/p/app/../sibling/y" becomes "/p/sibling/y". The test asks for the
        // same place, not the same spelling.
        QCOMPARE(QDir::cleanPath(app + QLatin1Char('/') + back), QDir::cleanPath(QString::fromStdWString(expanded)));
    }
    QCOMPARE(QString::fromStdWString(CollapseFileName(W(app + QStringLiteral("/x/y.txt")).c_str())), QStringLiteral("x/y.txt"));
}

void FileUtilTest::randomStr()
{
    QCOMPARE(RandomStr(0), std::wstring());
    QCOMPARE(RandomStr(-3), std::wstring());
    const std::wstring a = RandomStr(40);
    QCOMPARE(a.size(), size_t(40));
    // Equal calls give equal text, so the result is repeatable and cannot serve as a unique name.
    QCOMPARE(RandomStr(40), a);
    // Characters are drawn one after another from the same start, which makes a shorter text the
    // beginning of a longer one.
    QCOMPARE(RandomStr(10), a.substr(0, 10));
    for (wchar_t c : a)
        QVERIFY(std::wstring(L"0123456789_abcdefghijklmnopqrstuvwxyz").find(c) != std::wstring::npos);

    // The text is the one the C library's generator gives after srand(1) ...
    std::srand(1);
    std::wstring expected;
    for (int i = 0; i < 40; ++i)
        expected += L"0123456789_abcdefghijklmnopqrstuvwxyz"[std::rand() % 37];
    QCOMPARE(a, expected);
    // ... but the process's own sequence is not reset by it.
    std::srand(77);
    // These two draws after seed 77 are the reference. Below, the same seed is set again, one
    // value is drawn, and RandomStr() is called before the second. A reseed or a consumed draw
    // inside it would change that second value.
    const int first = std::rand();
    const int second = std::rand();
    std::srand(77);
    QCOMPARE(std::rand(), first);
    RandomStr(8);
    QCOMPARE(std::rand(), second);
}

void FileUtilTest::lowercase()
{
    // strlwr() writes into its argument, so the inputs are arrays; a string literal must not be
    // modified.
    char a[] = "ABC DEF";
    // Lowering stops at the first blank, so the second word keeps its capitals.
    QCOMPARE(QByteArray(strlwr(a)), QByteArray("abc DEF"));
    char b[] = "ABC";
    QCOMPARE(strlwr(b), b);
    // Reading b again, rather than the return value, shows that the buffer itself was changed.
    QCOMPARE(QByteArray(b), QByteArray("abc"));
    // Only ASCII letters change. The two bytes of the accented capital pass through untouched,
    // which keeps the UTF-8 text valid.
    char c[] = "Mi\xc3\x89X";
    QCOMPARE(QByteArray(strlwr(c)), QByteArray("mi\xc3\x89x"));
    QVERIFY(strlwr(nullptr) == nullptr);
}

void FileUtilTest::appDataPath()
{
    const QString p = QString::fromStdString(GetAppDataPath());
    QVERIFY2(p.startsWith(QLatin1String("/Users/")), qPrintable(p));
    QVERIFY(p.endsWith(QLatin1String("/Library/Application Support/MobileSync/Backup")));
    // "/Users/" is 7 characters long, so the name runs from index 7 to the next slash. For
    // "/Users/abc/Library" that slash is at 10, which gives 3 characters. An empty name would put
    // the slash at 7 and give an empty text.
    const QString login = p.mid(7, p.indexOf(QLatin1Char('/'), 7) - 7);
    QVERIFY2(!login.isEmpty(), "the login name is found even without a terminal");
}

void FileUtilTest::fileQuestions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A blank and an accented letter in the name check that both the UTF-8 and the wide functions
    // convert paths properly.
    const QString file = dir.filePath(QStringLiteral("f \u00e9.bin"));
    {
        // The inner block closes the file, so all 1500 bytes are written out before its size is
        // asked for.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1500, 'x'));
    }
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QByteArray fileA = file.toUtf8();

    QVERIFY(FileExist(fileA.constData()));
    QVERIFY(FileExistW(W(file).c_str()));
    QVERIFY(FileExistW(W(dir.path()).c_str()));
    QVERIFY(!FileExistW(W(missing).c_str()));
    QVERIFY(!FileExist(nullptr) && !FileExist("") && !FileExistW(nullptr));

    QVERIFY(DirectoryExist(W(dir.path()).c_str()));
    QVERIFY(!DirectoryExist(W(file).c_str()));
    QVERIFY(!DirectoryExist(nullptr));

    QVERIFY(FileReadable(W(file).c_str()));
    QVERIFY(!FileReadable(W(missing).c_str()));
    // A folder exists but does not count as a readable file.
    QVERIFY(!FileReadable(W(dir.path()).c_str()));
    QVERIFY(!FileReadable(nullptr));
    QVERIFY(FileWritable(W(file).c_str()));
    QVERIFY(!FileWritable(W(missing).c_str()));
    QVERIFY2(!QFile::exists(missing), "the writing test creates nothing");
    QVERIFY(!FileWritable(nullptr));

    QCOMPARE(GetFileSize(W(file).c_str()), qint64(1500));
    // A missing file has size 0, so the size alone cannot tell it from an empty one.
    QCOMPARE(GetFileSize(W(missing).c_str()), qint64(0));
    QCOMPARE(GetFileSize(nullptr), qint64(0));

    // Root may open files whatever their permission bits say, so the refusals expected here would
    // not happen under that user.
    if (geteuid() != 0) {
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
        QVERIFY(FileReadable(W(file).c_str()));
        QVERIFY(!FileWritable(W(file).c_str()));
        QVERIFY(QFile::setPermissions(file, QFile::WriteOwner));
        QVERIFY(!FileReadable(W(file).c_str()));
        QVERIFY(FileWritable(W(file).c_str()));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }
}

void FileUtilTest::writableTestKeepsContent()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("keep.txt"));
    const QByteArray content("content that must survive\n");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QVERIFY(FileWritable(W(file).c_str()));
    // The second call meets the file as the first one left it. A test that opened the file with
    // truncation would still answer true, and only the content check below would notice.
    QVERIFY(FileWritable(W(file).c_str()));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
}

void FileUtilTest::pipesDoNotBlock()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // Mode 0600 lets the owner read and write, so the refusals below come from the kind of file,
    // not from its permissions. Opening a pipe normally waits for the other end, and nobody opens
    // it here, so a plain open would hang the test run.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(FileExistW(W(fifo).c_str()));
    QVERIFY(!FileReadable(W(fifo).c_str()));
    QVERIFY(!FileWritable(W(fifo).c_str()));
}

void FileUtilTest::createPaths()
{
    QTemporaryDir dir;
    const QString deep = dir.filePath(QStringLiteral("a/b/c"));
    // None of the three folders exists yet, so the missing parents have to be made as well.
    createPath(W(deep).c_str());
    QVERIFY(QFileInfo(deep).isDir());
    const QString deepA = dir.filePath(QStringLiteral("x/\u00e9/z"));
    createPathA(deepA.toUtf8().constData());
    QVERIFY(QFileInfo(deepA).isDir());
    // Null and empty paths have no result to compare; the point is that the calls return.
    createPath(nullptr);
    createPathA("");
}

// A tree: top/a.mp4, top/B.MP4, top/c.avi, top/.hidden.mp4, top/sub/d.mp4,
// top/sub/deeper/e.Mp4, top/.hid/f.mp4, top/noext.
static QString makeTree(const QTemporaryDir& dir)
{
    const QString top = dir.filePath(QStringLiteral("top"));
    // mkpath() also creates the parents, so "top" and "sub" need no entry of their own.
    for (const QString& d : {QStringLiteral("sub/deeper"), QStringLiteral(".hid")})
        QDir().mkpath(top + QLatin1Char('/') + d);
    for (const QString& f : {QStringLiteral("a.mp4"), QStringLiteral("B.MP4"), QStringLiteral("c.avi"), QStringLiteral(".hidden.mp4"),
                             QStringLiteral("sub/d.mp4"), QStringLiteral("sub/deeper/e.Mp4"), QStringLiteral(".hid/f.mp4"),
                             QStringLiteral("noext")}) {
        // The files stay empty, since the search is tested by name alone.
        QFile file(top + QLatin1Char('/') + f);
        file.open(QIODevice::WriteOnly);
    }
    return top;
}

void FileUtilTest::overReadFiles_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("folderSuffix");
    QTest::addColumn<QStringList>("found");
    // Paths are relative to the top folder. ".hidden.mp4" and ".hid/f.mp4" are absent because
    // names starting with a dot are skipped, both files and folders, while "B.MP4" and "e.Mp4"
    // show that case is ignored.
    const QStringList mp4{QStringLiteral("a.mp4"), QStringLiteral("B.MP4"), QStringLiteral("sub/d.mp4"), QStringLiteral("sub/deeper/e.Mp4")};
    QTest::newRow("dot") << ".mp4" << "" << mp4;
    QTest::newRow("star") << "*.mp4" << "/" << mp4;
    // Only the part from the dot on is compared, so "x.MP4" asks for the same files as ".mp4".
    // Without a dot, as in the next row, nothing matches.
    QTest::newRow("name and upper case") << "x.MP4" << "  " << mp4;
    QTest::newRow("no dot finds nothing") << "mp4" << "" << QStringList();
    QTest::newRow("avi") << ".AVI" << "" << QStringList{QStringLiteral("c.avi")};
}

void FileUtilTest::overReadFiles()
{
    QFETCH(QString, extension);
    QFETCH(QString, folderSuffix);
    QFETCH(QStringList, found);
    QTemporaryDir dir;
    const QString top = makeTree(dir);
    // The search appends to the list and must not clear it, so an entry is placed there beforehand
    // and the results are read from index 1.
    std::vector<std::string> files{"kept"};
    // The folder text gets a tab in front and, depending on the row, a slash or blanks behind; the
    // search has to strip the blanks before it opens the folder.
    OverReadFiles((QStringLiteral("\t") + top + folderSuffix).toUtf8().constData(), files, extension.toUtf8().constData(), false);
    QCOMPARE(files.front(), std::string("kept"));
    QStringList got;
    for (size_t i = 1; i < files.size(); ++i)
        got << QString::fromStdString(files[i]).mid(top.size() + 1);
    // The order in which a folder lists its entries is not fixed, so both lists are sorted before
    // they are compared.
    got.sort();
    found.sort();
    QCOMPARE(got, found);
}

void FileUtilTest::overReadFilesSurvivesLinkLoop()
{
    QTemporaryDir dir;
    const QString top = makeTree(dir);
    // A link back to the top and one to its parent: following them would never end.
    QVERIFY(QFile::link(top, top + QStringLiteral("/sub/loop")));
    QVERIFY(QFile::link(dir.path(), top + QStringLiteral("/sub/deeper/up")));
    // A link to a file, unlike one to a folder, is listed under its own name, so a.mp4 is found
    // twice: directly and as link.mp4.
    QVERIFY(QFile::link(top + QStringLiteral("/a.mp4"), top + QStringLiteral("/link.mp4")));
    std::vector<std::string> files;
    OverReadFiles(top.toUtf8().constData(), files, ".mp4", false);
    QStringList got;
    for (const auto& f : files)
        got << QString::fromStdString(f).mid(top.size() + 1);
    got.sort();
    QCOMPARE(got, (QStringList{QStringLiteral("B.MP4"), QStringLiteral("a.mp4"), QStringLiteral("link.mp4"),
                               QStringLiteral("sub/d.mp4"), QStringLiteral("sub/deeper/e.Mp4")}));

    // Missing texts and folders add nothing.
    OverReadFiles(nullptr, files, ".mp4", false);
    OverReadFiles(top.toUtf8().constData(), files, nullptr, false);
    OverReadFiles(" \t", files, ".mp4", false);
    OverReadFiles(dir.filePath(QStringLiteral("none")).toUtf8().constData(), files, ".mp4", false);
    // Still the five entries from the first search, so none of the four calls above added or
    // removed one.
    QCOMPARE(int(files.size()), 5);
}

// Gives the 20 raw digest bytes as 40 lower-case hex digits, the form used by the expected values
// and by Qt's toHex(). The length is passed on its own, so zero bytes in the data do not end the
// message.
static QByteArray digestOf(const QByteArray& data)
{
    unsigned char d[20];
    calc_sha1(data.constData(), data.size(), d);
    return QByteArray(reinterpret_cast<const char*>(d), 20).toHex();
}

void FileUtilTest::sha1Vectors_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
    // The message has 56 bytes. With the 0x80 mark and the 8-byte length that makes 65, one more
    // than a 64-byte block, so the padding spills into a second block.
    QTest::newRow("two blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                << QByteArray("84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // 1000000 is exactly 15625 blocks of 64 bytes, so the padding fills a block of its own.
    QTest::newRow("million a") << QByteArray(1000000, 'a') << QByteArray("34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    QTest::newRow("empty") << QByteArray() << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

void FileUtilTest::sha1Vectors()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, hex);
    QCOMPARE(digestOf(data), hex);
}

void FileUtilTest::sha1AgainstQt()
{
    // Every tail length around the padding edges (55, 56, 63, 64 ...) and a few larger sizes.
    QByteArray data;
    for (int i = 0; i < 300; ++i)
        data.append(char((i * 131 + 7) & 0xff));
    // At 55 bytes the mark and length just fit: 55 + 1 + 8 = 64. At 56 they need another block.
    // Going up to 300 repeats these edges with one to four full blocks in front.
    for (int n = 0; n <= 300; ++n) {
        const QByteArray part = data.left(n);
        QVERIFY2(digestOf(part) == QCryptographicHash::hash(part, QCryptographicHash::Sha1).toHex(),
                 qPrintable(QStringLiteral("length %1").arg(n)));
    }
    // The 3 extra bytes leave a short tail after 81920 full blocks.
    const QByteArray big(5 * 1024 * 1024 + 3, '\xa5');
    QCOMPARE(digestOf(big), QCryptographicHash::hash(big, QCryptographicHash::Sha1).toHex());

    // Bad arguments: no data is the empty message; a null digest is left alone.
    unsigned char d[20];
    // The length of 10 must be ignored when the pointer is null, or the function would read
    // through it.
    calc_sha1(nullptr, 10, d);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(d), 20).toHex(), QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    calc_sha1("abc", -1, d);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(d), 20).toHex(), QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    calc_sha1("abc", 3, nullptr);

    unsigned int w[16];
    // All bits are set first, so a word that clearWBuffert() missed would show.
    std::fill(w, w + 16, 0xffffffffu);
    clearWBuffert(w);
    QVERIFY(std::all_of(w, w + 16, [](unsigned int v) { return v == 0; }));
}

void FileUtilTest::rotate_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<uint>("steps");
    QTest::addColumn<uint>("result");
    QTest::newRow("by 1") << 0x80000001u << 1u << 0x00000003u;
    QTest::newRow("by 0") << 0x12345678u << 0u << 0x12345678u;
    // Shifting left by 5 leaves 0x468acf00; the five bits pushed out, 0x12345678 >> 27 = 2, come
    // back at the low end.
    QTest::newRow("by 5") << 0x12345678u << 5u << 0x468acf02u;
    QTest::newRow("by 31") << 0x00000002u << 31u << 0x00000001u;
    // A full turn gives the value back. In C++ a 32-bit value must not be shifted by 32, so rol()
    // cannot rely on a bare shift pair for this row or for the one with 0 steps.
    QTest::newRow("by 32") << 0x12345678u << 32u << 0x12345678u;
}

void FileUtilTest::rotate()
{
    QFETCH(uint, value);
    QFETCH(uint, steps);
    QFETCH(uint, result);
    QCOMPARE(rol(value, steps), result);
}

// The class with Q_OBJECT is declared in this source file, so moc's output has to be included
// here, after the class; without it the meta-object that lists the test slots would be undefined.
REELKIT_TEST_MAIN_CORE(FileUtilTest)
#include "tst_core_fileutil.moc"

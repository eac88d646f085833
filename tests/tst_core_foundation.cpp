// The resources folder rule, byte-count texts, the last open folder and the
// preference store (defaults, type gate, round trip through a fresh store).
#include "preferences.h"
#include "qovanutil.h"
#include "testenv.h"

#include <QSettings>
#include <QStandardPaths>

// Exercises the helper functions of QOvanUtil and the Preferences store through their public
// calls. Each test with a matching _data function runs once per row, with QFETCH picking up that
// row's columns. The preference tests share one user-scope QSettings store, so those that read or
// write it call clearStore first; otherwise a value written by one row would pass for a default in
// the next. Where the class itself could hide a mistake, a separate QSettings object opened under
// the same names looks at the stored entries directly.
class FoundationTest : public QObject
{
    Q_OBJECT
private slots:
    void sizeText_data();
    void sizeText();
    void resourcePathRule_data();
    void resourcePathRule();
    void resourcePathFixedForRun();
    void lastOpenPath();

    void defaults_data();
    void defaults();
    void defaultFolderPattern_data();
    void defaultFolderPattern();
    void typeGate_data();
    void typeGate();
    void outOfRangeKind();
    void roundTripThroughFreshStore();
    void foreignValueComesBackUnchanged();
    void folderReadNeverCreatesFolder();

private:
    void clearStore();
};

void FoundationTest::sizeText_data()
{
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<QString>("text");
    // 1024 * 1024 * 1024 bytes. The ULL suffix keeps 6 * gib = 6442450944 in 64-bit arithmetic; it
    // would not fit into 32 bits, whose largest value is 4294967295.
    const qulonglong gib = 1073741824ULL;
    QTest::newRow("zero") << 0ULL << "0.00 B";
    // A unit changes just above its limit, not at it: 1024 is still shown as bytes, while 1025 /
    // 1024 = 1.00098 becomes "1.00 KB". The MB and GB rows test the same edge.
    QTest::newRow("1 KiB stays in bytes") << 1024ULL << "1024.00 B";
    QTest::newRow("1 KiB + 1") << 1025ULL << "1.00 KB";
    // 1536 / 1024 is 1.5; an integer division would cut it to 1 and print "1.00 KB".
    QTest::newRow("1.5 KiB divides in double") << 1536ULL << "1.50 KB";
    QTest::newRow("1 MiB stays in KB") << 1048576ULL << "1024.00 KB";
    QTest::newRow("1 MiB + 1") << 1048577ULL << "1.00 MB";
    QTest::newRow("1 GiB stays in MB") << gib << "1024.00 MB";
    QTest::newRow("1 GiB + 1") << gib + 1 << "1.00 GB";
    QTest::newRow("6 GiB, above 32 bits") << 6 * gib << "6.00 GB";
}

void FoundationTest::sizeText()
{
    QFETCH(qulonglong, size);
    QFETCH(QString, text);
    QCOMPARE(QOvanUtil::size2String(size), text);
}

void FoundationTest::resourcePathRule_data()
{
    QTest::addColumn<QString>("exeDir");
    QTest::addColumn<QString>("resources");
    // The last folder of the path is exchanged for its sibling: MacOS goes, Resources takes its
    // place, and whatever stands before Contents is kept.
    QTest::newRow("bundle") << "/Applications/X.app/Contents/MacOS" << "/Applications/X.app/Contents/Resources";
    QTest::newRow("build tree") << "/home/u/build/Reelkit.app/Contents/MacOS" << "/home/u/build/Reelkit.app/Contents/Resources";
}

void FoundationTest::resourcePathRule()
{
    QFETCH(QString, exeDir);
    QFETCH(QString, resources);
    QCOMPARE(QOvanUtil::resourcePathFor(exeDir), resources);
}

void FoundationTest::resourcePathFixedForRun()
{
    const QString first = QOvanUtil::getResourcePath();
    QVERIFY(!first.isEmpty());
    // Without a slash at the end, a caller can append "/name" and not get a doubled separator.
    QVERIFY(!first.endsWith(QLatin1Char('/')));
    QCOMPARE(QOvanUtil::getResourcePath(), first);
    QCOMPARE(QOvanUtil::Update(), QString());
}

void FoundationTest::lastOpenPath()
{
    QOvanUtil* util = QOvanUtil::getInstance();
    QVERIFY(util);
    QCOMPARE(QOvanUtil::getInstance(), util);
    const QStringList desktops = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    // standardLocations may return an empty list, and first() must not be called on one, hence the
    // check before it.
    const QString fallback = desktops.isEmpty() ? QString() : desktops.first();
    // This has to come before the first update, while the single instance remembers no folder yet.
    QCOMPARE(util->LastOpenPath(), fallback);
    util->UpdateLastOpenPath(QStringLiteral("/some/folder"));
    QCOMPARE(QOvanUtil::getInstance()->LastOpenPath(), QStringLiteral("/some/folder"));
    // An empty path makes the instance forget the folder, so the fallback returns. It also leaves
    // the shared instance as the test found it.
    util->UpdateLastOpenPath(QString());
    QCOMPARE(util->LastOpenPath(), fallback);
}

// Opens the store by the same format, scope and names as the tests' direct checks. sync writes the
// removal out before Preferences reads again.
void FoundationTest::clearStore()
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Reelkit"), QStringLiteral("Preferences"));
    s.clear();
    s.sync();
}

void FoundationTest::defaults_data()
{
    // The kind is a plain number here and cast to the enum in the test. That ties each number to
    // its key text: a reordered enum or a renamed key would no longer find values saved earlier,
    // and the row fails.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    // The expected folders are built from the locations Qt reports at run time, so the rows do not
    // depend on the machine or the user.
    const QString dl = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString mv = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    const QString pc = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QTest::newRow("update time") << 0 << "key_update_time" << QVariant(7);
    QTest::newRow("max tasks") << 1 << "key_maxtask_number" << QVariant(5);
    QTest::newRow("delete tip") << 2 << "key_show_delete_tip" << QVariant(true);
    QTest::newRow("close tip") << 3 << "key_show_close_tip" << QVariant(true);
    QTest::newRow("success note") << 4 << "key_show_success_note" << QVariant(true);
    QTest::newRow("download path") << 5 << "key_download_path" << QVariant(dl + "/Lumenforge/Reelkit_Download");
    QTest::newRow("converter path") << 6 << "key_converter_path" << QVariant(mv + "/Lumenforge/Reelkit_Convert");
    QTest::newRow("close to tray") << 7 << "key_close_to_tray" << QVariant(true);
    QTest::newRow("snapshot path") << 8 << "key_snapshot_path" << QVariant(pc + "/Lumenforge/Reelkit_Snapshot");
    QTest::newRow("image format") << 9 << "key_image_format" << QVariant(QStringLiteral("jpg"));
}

void FoundationTest::defaults()
{
    QFETCH(int, kind);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    clearStore();
    auto k = static_cast<tagPreferencesDataType>(kind);
    QCOMPARE(Preferences::keyOf(kind), key);
    const QVariant read = Preferences::Instance()->GetUserPreferences(k);
    QCOMPARE(read, value);
    // Comparing two QVariants can convert between types, so the text "7" might pass for the number
    // 7. The type is therefore checked separately.
    QCOMPARE(read.type(), value.type());
    QCOMPARE(Preferences::Instance()->GetDefaultPreferences(k), value);
}

void FoundationTest::defaultFolderPattern_data()
{
    // The location fills %1; %2 and %3 take the two fixed names that show in the expected folder.
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("folder");
    QTest::newRow("downloads") << "/home/ann/Downloads" << "%1/%2/%3_Download"
                               << "/home/ann/Downloads/Lumenforge/Reelkit_Download";
    QTest::newRow("snapshots") << "/home/ann/Pictures" << "%1/%2/%3_Snapshot"
                               << "/home/ann/Pictures/Lumenforge/Reelkit_Snapshot";
    // Percent signs in the user's own folder are part of its name, not placeholders.
    QTest::newRow("percent two in the folder") << "/home/a%2b/Videos" << "%1/%2/%3_Convert"
                                               << "/home/a%2b/Videos/Lumenforge/Reelkit_Convert";
    // Filling the placeholders one after another would fail here: once the location is in, the
    // text reads "/srv/%3%1/%2/%3_Download", and the next replacement would hit the %1 inside the
    // user's folder.
    QTest::newRow("percent three in the folder") << "/srv/%3%1" << "%1/%2/%3_Download"
                                                 << "/srv/%3%1/Lumenforge/Reelkit_Download";
}

void FoundationTest::defaultFolderPattern()
{
    QFETCH(QString, location);
    QFETCH(QString, pattern);
    QFETCH(QString, folder);
    QCOMPARE(Preferences::composeDefaultFolder(location, pattern), folder);
}

void FoundationTest::typeGate_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<bool>("stored");
    QTest::newRow("bool kind takes bool") << 3 << QVariant(false) << true;
    // QVariant could convert the int 1 to true, so this row shows that the gate asks for the exact
    // type and not for a possible conversion.
    QTest::newRow("bool kind refuses int 1") << 3 << QVariant(1) << false;
    QTest::newRow("int kind takes int") << 1 << QVariant(9) << true;
    QTest::newRow("int kind refuses text") << 1 << QVariant(QStringLiteral("x")) << false;
    // 30 would fit into an int. The type decides, not the value.
    QTest::newRow("int kind refuses 64-bit") << 0 << QVariant(qlonglong(30)) << false;
    QTest::newRow("int kind refuses unsigned") << 0 << QVariant(uint(30)) << false;
    QTest::newRow("text kind takes text") << 9 << QVariant(QStringLiteral("png")) << true;
    QTest::newRow("text kind refuses bool") << 5 << QVariant(true) << false;
    QTest::newRow("tray kind takes bool") << 7 << QVariant(false) << true;
}

void FoundationTest::typeGate()
{
    QFETCH(int, kind);
    QFETCH(QVariant, written);
    QFETCH(bool, stored);
    clearStore();
    auto k = static_cast<tagPreferencesDataType>(kind);
    // The store was just cleared, so this is the default; a refused write has to leave it in
    // place.
    const QVariant before = Preferences::Instance()->GetUserPreferences(k);
    // The expected message must be announced before the write that causes it. QtTest also fails
    // the row if the warning does not appear, so a silent refusal is not enough.
    if (!stored)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("dropped for ") + Preferences::keyOf(kind)));
    Preferences::Instance()->SetUserPreferences(k, written);
    const QVariant after = Preferences::Instance()->GetUserPreferences(k);
    // Some native stores hand values back as text, so a stored value is compared by its text:
    // false and "false" both give "false".
    if (stored)
        QCOMPARE(after.toString(), written.toString());
    else
        QCOMPARE(after, before);
}

void FoundationTest::outOfRangeKind()
{
    clearStore();
    // The kinds run from 0 to 9, so 10 is the first number past the end.
    auto k = static_cast<tagPreferencesDataType>(10);
    QVERIFY(!Preferences::Instance()->GetUserPreferences(k).isValid());
    QVERIFY(!Preferences::Instance()->GetDefaultPreferences(k).isValid());
    Preferences::Instance()->SetUserPreferences(k, QVariant(1));
    // Reading kind 10 gives an invalid value whether or not something was stored, so the store's
    // own key list has to show that the write left nothing.
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Reelkit"), QStringLiteral("Preferences"));
    QVERIFY(s.allKeys().isEmpty());
}

void FoundationTest::roundTripThroughFreshStore()
{
    clearStore();
    Preferences::Instance()->SetUserPreferences(KEY_DOWNLOAD_PATH, QStringLiteral("/tmp/dl dir"));
    Preferences::Instance()->SetUserPreferences(KEY_MAXTASK_NUMBER, 12);
    Preferences::Instance()->SetUserPreferences(KEY_CLOSE_TO_TRAY, false);
    // Another caller's own store object sees the values at once (flushed).
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Reelkit"), QStringLiteral("Preferences"));
    QCOMPARE(s.value("key_download_path").toString(), QStringLiteral("/tmp/dl dir"));
    QCOMPARE(s.value("key_maxtask_number").toInt(), 12);
    QCOMPARE(s.value("key_close_to_tray").toBool(), false);
    QCOMPARE(Preferences::Instance()->GetUserPreferences(KEY_MAXTASK_NUMBER).toInt(), 12);
    QCOMPARE(Preferences::Instance()->GetUserPreferences(KEY_CLOSE_TO_TRAY).toBool(), false);
}

void FoundationTest::foreignValueComesBackUnchanged()
{
    clearStore();
    {
        // The inner block ends the life of this object, and its destructor writes the pending
        // value out before Preferences reads.
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Reelkit"), QStringLiteral("Preferences"));
        s.setValue("key_update_time", QStringLiteral("abc"));
    }
    const QVariant v = Preferences::Instance()->GetUserPreferences(KEY_UPDATE_TIME);
    // The type check guards writing, not reading. A caller that asks this text for a number gets 0
    // and not the default 7, so it has to cope with 0.
    QCOMPARE(v.toString(), QStringLiteral("abc"));
    QCOMPARE(v.toInt(), 0);
}

void FoundationTest::folderReadNeverCreatesFolder()
{
    clearStore();
    for (auto k : {KEY_DOWNLOAD_PATH, KEY_CONVERTER_PATH, KEY_SNAPSHOT_PATH}) {
        const QString folder = Preferences::Instance()->GetUserPreferences(k).toString();
        QVERIFY(!folder.isEmpty());
        // Asking for a folder yields its name and must not make it on disk. The path is printed on
        // failure, since it depends on the machine.
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
    }
}

REELKIT_TEST_MAIN_CORE(FoundationTest)
#include "tst_core_foundation.moc"

// The library as a user goes through it, with the real program on an X
// display: a page's video downloaded, played, converted twice, the results
// renamed and deleted, and everything as left after a restart.
#include "testenv.h"

#include "appdriver.h"
#include "mediafixtures.h"
#include "nginxserver.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
const QString kDownloadedList = QStringLiteral("downlaodedlist.xml");
const QString kConvertedList = QStringLiteral("convertedlist.xml");
// The player's close button, and the middle of its picture (player coordinates).
const QPoint kPlayerClose(20, 19);
const QRect kPlayerPicture(150, 150, 300, 200);
// OK of the question asked before a row is removed (dialog coordinates).
const QPoint kDeleteOk(272, 141);

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The listed files that are there.
QStringList existing(const QStringList& files)
{
    QStringList there;
    for (const QString& file : files)
        if (QFileInfo::exists(file))
            there << file;
    return there;
}
} // namespace

class JourneyLibraryTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void downloadPlayConvertRenameDelete();

private:
    QStringList converted() const { return m_driver.listedFiles(kConvertedList); }

    QTemporaryDir m_dir;
    AppDriver m_driver;
    NginxServer m_server;
    QProcess m_app;
    AppDriver::Window m_main;
};

void JourneyLibraryTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_driver.prepare(m_dir.path(), &error), qPrintable(error));
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    QVERIFY(MediaFixtures::makeVideo(m_server.root() + "/media/show.mp4", 3.0));
    QVERIFY(m_server.writeFile(QStringLiteral("pages/show.html"),
                               "<html><head><title>The show</title></head>"
                               "<body><p>Tonight</p><video src=\"/media/show.mp4\"></video></body></html>"));
}

void JourneyLibraryTest::cleanup()
{
    AppDriver::stop(&m_app);
}

void JourneyLibraryTest::downloadPlayConvertRenameDelete()
{
    QVERIFY(m_driver.startAndWait(&m_app, &m_main));
    const QPoint at = m_main.geometry.topLeft();

    // A page address pasted, analysed, its one video chosen and downloaded.
    QVERIFY(AppDriver::pasteAddress(m_main, m_server.url(QStringLiteral("pages/show.html"))));
    QVERIFY2(AppDriver::confirmChoice(&m_app, m_main), "the entry choice dialog did not come or go");
    QTRY_COMPARE_WITH_TIMEOUT(m_driver.listedFiles(kDownloadedList).size(), 1, 60000);
    const QString video = m_driver.listedFiles(kDownloadedList).first();
    QCOMPARE(TestEnv::readAll(video), TestEnv::readAll(m_server.root() + "/media/show.mp4"));

    // Listed on the Downloaded page and played from there ("Play", the first
    // entry of its row's menu): the player's picture is a moving test pattern.
    QVERIFY(AppDriver::click(at + AppDriver::kDownloadedTab));
    QTest::qWait(800);
    QVERIFY(AppDriver::rowMenu(m_main, 0, 1));
    AppDriver::Window player;
    QVERIFY2(AppDriver::waitForDialog(&m_app, m_main.id, &player, 10000, QSize(600, 400)), "no player window");
    QTest::qWait(800);
    const QRect picture = kPlayerPicture.translated(player.geometry.topLeft());
    const QImage first = AppDriver::grab(picture);
    QTest::qWait(700);
    const QImage later = AppDriver::grab(picture);
    AppDriver::snapshot(QStringLiteral("library-player"));
    QVERIFY2(AppDriver::colourCount(first) > 20, "the player shows no picture");
    QVERIFY2(first != later, "the player's picture does not move");
    QVERIFY(AppDriver::click(player.geometry.topLeft() + kPlayerClose));
    QVERIFY(AppDriver::waitForWindowGone(&m_app, player.id, 10000));

    // Converted to MP3 and to MKV: both are listed, as what they should be.
    QVERIFY2(AppDriver::convertFirstRow(&m_app, m_main, QStringLiteral("MP3")), "the format chooser did not come or go");
    QTRY_COMPARE_WITH_TIMEOUT(converted().size(), 1, 60000);
    QVERIFY2(AppDriver::convertFirstRow(&m_app, m_main, QStringLiteral("MKV")), "the format chooser did not come or go");
    QTRY_COMPARE_WITH_TIMEOUT(converted().size(), 2, 60000);
    const QString mp3 = converted().at(0);
    const QString mkv = converted().at(1);
    QCOMPARE(QFileInfo(mp3).suffix(), QStringLiteral("mp3"));
    QCOMPARE(QFileInfo(mkv).suffix(), QStringLiteral("mkv"));
    QCOMPARE(MediaFixtures::probeStreams(mp3), QStringList{QStringLiteral("audio")});
    QVERIFY(MediaFixtures::probeStreams(mkv).contains(QStringLiteral("video")));
    for (const QString& file : {mp3, mkv}) {
        const double seconds = MediaFixtures::probeDuration(file);
        QVERIFY2(seconds > 2.5 && seconds < 3.6, qPrintable(QStringLiteral("%1: %2").arg(file).arg(seconds)));
    }

    // On the Converted page, the MP3 is renamed ("Rename", the second entry)...
    QVERIFY(AppDriver::click(at + AppDriver::kConvertedTab));
    QTest::qWait(800);
    QVERIFY(AppDriver::rowMenu(m_main, 0, 2));
    QTest::qWait(300);
    QVERIFY(AppDriver::keys({QStringLiteral("ctrl+a")}));
    QVERIFY(AppDriver::type(QStringLiteral("renamed")));
    QVERIFY(AppDriver::keys({QStringLiteral("Return")}));
    const QString renamed = QFileInfo(mp3).absolutePath() + QStringLiteral("/renamed.mp3");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(renamed), 10000);
    QVERIFY(!QFileInfo::exists(mp3));
    // The renamed file is listed; the old name's entry, whose file is gone,
    // may stay in the file until the next start drops it.
    QTRY_COMPARE_WITH_TIMEOUT(sorted(existing(converted())), sorted({renamed, mkv}), 5000);

    // ...and the MKV's row deleted ("Delete", the third), once asked.
    QVERIFY(AppDriver::rowMenu(m_main, 1, 3));
    AppDriver::Window question;
    QVERIFY2(AppDriver::waitForDialog(&m_app, m_main.id, &question, 10000, QSize(400, 150)), "nothing asked");
    QVERIFY(AppDriver::click(question.geometry.topLeft() + kDeleteOk));
    QTRY_COMPARE_WITH_TIMEOUT(existing(converted()), QStringList{renamed}, 10000);
    QVERIFY(!converted().contains(mkv));

    // After a restart the lists are as left.
    QVERIFY2(AppDriver::quitThroughMenu(&m_app, m_main), "the program did not end through its menu");
    QCOMPARE(m_app.exitCode(), 0);
    QCOMPARE(existing(converted()), QStringList{renamed});
    QVERIFY(m_driver.startAndWait(&m_app, &m_main));
    QCOMPARE(m_driver.listedFiles(kDownloadedList), QStringList{video});
    QCOMPARE(converted(), QStringList{renamed});
    QVERIFY2(AppDriver::quitThroughMenu(&m_app, m_main), "the program did not end through its menu");
    QCOMPARE(m_driver.listedFiles(kDownloadedList), QStringList{video});
    QCOMPARE(converted(), QStringList{renamed});
}

REELKIT_TEST_MAIN(JourneyLibraryTest)
#include "tst_x11_journey_library.moc"

// The program killed (SIGKILL) while ffmpeg converts for it, with the real
// program on an X display: the conversion dies with it, and the next start
// finds its lists as they were and runs no conversion of its own.
#include "testenv.h"

#include "appdriver.h"
#include "mediafixtures.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

class JourneyConversionKilledTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void killedDuringConversion();

private:
    QTemporaryDir m_dir;
    AppDriver m_driver;
    QProcess m_app;
    AppDriver::Window m_main;
    QString m_clip;
    QStringList m_downloaded;

    // Files under the home whose names match, at any depth.
    QStringList filesNamed(const QString& pattern) const
    {
        QStringList out;
        QDirIterator it(m_driver.home(), {pattern}, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }
    QStringList convertingFiles() const { return filesNamed(QStringLiteral(".reelkit-converting-*")); }
    QStringList finishedOutputs() const { return filesNamed(QStringLiteral("*_Lumenforge*")); }
};

void JourneyConversionKilledTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_driver.prepare(m_dir.path(), &error), qPrintable(error));

    // A clip long enough to take a while to convert, and a short one, both
    // listed on the Downloaded page as if downloaded earlier.
    QVERIFY(QDir().mkpath(m_driver.downloads()));
    m_clip = m_driver.downloads() + QStringLiteral("/long.mp4");
    QVERIFY(MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("testsrc2=size=640x480:rate=25:duration=60"),
                                   // MPEG-4 Part 2: MKV encodes it (H.264 it would only copy, in a moment).
                                   QStringLiteral("-c:v"), QStringLiteral("mpeg4"), m_clip}));
    const QString shortClip = m_driver.downloads() + QStringLiteral("/short.mp4");
    QVERIFY(MediaFixtures::makeVideo(shortClip, 1.0));
    m_downloaded = QStringList{m_clip, shortClip};
    QByteArray list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<List>\n";
    for (const QString& file : qAsConst(m_downloaded))
        list += "    <item filepath=\"" + file.toHtmlEscaped().toUtf8() + "\"/>\n";
    QVERIFY(TestEnv::writeAll(m_driver.dataFolder() + QStringLiteral("/downlaodedlist.xml"), list + "</List>\n"));
}

void JourneyConversionKilledTest::cleanup()
{
    AppDriver::stop(&m_app);
}

void JourneyConversionKilledTest::killedDuringConversion()
{
    const QString downloadedList = QStringLiteral("downlaodedlist.xml");
    const QString convertedList = QStringLiteral("convertedlist.xml");
    QVERIFY(m_driver.startAndWait(&m_app, &m_main));
    QVERIFY(AppDriver::click(m_main.geometry.topLeft() + AppDriver::kDownloadedTab));
    QTest::qWait(800);
    QVERIFY2(AppDriver::convertFirstRow(&m_app, m_main, QStringLiteral("MKV")), "the format chooser did not come or go");
    QTRY_VERIFY_WITH_TIMEOUT(!AppDriver::processesMentioning(m_clip).isEmpty(), 10000);
    // The conversion writes a temporary file, never one under the final name.
    QTRY_VERIFY_WITH_TIMEOUT(!convertingFiles().isEmpty(), 10000);

    QVERIFY(AppDriver::killHard(&m_app));
    QTRY_VERIFY_WITH_TIMEOUT(AppDriver::processesMentioning(m_clip).isEmpty(), 5000);
    QCOMPARE(m_driver.listedFiles(downloadedList), m_downloaded);
    QVERIFY(m_driver.listedFiles(convertedList).isEmpty());

    // The next start (the dead one's single-instance lock is no obstacle).
    QVERIFY(m_driver.startAndWait(&m_app, &m_main));
    QTest::qWait(1000);
    QVERIFY(AppDriver::processesMentioning(m_driver.home()).isEmpty());
    // What the killed run left half-written is gone, and nothing stands under a final name.
    QCOMPARE(convertingFiles(), QStringList());
    QCOMPARE(finishedOutputs(), QStringList());
    QCOMPARE(m_driver.listedFiles(downloadedList), m_downloaded);
    QVERIFY(m_driver.listedFiles(convertedList).isEmpty());
    QVERIFY2(AppDriver::quitThroughMenu(&m_app, m_main), "the program did not end through its menu");
    QCOMPARE(m_app.exitCode(), 0);
    QCOMPARE(m_driver.listedFiles(downloadedList), m_downloaded);
}

REELKIT_TEST_MAIN(JourneyConversionKilledTest)
#include "tst_x11_journey_conversion_killed.moc"

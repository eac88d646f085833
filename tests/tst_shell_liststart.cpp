// The real program started with something other than a regular file in place
// of its lists: it comes up, sets them aside, and answers a second start.
#include "testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

namespace {

QString appBinary()
{
    return QStringLiteral(REELKIT_BINARY_DIR) + QStringLiteral("/Reelkit.app/Contents/MacOS/Reelkit");
}

// Each base directory points below the given home, so the started program reads and writes there
// and not in the user's own folders. The rest is inherited from the system environment. The
// offscreen platform lets it run with no display.
QProcessEnvironment appEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace

class ShellListStartTest : public QObject
{
    Q_OBJECT
private slots:
    void fifosInPlaceOfTheLists();
};

void ShellListStartTest::fifosInPlaceOfTheLists()
{
    const QString home = TestEnv::home() + QStringLiteral("/fifo-home");
    const QString data = home + QStringLiteral("/.local/share/Lumenforge/Reelkit");
    QVERIFY(QDir().mkpath(data));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/runtime")));
    // XDG runtime directories are expected to be open to their owner alone, so the mode is
    // narrowed after mkpath has applied the umask.
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The lists the program reads as it starts.
    const QStringList lists{QStringLiteral("downloadTaskList.xml"), QStringLiteral("downlaodedlist.xml"),
                            QStringLiteral("convertedlist.xml"), QStringLiteral("bookmark.xml")};
    // Opening a FIFO for reading blocks until a writer turns up, and none does here. A program
    // that simply opened its lists would hang at start, and the wait below would run out.
    for (const QString& name : lists)
        QCOMPARE(::mkfifo(QFile::encodeName(data + QLatin1Char('/') + name).constData(), 0600), 0);

    QProcess app;
    app.setProcessEnvironment(appEnvironment(home));
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(appBinary(), QStringList());
    QVERIFY(app.waitForStarted(10000));
    const auto allSetAside = [&] {
        for (const QString& name : lists) {
            if (!QFileInfo::exists(data + QLatin1Char('/') + name + QStringLiteral(".bad")))
                return false;
        }
        return true;
    };
    // The result is kept rather than verified at once. On failure the program is killed and reaped
    // first, so that readAll in the message holds its output, errors included through the merged
    // channels.
    const bool setAside = QTest::qWaitFor(allSetAside, 20000);
    if (!setAside) {
        app.kill();
        app.waitForFinished(5000);
    }
    QVERIFY2(setAside, app.readAll().constData());
    QCOMPARE(app.state(), QProcess::Running);

    // It is up and listening: a second start is answered and ends at once.
    QProcess second;
    second.setProcessEnvironment(appEnvironment(home));
    second.start(appBinary(), QStringList());
    // The second process has to end by itself within 20 seconds, with code 0, while the first
    // keeps running.
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(app.state(), QProcess::Running);
    app.kill();
    app.waitForFinished(5000);
}

REELKIT_TEST_MAIN_CORE(ShellListStartTest)
#include "tst_shell_liststart.moc"

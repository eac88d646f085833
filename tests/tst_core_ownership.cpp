// A download touches only the files it made: whatever a user, a link or a
// second name of a file elsewhere puts at a task's names is never written,
// cut, moved onto or removed, at restore, on Delete or at completion, and the
// task still ends downloaded under a fresh name. Files take their final names
// by one move that never replaces anything.

#include "apppaths.h"
#include "appsettings.h"
#include "downloadinganalythread.h"
#include "downloadnaming.h"
#include "downloadtask.h"
#include "downloadtaskrecord.h"
#include "mediafixtures.h"
#include "nginxserver.h"
#include "ownedfile.h"
#include "paddedvideo.h"
#include "preferences.h"
#include "taskreaper.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <memory>

#include <unistd.h>

namespace {

using State = DownloadTask::State;

enum class Target { Piece, Output };
enum class Fault { Larger, Smaller, SameSize, HardLink, DanglingLink, UserFile };
enum class Moment { Restore, Resume, Delete, Completion };

const char* nameOf(Target t)
{
    return t == Target::Piece ? "piece" : "output";
}

const char* nameOf(Fault f)
{
    switch (f) {
    case Fault::Larger:
        return "user file larger";
    case Fault::Smaller:
        return "user file smaller";
    case Fault::SameSize:
        return "user file of the recorded size";
    case Fault::HardLink:
        return "hard link to a file outside";
    case Fault::DanglingLink:
        return "dangling link appearing at completion";
    case Fault::UserFile:
        return "user file appearing at completion";
    }
    return "";
}

const char* nameOf(Moment m)
{
    switch (m) {
    case Moment::Restore:
        return "restore";
    case Moment::Resume:
        return "resume";
    case Moment::Delete:
        return "Delete";
    case Moment::Completion:
        return "completion";
    }
    return "";
}

// What was put at a task's name, to be found exactly so afterwards.
struct Planted
{
    QString path;
    QByteArray bytes;      // what the name reads (a hard link reads the file outside)
    QString linkTarget;    // a symbolic link's target; empty for a file
};

} // namespace

Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Moment)

class OwnershipTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void storedStatesAtEachMoment_data();
    void storedStatesAtEachMoment();
    void olderListIsRewrittenAndSurvivesAKill();
    void moveNeverReplaces_data();
    void moveNeverReplaces();

private:
    Planted plant(Fault fault, const QString& at, qint64 recorded) const;
    void verifyUntouched(const Planted& planted) const;
    QString listPath() const { return AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList); }
    // The task list written and read back, as a restart does.
    tagDownloadTask throughTheList(const tagDownloadTask& task) const;

    NginxServer m_server;
    QByteArray m_clip;
    std::unique_ptr<QTemporaryDir> m_place;
    QString m_downloads;
    QString m_outside;        // a folder beside the download folder
    QString m_outsideFile;    // the user's file there
    QByteArray m_outsideBytes;
};

void OwnershipTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    m_clip = paddedVideo(300000, 11);
    QVERIFY(!m_clip.isEmpty());
    QVERIFY(m_server.writeFile(QStringLiteral("clip.mp4"), m_clip));
    m_outsideBytes = MediaFixtures::patternBytes(40000, 77);
    DownloadingAnalyThread::registerMetaTypes();
    qRegisterMetaType<DownloadTask::State>();
}

void OwnershipTest::init()
{
    TestEnv::freshResources();
    m_place.reset(new QTemporaryDir(TestEnv::home() + QStringLiteral("/place-XXXXXX")));
    QVERIFY(m_place->isValid());
    m_downloads = m_place->path() + QStringLiteral("/Downloads");
    m_outside = m_place->path() + QStringLiteral("/Outside");
    QVERIFY(QDir().mkpath(m_downloads) && QDir().mkpath(m_outside));
    m_outsideFile = m_outside + QStringLiteral("/outside.bin");
    QVERIFY(TestEnv::writeAll(m_outsideFile, m_outsideBytes));
    // Stored tasks resume only inside a download folder.
    Preferences::Instance()->SetUserPreferences(KEY_DOWNLOAD_PATH, m_downloads);
    AppSettings::setReachabilityTestPage(m_server.url(QStringLiteral("clip.mp4")));
}

void OwnershipTest::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(DownloadingAnalyThread::RunningJobs(), 0, 15000);
    QVERIFY(OutputPathReservations::all().isEmpty());
}

tagDownloadTask OwnershipTest::throughTheList(const tagDownloadTask& task) const
{
    {
        DownloadTaskRecord record(listPath());
        record.ReplaceAllTasks({task});
    }
    DownloadTaskRecord reread(listPath());
    return reread.GetDownloadTaskInfo(0);
}

Planted OwnershipTest::plant(Fault fault, const QString& at, qint64 recorded) const
{
    Planted p;
    p.path = at;
    const QByteArray name = QFile::encodeName(at);
    switch (fault) {
    case Fault::HardLink:
        ::unlink(name.constData());
        if (::link(QFile::encodeName(m_outsideFile).constData(), name.constData()) == 0)
            p.bytes = m_outsideBytes;
        break;
    case Fault::DanglingLink:
        ::unlink(name.constData());
        p.linkTarget = m_outside + QStringLiteral("/nowhere.bin");
        if (::symlink(QFile::encodeName(p.linkTarget).constData(), name.constData()) != 0)
            p.linkTarget.clear();
        break;
    default: {
        const qint64 size = fault == Fault::Larger     ? recorded + 5000
                            : fault == Fault::Smaller  ? recorded / 2
                            : fault == Fault::SameSize ? recorded
                                                       : 12345;
        // Saved by the user beside it and moved over the name, as an editor
        // saves: a file of its own, whatever stood there.
        const QString saved = m_downloads + QStringLiteral("/.user-saving");
        const QByteArray bytes = MediaFixtures::patternBytes(int(size), 5);
        if (TestEnv::writeAll(saved, bytes) && ::rename(QFile::encodeName(saved).constData(), name.constData()) == 0)
            p.bytes = bytes;
        break;
    }
    }
    return p;
}

void OwnershipTest::verifyUntouched(const Planted& p) const
{
    if (!p.linkTarget.isEmpty()) {
        const QFileInfo link(p.path);
        QVERIFY2(link.isSymLink(), qPrintable(p.path));
        QCOMPARE(link.symLinkTarget(), p.linkTarget);
        QVERIFY(!QFileInfo::exists(p.linkTarget));
    } else {
        QVERIFY2(!QFileInfo(p.path).isSymLink(), qPrintable(p.path));
        QVERIFY2(TestEnv::readAll(p.path) == p.bytes, qPrintable(p.path));
    }
    // Nothing outside the download folder changed (a hard link hides behind
    // a name inside it, so the file outside is compared by content).
    QCOMPARE(QDir(m_outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("outside.bin")});
    QVERIFY(TestEnv::readAll(m_outsideFile) == m_outsideBytes);
}

void OwnershipTest::storedStatesAtEachMoment_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<bool>("begun");   // the task has made its piece already

    // What stands at the name before a restore, or comes while the restored
    // task waits for its resume or its Delete, and what appears there as the
    // transfer completes.
    for (Target target : {Target::Piece, Target::Output}) {
        for (Fault fault : {Fault::Larger, Fault::Smaller, Fault::SameSize, Fault::HardLink}) {
            for (Moment moment : {Moment::Restore, Moment::Resume, Moment::Delete})
                QTest::addRow("%s, %s, %s", nameOf(target), nameOf(fault), nameOf(moment))
                    << target << fault << moment << true;
        }
        for (Fault fault : {Fault::DanglingLink, Fault::UserFile})
            QTest::addRow("%s, %s", nameOf(target), nameOf(fault)) << target << fault << Moment::Completion << true;
    }
    // A piece not begun yet: a file that appears at its name was never the task's.
    for (Moment moment : {Moment::Resume, Moment::Delete})
        QTest::addRow("piece not begun, user file appearing, %s", nameOf(moment))
            << Target::Piece << Fault::UserFile << moment << false;
}

// A stored task with a partial piece of its own, known by identity: something
// else stands at its piece or its output name at one moment of its life.
void OwnershipTest::storedStatesAtEachMoment()
{
    QFETCH(Target, target);
    QFETCH(Fault, fault);
    QFETCH(Moment, moment);
    QFETCH(bool, begun);

    const QString output = m_downloads + QStringLiteral("/clip.mp4");
    const QString piece = m_downloads + QStringLiteral("/clip_1.mp4");
    const QString at = target == Target::Piece ? piece : output;
    const qint64 recorded = begun ? m_clip.size() / 3 : 0;
    if (begun)
        QVERIFY(TestEnv::writeAll(piece, m_clip.left(int(recorded))));

    tagDownloadTask written;
    static int row = 0;
    written.url = m_server.url(QStringLiteral("clip.mp4?row=%1").arg(++row));
    written.local = output;
    written.state = QStringLiteral("Download");
    written.totalSize = m_clip.size();
    tagDownloadSubItem sub;
    sub.url = m_server.url(QStringLiteral("clip.mp4"));
    sub.local = piece;
    sub.ReciveSize = recorded;
    sub.identity = OwnedFile::identityAt(piece);
    written.subItems << sub;

    Planted planted;
    if (moment == Moment::Restore)
        planted = plant(fault, at, recorded);
    const tagDownloadTask stored = throughTheList(written);
    QCOMPARE(stored.subItems.size(), 1);
    QCOMPARE(stored.subItems.first().identity.inode, sub.identity.inode);
    QCOMPARE(stored.subItems.first().identity.known(), begun);

    DownloadTask task;
    QSignalSpy choices(&task, &DownloadTask::choiceWanted);
    const bool resumed = task.InitTaskStruct(stored);
    if (moment == Moment::Resume) {
        QVERIFY(resumed);
        planted = plant(fault, at, recorded);
    }

    // At completion: the moment the transfer reports its last byte, before
    // the task moves or joins anything.
    std::atomic<bool> plantedAtEnd{false};
    if (moment == Moment::Completion) {
        QVERIFY(resumed);
        connect(
            task.downloader(), &IDownload::DownloadFinish, this,
            [&](tagDownloadResult result) {
                if (result == DOWNLOAD_RESULT_OK && !plantedAtEnd.load()) {
                    planted = plant(fault, at, recorded);
                    plantedAtEnd.store(true);
                }
            },
            Qt::DirectConnection);
    }

    if (moment == Moment::Delete) {
        QVERIFY(resumed);
        planted = plant(fault, at, recorded);
        task.endTask();
        QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 15000);
        // The task's own piece went with it, when it still was the task's.
        if (target == Target::Output && begun)
            QVERIFY(!QFileInfo::exists(piece));
    } else {
        if (!resumed) {
            // Failed, saying why, and the reason is stored with the task;
            // refresh analyses it again and the user chooses the folder.
            QVERIFY(task.analysisFailed());
            QCOMPARE(task.failure().kind, DownloadFailure::NotOurs);
            QVERIFY(!task.failure().text().isEmpty());
            QCOMPARE(DownloadFailure::fromCode(throughTheList(task.GetTaskStruct()).failure).kind,
                     DownloadFailure::NotOurs);
            QVERIFY(task.refresh());
            QTRY_COMPARE_WITH_TIMEOUT(choices.size(), 1, 30000);
            QVERIFY(task.acceptChoice(m_downloads));
        } else {
            QVERIFY(task.resume());
        }
        QTRY_COMPARE_WITH_TIMEOUT(task.state(), State::Finished, 60000);
        // Downloaded under a fresh name, as a plain file of its own.
        QVERIFY2(task.outputPath() != at && task.outputPath() != output, qPrintable(task.outputPath()));
        QVERIFY(task.outputPath().startsWith(m_downloads + QLatin1Char('/')));
        QVERIFY(!QFileInfo(task.outputPath()).isSymLink());
        QVERIFY(TestEnv::readAll(task.outputPath()) == m_clip);
        if (moment == Moment::Completion)
            QVERIFY(plantedAtEnd.load());
    }
    QVERIFY(!planted.path.isEmpty() && (!planted.bytes.isEmpty() || !planted.linkTarget.isEmpty()));
    verifyUntouched(planted);
}

// A list of the older form (the piece is the output, no identity) is taken
// only by its exact size, and written back at once in the new form: a kill
// after more bytes came in is then judged by identity, and the partial file
// is resumed, not left behind for good.
void OwnershipTest::olderListIsRewrittenAndSurvivesAKill()
{
    const QString output = m_downloads + QStringLiteral("/clip.mp4");
    const qint64 recorded = m_clip.size() / 4;
    QVERIFY(TestEnv::writeAll(output, m_clip.left(int(recorded))));
    tagDownloadTask older;
    older.url = m_server.url(QStringLiteral("clip.mp4?older"));
    older.local = output;
    older.state = QStringLiteral("Download");
    older.totalSize = m_clip.size();
    tagDownloadSubItem sub;
    sub.url = m_server.url(QStringLiteral("clip.mp4"));
    sub.local = output;
    sub.ReciveSize = recorded;
    older.subItems << sub;

    tagDownloadTask rewritten;
    {
        DownloadTask first;
        QSignalSpy changes(&first, &DownloadTask::changed);
        QVERIFY(first.InitTaskStruct(throughTheList(older)));
        QVERIFY(!changes.isEmpty()); // stored again at once
        rewritten = throughTheList(first.GetTaskStruct());
        QVERIFY(rewritten.subItems.first().identity.known());
        // Killed while the transfer went on: more bytes than the list says.
        QFile grown(output);
        QVERIFY(grown.open(QIODevice::Append));
        QVERIFY(grown.write(m_clip.mid(int(recorded), 1000)) == 1000);
    }

    DownloadTask second;
    QVERIFY(second.InitTaskStruct(rewritten));
    QVERIFY(second.resume());
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), State::Finished, 60000);
    QCOMPARE(second.outputPath(), output);
    QVERIFY(TestEnv::readAll(output) == m_clip);
    QCOMPARE(QDir(m_downloads).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("clip.mp4")});
}

void OwnershipTest::moveNeverReplaces_data()
{
    QTest::addColumn<QString>("standing");      // what stands at the wanted name: "", "file", "dangling link"
    QTest::addColumn<bool>("acrossFileSystems");

    QTest::newRow("free name") << QString() << false;
    QTest::newRow("name taken by a file") << QStringLiteral("file") << false;
    QTest::newRow("dangling link at the name") << QStringLiteral("dangling link") << false;
    QTest::newRow("across file systems, free name") << QString() << true;
    QTest::newRow("across file systems, dangling link at the name") << QStringLiteral("dangling link") << true;
}

void OwnershipTest::moveNeverReplaces()
{
    QFETCH(QString, standing);
    QFETCH(bool, acrossFileSystems);

    std::unique_ptr<QTemporaryDir> elsewhere;
    QString from = m_downloads + QStringLiteral("/.partial");
    if (acrossFileSystems) {
        elsewhere.reset(new QTemporaryDir(QStringLiteral("/dev/shm/reelkit-move-XXXXXX")));
        if (!elsewhere->isValid() || OwnedFile::identityAt(elsewhere->path()).device
                                         == OwnedFile::identityAt(m_downloads).device)
            QSKIP("no second file system to move from");
        from = elsewhere->path() + QStringLiteral("/partial");
    }
    const QByteArray content = MediaFixtures::patternBytes(70000, 3);
    QVERIFY(TestEnv::writeAll(from, content));
    const QString wanted = m_downloads + QStringLiteral("/movie.mp4");
    Planted there;
    if (standing == QLatin1String("file"))
        there = plant(Fault::UserFile, wanted, 0);
    else if (!standing.isEmpty())
        there = plant(Fault::DanglingLink, wanted, 0);

    const QString taken = OwnedFile::moveToFreeName(from, wanted);
    QCOMPARE(taken, standing.isEmpty() ? wanted : m_downloads + QStringLiteral("/movie(1).mp4"));
    QVERIFY(!QFileInfo::exists(from));
    QVERIFY(!QFileInfo(taken).isSymLink());
    QVERIFY(TestEnv::readAll(taken) == content);
    if (!standing.isEmpty())
        verifyUntouched(there);
    // The exact move refuses a taken name and leaves both files as they are.
    QVERIFY(TestEnv::writeAll(from, content.left(10)));
    const bool moved = OwnedFile::moveNoReplace(from, taken);
    const int error = errno;
    QVERIFY(!moved);
    QCOMPARE(error, EEXIST);
    QVERIFY(TestEnv::readAll(taken) == content);
    QVERIFY(TestEnv::readAll(from) == content.left(10));
}

REELKIT_TEST_MAIN_CORE(OwnershipTest)
#include "tst_core_ownership.moc"

// The player window as the view of its PlaybackSession, against the real media
// engine playing short clips made by ffmpeg, sound going to the engine's null
// sink: what the window shows for open, play, pause, stop, seeks (the time
// label), completion, next and previous through its list, a file that does not
// open, a failed play, a sound-only file, mute then volume on the bar, the
// snapshot (silent when saved, a message when it fails), closing, and the usage event of a play.
// Playback behaviour itself is tested window-free in tst_core_playback.
#include "mediafixtures.h"
#include "recordinglog.h"
#include "testenv.h"

#include "MediaCore.h"
#include "csingleuserlog.h"
#include "playbtnwidget.h"
#include "playerrules.h"
#include "playerwidget.h"
#include "playlistwidget.h"
#include "preferences.h"
#include <QApplication>
#include "qmessagedlg.h"
#include "qimagebutton.h"
#include "qsliderctrl.h"
#include "ui_playbtnwidget.h"
#include "ui_playerwidget.h"
#include "videoimagewindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

class PlayerWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstVideoSizesTheWindowOnce();
    void playPauseStop();
    void seekingMovesTheLabel_data();
    void seekingMovesTheLabel();
    void completionStopsAtTheEnd();
    void nextAndPreviousWrap();
    void openFailureShowsStopped();
    void failedPlayNeverShowsPlaying();
    void soundOnlyFile();
    void muteThenVolume();
    void snapshotGoesToTheChosenFolder();
    void snapshotFailureIsShown();
    void closingStopsAndHides();
    void listCloseButtonOfAnotherItemKeepsPlaying();
    void escapeLeavesFullWindow();

private:
    PlayerWidget* player() const { return PlayerWidget::GetPlayer(); }
    Ui::PlayerWidget* ui() const { return player()->form(); }
    Ui::PlayBtnWidget* bar() const { return ui()->m_playBtnWidget->form(); }
    qint64 playTime() const { return player()->session()->position(); }
    // The file handed over is opened off the GUI thread: waits for its end.
    bool opened() const
    {
        return QTest::qWaitFor([this] { return !player()->session()->isOpening(); }, 10000);
    }
    // A click on the picture, as the user toggles play and pause.
    void clickPane() { QTest::mouseClick(ui()->m_videoWidget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }

    QTemporaryDir m_media;
    QString m_long;   // 4 s, 160 x 120, with sound
    QString m_short;  // 1 s, with sound
    QString m_other;  // 2 s, 320 x 180 video only
    QString m_sound;  // 2 s of sound only
    QString m_broken; // not media
};

void PlayerWindowTest::initTestCase()
{
    // Sound goes to the engine's null sink, device or not.
    qputenv("REELKIT_MEDIACORE_SINK", "null");
    CSingleUserLog::restartForTesting(&RecordingLog::create, &RecordingLog::destroy);
    QVERIFY(m_media.isValid());
    m_long = m_media.filePath(QStringLiteral("long.mp4"));
    m_short = m_media.filePath(QStringLiteral("short.mp4"));
    m_other = m_media.filePath(QStringLiteral("other.mkv"));
    m_sound = m_media.filePath(QStringLiteral("sound.m4a"));
    m_broken = m_media.filePath(QStringLiteral("broken.mp4"));
    QVERIFY(MediaFixtures::makeVideo(m_long, 4.0));
    QVERIFY(MediaFixtures::makeVideo(m_short, 1.0));
    QVERIFY(MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("testsrc=size=320x180:rate=25:duration=2"),
                                   QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), m_other}));
    QVERIFY(MediaFixtures::makeAudioOnly(m_sound, 2.0));
    QVERIFY(TestEnv::writeAll(m_broken, QByteArray("this is not a video file\n").repeated(100)));
}

void PlayerWindowTest::init()
{
    TestEnv::freshResources();
    QVERIFY(player()->playerHandle() != 0);
}

void PlayerWindowTest::cleanup()
{
    // Each case starts with a fresh window.
    delete PlayerWidget::GetPlayer();
}

void PlayerWindowTest::firstVideoSizesTheWindowOnce()
{
    // A sound file first: it does not use up the sizing.
    player()->StartPlayVideo(m_sound);
    QVERIFY(opened());
    QCOMPARE(player()->playState(), int(PlayerWidget::StatePlaying));
    const QRect before = player()->geometry();

    player()->StartPlayVideo(m_other);
    QVERIFY(opened());
    QCOMPARE(player()->playState(), int(PlayerWidget::StatePlaying));
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect want = PlayerRules::videoWindowGeometry(320, 180, ui()->m_playListWidget->width(),
                                                        screen->geometry().width(),
                                                        screen->availableGeometry().height());
    QVERIFY(player()->geometry() != before);
    QCOMPARE(player()->geometry().topLeft(), want.topLeft());
    const QRect sized = player()->geometry();

    // Later files keep the window as it is.
    player()->StartPlayVideo(m_long);
    QVERIFY(opened());
    QCOMPARE(player()->geometry(), sized);
    // Each hand-over counts one play.
    QTRY_COMPARE(RecordingLog::count(USER_LOG_PLAY), 3);
}

void PlayerWindowTest::playPauseStop()
{
    player()->StartPlayVideo(m_long);
    QVERIFY(opened());
    QVERIFY(player()->isHidden()); // handing a file over does not show the window
    QCOMPARE(player()->playState(), int(PlayerWidget::StatePlaying));
    QCOMPARE(player()->currentFile(), m_long);
    QCOMPARE(ui()->m_videoNameLab->text(), QStringLiteral("long.mp4"));
    QVERIFY(!ui()->m_videoWidget->isHidden());
    QVERIFY(bar()->m_btnFullScreen->isEnabled());
    QVERIFY(player()->progressTimer()->isActive());
    QCOMPARE(player()->progressTimer()->interval(), 500);
    QVERIFY(!player()->frameTimer()->isActive());
    QVERIFY(!bar()->m_btnPause->isHidden());
    QVERIFY(bar()->m_videoProSlider->isPullEnabled());
    QCOMPARE(MediaCoreTest_GetSinkKind(player()->playerHandle()), 2);

    // The clock runs and the bar follows it.
    QTRY_VERIFY_WITH_TIMEOUT(playTime() > 600000, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(bar()->m_videoProSlider->getValue() > 0.0f, 3000);
    QTRY_COMPARE(bar()->m_timeLabel->text().right(5), QStringLiteral("00:04"));

    // Pause from the bar: the clock freezes and nothing polls (the engine sends
    // a new picture itself).
    bar()->m_btnPause->click();
    QCOMPARE(player()->playState(), int(PlayerWidget::StatePaused));
    QVERIFY(!player()->frameTimer()->isActive());
    QVERIFY(!player()->progressTimer()->isActive());
    const qint64 frozen = playTime();
    QTest::qWait(300);
    QVERIFY(qAbs(playTime() - frozen) < 20000);

    // A click on the pane plays again.
    clickPane();
    QCOMPARE(player()->playState(), int(PlayerWidget::StatePlaying));
    QVERIFY(!bar()->m_btnPause->isHidden());
    QTRY_VERIFY(playTime() > frozen + 100000);

    // Stop: back to the idle window.
    bar()->m_btnStop->click();
    QCOMPARE(player()->playState(), int(PlayerWidget::StateStopped));
    QVERIFY(!player()->progressTimer()->isActive());
    QVERIFY(!player()->frameTimer()->isActive());
    QVERIFY(ui()->m_videoWidget->isHidden());
    QVERIFY(!bar()->m_btnFullScreen->isEnabled());
    QVERIFY(bar()->m_btnPause->isHidden());
    QVERIFY(!bar()->m_videoProSlider->isPullEnabled());
    QCOMPARE(double(bar()->m_videoProSlider->getValue()), 0.0);

    // The bar's play starts the stopped file again from the start.
    bar()->m_btnPlay->click();
    QCOMPARE(player()->playState(), int(PlayerWidget::StatePlaying));
    QVERIFY(!ui()->m_videoWidget->isHidden());
    QVERIFY(playTime() < 1000000);
}

void PlayerWindowTest::seekingMovesTheLabel_data()
{
    QTest::addColumn<bool>("paused");
    QTest::newRow("paused") << true;
    QTest::newRow("playing") << false;
}

// The slider, Back and Fast: the time label and the slider show the target at
// once, paused or playing.
void PlayerWindowTest::seekingMovesTheLabel()
{
    QFETCH(bool, paused);
    player()->StartPlayVideo(m_long);
    QVERIFY(opened());
    if (paused) {
        bar()->m_btnPause->click();
        QCOMPARE(player()->playState(), int(PlayerWidget::StatePaused));
    }
    emit ui()->m_playBtnWidget->sendProgressValue(0.5);
    QCOMPARE(bar()->m_timeLabel->text(), QStringLiteral("00:02 / 00:04"));
    QCOMPARE(double(bar()->m_videoProSlider->getValue()), 50.0);
    // Back from 2 s: the start.
    bar()->m_btnBack->click();
    QCOMPARE(bar()->m_timeLabel->text().left(5), QStringLiteral("00:00"));
    // Fast from the start of a 4 s file: one second before the end.
    bar()->m_btnFast->click();
    QCOMPARE(bar()->m_timeLabel->text(), QStringLiteral("00:03 / 00:04"));
    if (paused) {
        // Still there two seconds later.
        QTest::qWait(2000);
        QCOMPARE(bar()->m_timeLabel->text(), QStringLiteral("00:03 / 00:04"));
    }

    // Back and fast do nothing once stopped.
    bar()->m_btnStop->click();
    const QString label = bar()->m_timeLabel->text();
    bar()->m_btnFast->click();
    QCOMPARE(bar()->m_timeLabel->text(), label);
    QVERIFY(playTime() < 100000);
}

void PlayerWindowTest::completionStopsAtTheEnd()
{
    PlayListWidget* list = ui()->m_playListWidget;
    list->AddVideos({m_long}, false);
    QSignalSpy plays(list, &PlayListWidget::emitPlayVideo);
    player()->StartPlayVideo(m_short);
    QVERIFY(opened());
    QCOMPARE(plays.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(player()->playState(), int(PlayerWidget::StateFinished), 8000);
    QVERIFY(!player()->progressTimer()->isActive());
    QVERIFY(!player()->frameTimer()->isActive());
    QVERIFY(ui()->m_videoWidget->isHidden());
    QVERIFY(bar()->m_btnPause->isHidden());
    // Playback ends with this file: the list does not move on.
    QCOMPARE(plays.count(), 1);
    QCOMPARE(list->currentPath(), m_short);
    // Play again after the end starts from the beginning.
    bar()->m_btnPlay->click();
    QCOMPARE(player()->playState(), int(PlayerWidget::StatePlaying));
    QVERIFY(playTime() < 500000);
}

void PlayerWindowTest::nextAndPreviousWrap()
{
    ui()->m_playListWidget->AddVideos({m_long, m_other, m_short}, false);
    // Nothing current yet: next plays the first.
    bar()->m_btnNextVideo->click();
    QVERIFY(opened());
    QCOMPARE(player()->currentFile(), m_long);
    bar()->m_btnPreVideo->click();
    QVERIFY(opened());
    QCOMPARE(player()->currentFile(), m_short);
    QCOMPARE(player()->playState(), int(PlayerWidget::StatePlaying));
    bar()->m_btnNextVideo->click();
    QVERIFY(opened());
    QCOMPARE(player()->currentFile(), m_long);
    bar()->m_btnNextVideo->click();
    QVERIFY(opened());
    QCOMPARE(player()->currentFile(), m_other);
    // Playing a file while another is paused.
    bar()->m_btnPause->click();
    QVERIFY(!player()->progressTimer()->isActive());
    bar()->m_btnNextVideo->click();
    QVERIFY(opened());
    QCOMPARE(player()->currentFile(), m_short);
    QCOMPARE(player()->playState(), int(PlayerWidget::StatePlaying));
    QVERIFY(player()->progressTimer()->isActive());
}

void PlayerWindowTest::openFailureShowsStopped()
{
    player()->StartPlayVideo(m_long);
    QVERIFY(opened());
    QCOMPARE(player()->playState(), int(PlayerWidget::StatePlaying));
    player()->StartPlayVideo(m_broken);
    QVERIFY(opened());
    QCOMPARE(player()->playState(), int(PlayerWidget::StateStopped));
    QCOMPARE(player()->currentFile(), m_long); // the last file opened successfully
    QVERIFY(!player()->progressTimer()->isActive());
    QVERIFY(ui()->m_videoWidget->isHidden());
    QVERIFY(bar()->m_btnPause->isHidden());
    QVERIFY(!bar()->m_videoProSlider->isPullEnabled());
    // The list keeps its mark on the file.
    QCOMPARE(ui()->m_playListWidget->currentPath(), m_broken);
}

void PlayerWindowTest::failedPlayNeverShowsPlaying()
{
    player()->StartPlayVideo(m_long);
    QVERIFY(opened());
    // The list's delete closes the file in the engine.
    ui()->m_playListWidget->menu()->actions().at(1)->trigger(); // "Delete ALL"
    QCOMPARE(player()->playState(), int(PlayerWidget::StateStopped));
    QVERIFY(!player()->progressTimer()->isActive());

    // A click on the pane with nothing open: play fails and nothing looks playing.
    clickPane();
    QCOMPARE(player()->playState(), int(PlayerWidget::StatePlayFailed));
    QVERIFY(bar()->m_btnPause->isHidden());
    QVERIFY(!bar()->m_btnPlay->isHidden());
    QVERIFY(!player()->progressTimer()->isActive());

    // The bar's play button with nothing open flips back at once.
    bar()->m_btnPlay->click();
    QVERIFY(bar()->m_btnPause->isHidden());
    QVERIFY(!bar()->m_btnPlay->isHidden());
    QVERIFY(!player()->progressTimer()->isActive());
}

void PlayerWindowTest::soundOnlyFile()
{
    const QString folder = QDir(TestEnv::home()).filePath(QStringLiteral("shots-sound"));
    Preferences::Instance()->SetUserPreferences(KEY_SNAPSHOT_PATH, QVariant(folder));
    player()->StartPlayVideo(m_sound);
    QVERIFY(opened());
    QCOMPARE(player()->playState(), int(PlayerWidget::StatePlaying));
    QVERIFY(ui()->m_videoWidget->isHidden());
    QVERIFY(!bar()->m_btnFullScreen->isEnabled());
    // The time label and the slider still move.
    QTRY_VERIFY_WITH_TIMEOUT(!bar()->m_timeLabel->isHidden(), 3000);
    QTRY_COMPARE(bar()->m_timeLabel->text().right(5), QStringLiteral("00:02"));
    QVERIFY(bar()->m_videoProSlider->getValue() > 0.0f);
    // No picture: the full-window button and snapshots do nothing.
    bar()->m_btnFullScreen->click();
    QVERIFY(!player()->isFullWindow());
    QSignalSpy saved(player()->session(), &PlaybackSession::snapshotSaved);
    QSignalSpy failed(player()->session(), &PlaybackSession::snapshotFailed);
    bar()->m_btnSnapshoot->click();
    QTest::qWait(200);
    QCOMPARE(saved.count() + failed.count(), 0);
    QVERIFY(!QDir(folder).exists() || QDir(folder).isEmpty());
    QVERIFY(MediaCoreTest_GetSinkLevel(player()->playerHandle()) > 0);
}

void PlayerWindowTest::muteThenVolume()
{
    const int h = player()->playerHandle();
    player()->StartPlayVideo(m_long);
    QVERIFY(opened());
    QTRY_VERIFY_WITH_TIMEOUT(MediaCoreTest_GetSinkLevel(h) > 0, 3000);
    const int full = MediaCoreTest_GetSinkLevel(h);

    bar()->m_btnVolume->click(); // mute
    QVERIFY(player()->isMuted());
    QTRY_COMPARE_WITH_TIMEOUT(MediaCoreTest_GetSinkLevel(h), 0, 2000);
    QCOMPARE(double(bar()->m_volumeSlider->getValue()), 0.0);

    // Moving the volume while muted keeps the engine silent...
    emit ui()->m_playBtnWidget->sendVolumeValue(1.0);
    QCOMPARE(player()->volume(), 100);
    QTest::qWait(300);
    QCOMPARE(MediaCoreTest_GetSinkLevel(h), 0);

    // ...and unmuting applies the new volume, louder than the first 50.
    bar()->m_btnMute->click();
    QVERIFY(!player()->isMuted());
    QCOMPARE(double(bar()->m_volumeSlider->getValue()), 100.0);
    QTRY_VERIFY_WITH_TIMEOUT(MediaCoreTest_GetSinkLevel(h) > full, 2000);
}

void PlayerWindowTest::snapshotGoesToTheChosenFolder()
{
    const QString folder = QDir(TestEnv::home()).filePath(QStringLiteral("shots/new"));
    Preferences::Instance()->SetUserPreferences(KEY_SNAPSHOT_PATH, QVariant(folder));
    Preferences::Instance()->SetUserPreferences(KEY_IMAGE_FORMAT, QVariant(QStringLiteral("png")));
    player()->StartPlayVideo(m_other);
    QVERIFY(opened());
    QTRY_VERIFY_WITH_TIMEOUT(playTime() > 300000, 3000);
    bar()->m_btnPause->click();
    QSignalSpy saved(player()->session(), &PlaybackSession::snapshotSaved);
    bar()->m_btnSnapshoot->click();
    QVERIFY(saved.wait(5000));
    const QStringList shots = QDir(folder).entryList({QStringLiteral("Reelkit_*.png")}, QDir::Files);
    QCOMPARE(shots.size(), 1);
    // A saved snapshot shows nothing: no toast, no message, no other window.
    QTest::qWait(100);
    QVERIFY(!player()->snapshotMessage() || !player()->snapshotMessage()->isVisible());
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(w == player() || !w->isVisible(), qPrintable(w->metaObject()->className()));
    QVERIFY(QRegularExpression(QStringLiteral("^Reelkit_\\d\\d-\\d\\d-\\d{4} \\d\\d-\\d\\d-\\d\\d\\.\\d{3}\\.png$"))
                .match(shots.first()).hasMatch());
    const QImage shot(QDir(folder).filePath(shots.first()));
    QCOMPARE(shot.size(), QSize(320, 180));
}

void PlayerWindowTest::snapshotFailureIsShown()
{
    // The folder cannot be made: a file is in the way.
    const QString blocker = QDir(TestEnv::home()).filePath(QStringLiteral("blocker"));
    QVERIFY(TestEnv::writeAll(blocker, "x"));
    Preferences::Instance()->SetUserPreferences(KEY_SNAPSHOT_PATH, QVariant(blocker + QStringLiteral("/shots")));
    player()->StartPlayVideo(m_other);
    QVERIFY(opened());
    QTRY_VERIFY_WITH_TIMEOUT(playTime() > 300000, 3000);
    bar()->m_btnPause->click();
    QSignalSpy failed(player()->session(), &PlaybackSession::snapshotFailed);
    bar()->m_btnSnapshoot->click();
    QVERIFY(failed.wait(5000));
    QVERIFY(player()->snapshotMessage());
    QVERIFY(player()->snapshotMessage()->isVisible());
    QCOMPARE(player()->snapshotMessage()->message(), failed.first().first().toString());
}

void PlayerWindowTest::closingStopsAndHides()
{
    player()->show();
    player()->StartPlayVideo(m_long);
    QVERIFY(opened());
    QVERIFY(player()->isVisible());
    bar()->m_btnPause->click();
    ui()->m_btnClose->click();
    QVERIFY(player()->isHidden());
    QVERIFY(!player()->frameTimer()->isActive());
    QCOMPARE(Player_HasVideo(player()->playerHandle()), 0); // the file is closed
    // Handing the file over again reopens it through the list.
    player()->StartPlayVideo(m_long);
    QVERIFY(opened());
    QCOMPARE(player()->playState(), int(PlayerWidget::StatePlaying));
    QCOMPARE(Player_HasVideo(player()->playerHandle()), 1);
}

void PlayerWindowTest::listCloseButtonOfAnotherItemKeepsPlaying()
{
    PlayListWidget* list = ui()->m_playListWidget;
    list->AddVideos({m_short}, false);
    player()->StartPlayVideo(m_long);
    QVERIFY(opened());
    PlayerVideobar* other = list->items().first();
    QCOMPARE(other->getVideoName(), m_short);
    other->setWidgetState(1);
    emit other->emitDelete();
    QCOMPARE(player()->playState(), int(PlayerWidget::StatePlaying));
    QVERIFY(player()->progressTimer()->isActive());
    // The playing item's own close button stops it.
    emit list->items().first()->emitDelete();
    QCOMPARE(player()->playState(), int(PlayerWidget::StateStopped));
    QCOMPARE(Player_HasVideo(player()->playerHandle()), 0);
}

void PlayerWindowTest::escapeLeavesFullWindow()
{
    player()->show();
    player()->StartPlayVideo(m_long);
    QVERIFY(opened());
    const QRect normal = player()->geometry();
    bar()->m_btnFullScreen->click();
    QVERIFY(player()->isFullWindow());
    QVERIFY(!bar()->m_btnNormalScreen->isHidden());
    QTest::keyClick(ui()->m_btnMax, Qt::Key_Escape);
    QVERIFY(!player()->isFullWindow());
    QCOMPARE(player()->geometry(), normal);
    QVERIFY(!bar()->m_btnFullScreen->isHidden());

    // Entered by a double click on the picture: Escape leaves it as well.
    QTest::mouseDClick(ui()->m_videoWidget, Qt::LeftButton);
    QVERIFY(player()->isFullWindow());
    QVERIFY(ui()->m_videoWidget->isFullScreen());
    QTest::keyClick(player(), Qt::Key_Escape);
    QVERIFY(!player()->isFullWindow());
    QVERIFY(!ui()->m_videoWidget->isFullScreen());
    QCOMPARE(player()->geometry(), normal);

    // Escape on the picture leaves a full window entered from the bar.
    bar()->m_btnFullScreen->click();
    QVERIFY(player()->isFullWindow());
    QTest::keyClick(ui()->m_videoWidget, Qt::Key_Escape);
    QVERIFY(!player()->isFullWindow());

    // Space toggles play and pause.
    const int before = player()->playState();
    QTest::keyClick(ui()->m_btnMax, Qt::Key_Space);
    QVERIFY(player()->playState() != before);
}

REELKIT_TEST_MAIN(PlayerWindowTest)
#include "tst_player_window.moc"

// The player's control bar, snapshot settings dialog and play list, on the
// offscreen platform with the real engine probing real clips.
#include "mediafixtures.h"
#include "testenv.h"

#include "playbtnwidget.h"
#include "mediaprobe.h"
#include "playerrules.h"
#include "playlistmodel.h"
#include "playlistwidget.h"
#include "preferences.h"
#include "qimagebutton.h"
#include "retractlabel.h"
#include "sanpssetdialog.h"
#include "ui_playbtnwidget.h"
#include "ui_playervideobar.h"
#include "ui_sanpssetdialog.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

// Receives what the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Kept in arrival order, so the size tells how often something was opened and first() is the
    // earliest address.
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this by the name "open" at run time, so it has to stay a slot taking
    // a QUrl; renaming it compiles but the handler is no longer reached.
    void open(const QUrl& url) { urls.append(url); }
};

// Qt Test runs the private slots as cases and feeds X from the rows of X_data. The cases build
// their own bar, dialog or list on the stack; what they share is the clip folder and the
// Preferences and MediaProbe singletons.
class PlayerWidgetsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before every case and also before each data row, so a preference set by one row is
    // followed by a fresh setup for the next.
    void init();

    void barPlayPauseToggle();
    void barMuteToggle();
    void barFullWindowPair();
    void barProcessValue_data();
    void barProcessValue();
    void barOpenFolderCreatesAndOpens();
    void barSettingsKeepsOneDialog();

    void dialogShowsStoredFormat_data();
    void dialogShowsStoredFormat();
    void dialogOkStoresCancelRestores();

    void listOperations_data();
    void listOperations();
    void listItemProbesItsFile();
    void probeOfARemovedItemIsDropped();
    void listThumbnailFillsItsFrame_data();
    void listThumbnailFillsItsFrame();
    void listItemWithoutPicture();

private:
    // Builds a path without creating anything. The list steps rely on that: "a" becomes a.mp4 in
    // the clip folder, a file that does not exist.
    QString clip(const QString& name) const { return m_media.filePath(name); }
    // The folder is removed with the test object, so clips made in initTestCase stay available to
    // every case.
    QTemporaryDir m_media;
    QString m_video;
    QString m_audio;
};

void PlayerWidgetsTest::initTestCase()
{
    QVERIFY(m_media.isValid());
    m_video = clip(QStringLiteral("probe.mp4"));
    m_audio = clip(QStringLiteral("tone.m4a"));
    // The lengths are part of later expectations: 2.0 s here is the 2000000 µs and "00:02" of the
    // probe cases, and 1.0 s for the tone is the "00:01" of the item without a picture.
    QVERIFY(MediaFixtures::makeVideo(m_video, 2.0));
    QVERIFY(MediaFixtures::makeAudioOnly(m_audio, 1.0));
}

void PlayerWidgetsTest::init()
{
    TestEnv::freshResources();
}

// ------------------------------------------------------------------ control bar

void PlayerWidgetsTest::barPlayPauseToggle()
{
    PlayBtnWidget bar;
    QSignalSpy play(&bar, &PlayBtnWidget::emitBtnPlay);
    QSignalSpy pause(&bar, &PlayBtnWidget::emitBtnPause);
    // isHidden() is used instead of isVisible() because the bar itself is not shown: every child
    // of an unshown parent is invisible, while isHidden() still tells which button of the pair was
    // hidden explicitly.
    QVERIFY(!bar.form()->m_btnPlay->isHidden());
    QVERIFY(bar.form()->m_btnPause->isHidden());

    // The bar switches at once, whatever the engine then does.
    bar.form()->m_btnPlay->click();
    QCOMPARE(play.count(), 1);
    QVERIFY(!bar.form()->m_btnPause->isHidden());
    QVERIFY(bar.form()->m_btnPlay->isHidden());
    bar.form()->m_btnPause->click();
    QCOMPARE(pause.count(), 1);
    QVERIFY(bar.form()->m_btnPause->isHidden());

    bar.VideoBeginPlay(true);
    QVERIFY(!bar.form()->m_btnPause->isHidden());
    bar.VideoFinished();
    QVERIFY(bar.form()->m_btnPause->isHidden());
    QVERIFY(!bar.form()->m_btnPlay->isHidden());
    QCOMPARE(bar.form()->m_timeLabel->text(), QStringLiteral("00:00:00 / 00:00:00"));
}

void PlayerWidgetsTest::barMuteToggle()
{
    PlayBtnWidget bar;
    QSignalSpy spy(&bar, &PlayBtnWidget::emitBtnVolume);
    QVERIFY(!bar.IsMute());
    bar.form()->m_btnVolume->click();
    QVERIFY(bar.IsMute());
    bar.form()->m_btnMute->click();
    QVERIFY(!bar.IsMute());
    QCOMPARE(spy.count(), 2);
    // The signal carries the new mute state, so the click on the volume button sends true and the
    // click on the mute button sends false.
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
}

void PlayerWidgetsTest::barFullWindowPair()
{
    PlayBtnWidget bar;
    // While the screen buttons are disabled the full-screen handler leaves the pair as it was; the
    // same call after enabling swaps it. Both halves use one bar, so the refused call has to come
    // first.
    bar.setBtnScreenEnable(false);
    bar.OnBtnFullScreen();
    QVERIFY(!bar.form()->m_btnFullScreen->isHidden());
    QVERIFY(bar.form()->m_btnNormalScreen->isHidden());
    bar.setBtnScreenEnable(true);
    bar.OnBtnFullScreen();
    QVERIFY(bar.form()->m_btnFullScreen->isHidden());
    QVERIFY(!bar.form()->m_btnNormalScreen->isHidden());
    // Attached after the direct handler calls, so the single count belongs to the click on the
    // normal-screen button, which reports through the same signal as going full.
    QSignalSpy spy(&bar, &PlayBtnWidget::emitBtnFullScreen);
    bar.form()->m_btnNormalScreen->click();
    QCOMPARE(spy.count(), 1);
}

void PlayerWidgetsTest::barProcessValue_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("labelShown");
    QTest::newRow("zero") << 0.0 << false;
    // The limit is exclusive: 0.0001 still counts as the start, 0.00011 is the first row that
    // shows the label.
    QTest::newRow("at the threshold") << 0.0001 << false;
    QTest::newRow("just above") << 0.00011 << true;
    QTest::newRow("half") << 0.5 << true;
}

void PlayerWidgetsTest::barProcessValue()
{
    QFETCH(double, x);
    QFETCH(bool, labelShown);
    PlayBtnWidget bar;
    // The text is set before the position on purpose: at or below the threshold setProcessValue
    // replaces it with the zero text, above it the text survives.
    bar.setTimeLabel(QStringLiteral("01:00 / 02:00"));
    bar.setProcessValue(x);
    QCOMPARE(!bar.form()->m_timeLabel->isHidden(), labelShown);
    QCOMPARE(bar.form()->m_timeLabel->text(),
             labelShown ? QStringLiteral("01:00 / 02:00") : QStringLiteral("00:00:00 / 00:00:00"));
    // The position is a fraction and the slider runs on a 0 to 100 scale, so 0.5 becomes 50. The
    // expected value goes through float as well, because 0.011 is rounded there by more than
    // QCOMPARE tolerates between doubles.
    QCOMPARE(double(bar.form()->m_videoProSlider->getValue()), double(float(100.0 * x)));
}

void PlayerWidgetsTest::barOpenFolderCreatesAndOpens()
{
    // A folder name with characters that mean something in an address.
    const QString folder = QDir(TestEnv::home()).filePath(QStringLiteral("snaps #1 ?50%/inner"));
    // Without this the later check for the folder would also pass if the action created nothing.
    QVERIFY(!QDir(folder).exists());
    Preferences::Instance()->SetUserPreferences(KEY_SNAPSHOT_PATH, QVariant(folder));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    PlayBtnWidget bar;
    bar.openFolderAction()->trigger();
    // Unset before any check: a failing QVERIFY returns from the function, and the handler would
    // stay registered for a catcher that no longer exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(QDir(folder).exists());
    QCOMPARE(catcher.urls.size(), 1);
    QVERIFY(catcher.urls.first().isLocalFile());
    // Compares the round trip through the address. Had the path been parsed as address text, '#'
    // would start a fragment and cut it after "snaps ".
    QCOMPARE(catcher.urls.first().toLocalFile(), folder);
}

void PlayerWidgetsTest::barSettingsKeepsOneDialog()
{
    PlayBtnWidget bar;
    // The dialog is created by the first trigger of Settings, so the bar starts without one.
    QVERIFY(!bar.settingsDialog());
    QCOMPARE(bar.snapshotMenu()->actions().size(), 2);
    QCOMPARE(bar.snapshotMenu()->actions().at(0)->text(), QStringLiteral("Open Floder"));
    QCOMPARE(bar.snapshotMenu()->actions().at(1)->text(), QStringLiteral("Settings"));
    bar.settingsAction()->trigger();
    SanpSsetDialog* first = bar.settingsDialog();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    first->hide();
    bar.settingsAction()->trigger();
    // The pointer comparison shows that hiding does not discard the dialog: the second trigger
    // brings the same object back.
    QCOMPARE(bar.settingsDialog(), first);
    QVERIFY(first->isVisible());
}

// ------------------------------------------------------------------ snapshot settings

void PlayerWidgetsTest::dialogShowsStoredFormat_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::newRow("jpg") << "jpg" << 0;
    QTest::newRow("png") << "png" << 1;
    QTest::newRow("bmp") << "bmp" << 2;
    // The match is case-sensitive, so "PNG" is not taken for png and ends on the same entry as
    // bmp.
    QTest::newRow("upper case shows bmp") << "PNG" << 2;
}

void PlayerWidgetsTest::dialogShowsStoredFormat()
{
    QFETCH(QString, stored);
    QFETCH(int, index);
    // Stored before the dialog is built, since the dialog is not shown here and has to pick the
    // format up in its constructor.
    Preferences::Instance()->SetUserPreferences(KEY_IMAGE_FORMAT, QVariant(stored));
    SanpSsetDialog dialog;
    QCOMPARE(dialog.form()->m_comboBox->currentIndex(), index);
    QCOMPARE(dialog.size(), QSize(540, 214));
}

void PlayerWidgetsTest::dialogOkStoresCancelRestores()
{
    Preferences* prefs = Preferences::Instance();
    const QString stored = QDir(TestEnv::home()).filePath(QStringLiteral("stored"));
    prefs->SetUserPreferences(KEY_SNAPSHOT_PATH, QVariant(stored));
    prefs->SetUserPreferences(KEY_IMAGE_FORMAT, QVariant(QStringLiteral("jpg")));
    SanpSsetDialog dialog;
    Ui::SanpSsetDialog* ui = dialog.form();
    QVERIFY(ui->m_lineEdit->isReadOnly());
    QCOMPARE(ui->m_lineEdit->text(), stored);

    // Cancel drops the unsaved choices and shows the stored ones again.
    dialog.show();
    // Read-only blocks typing, not setText(), so this stands in for a folder picked by the user.
    // Both values differ from the stored ones, otherwise a Cancel that restores nothing would
    // pass.
    ui->m_lineEdit->setText(QStringLiteral("/elsewhere"));
    ui->m_comboBox->setCurrentIndex(1);
    ui->m_btnCancel->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(ui->m_lineEdit->text(), stored);
    QCOMPARE(ui->m_comboBox->currentIndex(), 0);
    QCOMPARE(prefs->GetUserPreferences(KEY_IMAGE_FORMAT).toString(), QStringLiteral("jpg"));

    // OK stores both.
    dialog.show();
    const QString chosen = QDir(TestEnv::home()).filePath(QStringLiteral("chosen"));
    ui->m_lineEdit->setText(chosen);
    ui->m_comboBox->setCurrentIndex(1);
    ui->m_btnOK->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(prefs->GetUserPreferences(KEY_SNAPSHOT_PATH).toString(), chosen);
    QCOMPARE(prefs->GetUserPreferences(KEY_IMAGE_FORMAT).toString(), QStringLiteral("png"));
}

// ------------------------------------------------------------------ play list

// Steps, separated by ';': one:a (AddOneVideo), many:a,b (AddVideos), next,
// prev, dbl:a (double click), menuPlay:a, menuDelete:a, deleteAll, close:a
// (the item's close button).
void PlayerWidgetsTest::listOperations_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("listed");   // names in list order
    QTest::addColumn<QString>("marked");   // the item in the playing state
    QTest::addColumn<QString>("emitted");  // play:x and delete, in order
    QTest::newRow("one, new") << "one:a" << "a" << "a" << "play:a";
    // A listed file is not added twice but is played again: two items, three plays.
    QTest::newRow("one, already listed") << "one:a;one:b;one:a" << "a,b" << "a" << "play:a,play:b,play:a";
    QTest::newRow("case differs: another file") << "one:a;one:A" << "a,A" << "A" << "play:a,play:A";
    // AddVideos appends just the unlisted b and c, and neither plays anything nor moves the mark
    // from a.
    QTest::newRow("many, some listed") << "one:a;many:b,a,c" << "a,b,c" << "a" << "play:a";
    QTest::newRow("many, none") << "many:" << "" << "" << "";
    // With nothing current, next starts at the first item, so four steps over three items play a,
    // b, c and then a again.
    QTest::newRow("next from nothing, then wraps") << "many:a,b,c;next;next;next;next" << "a,b,c" << "a"
                                                   << "play:a,play:b,play:c,play:a";
    // Previous with nothing current also starts at the first item; the second step wraps backwards
    // from a to c.
    QTest::newRow("previous from nothing, then wraps") << "many:a,b,c;prev;prev" << "a,b,c" << "c" << "play:a,play:c";
    QTest::newRow("single item replays") << "one:a;next;prev" << "a" << "a" << "play:a,play:a,play:a";
    QTest::newRow("empty list") << "next;prev" << "" << "" << "";
    QTest::newRow("double click") << "many:a,b;dbl:b" << "a,b" << "b" << "play:b";
    QTest::newRow("menu play") << "many:a,b;menuPlay:b" << "a,b" << "b" << "play:b";
    QTest::newRow("menu delete, current") << "one:a;one:b;menuDelete:b" << "a" << "" << "play:a,play:b,delete";
    // The delete signal is tied to the current item: removing another one emits nothing and keeps
    // the mark.
    QTest::newRow("menu delete, other") << "one:a;one:b;menuDelete:a" << "b" << "b" << "play:a,play:b";
    // Clearing two items emits one delete, not one per item, and next on the emptied list is
    // silent.
    QTest::newRow("delete all, then next") << "many:a,b;one:a;deleteAll;next" << "" << "" << "play:a,delete";
    QTest::newRow("close, current") << "one:a;one:b;close:b" << "a" << "" << "play:a,play:b,delete";
    // Closing another file leaves the playing one alone.
    QTest::newRow("close, other") << "one:a;one:b;close:a" << "b" << "b" << "play:a,play:b";
    // Closing the current item leaves nothing current, so next begins at the top of the list
    // again.
    QTest::newRow("next after the current was closed") << "many:a,b;one:b;close:b;next" << "a" << "a"
                                                       << "play:b,delete,play:a";
}

void PlayerWidgetsTest::listOperations()
{
    QFETCH(QString, steps);
    QFETCH(QString, listed);
    QFETCH(QString, marked);
    QFETCH(QString, emitted);

    PlayListWidget list;
    list.resize(230, 500);
    list.show();
    QStringList log;
    // Reduces the path to its base name, so .../a.mp4 is logged as play:a, the form used in the
    // rows.
    connect(&list, &PlayListWidget::emitPlayVideo, this,
            [&](const QString& p) { log << QStringLiteral("play:") + QFileInfo(p).completeBaseName(); });
    connect(&list, &PlayListWidget::emitDeleteVideo, this, [&] { log << QStringLiteral("delete"); });

    const auto path = [this](const QString& n) { return clip(n + QStringLiteral(".mp4")); };
    // Looks items up by full path, case included, and gives null for a file that is not listed.
    const auto item = [&](const QString& n) -> PlayerVideobar* {
        for (PlayerVideobar* bar : list.items())
            if (bar->getVideoName() == path(n))
                return bar;
        return nullptr;
    };
    for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString op = step.section(QLatin1Char(':'), 0, 0);
        // Takes everything after the first colon: "many:b,a,c" gives "b,a,c". A step without a
        // colon gives an empty text.
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (op == QLatin1String("one")) {
            list.AddOneVideo(path(arg));
        } else if (op == QLatin1String("many")) {
            QStringList files;
            for (const QString& n : arg.split(QLatin1Char(','), Qt::SkipEmptyParts))
                files << path(n);
            list.AddVideos(files, false);
        } else if (op == QLatin1String("next")) {
            list.NextVideoPlay();
        } else if (op == QLatin1String("prev")) {
            list.PreVideoPlay();
        } else if (op == QLatin1String("dbl")) {
            QTest::mouseDClick(item(arg), Qt::LeftButton);
        } else if (op == QLatin1String("menuPlay") || op == QLatin1String("menuDelete")) {
            list.setMenuItem(item(arg));
            // Menu entries are addressed by position: 0 deletes the chosen item, 1 deletes all, 2
            // plays. Reordering the menu means changing these numbers.
            const int index = op == QLatin1String("menuPlay") ? 2 : 0;
            list.menu()->actions().at(index)->trigger();
        } else if (op == QLatin1String("deleteAll")) {
            list.menu()->actions().at(1)->trigger();
        } else if (op == QLatin1String("close")) {
            PlayerVideobar* bar = item(arg);
            QVERIFY(bar);
            if (bar->widgetState() == 0)
                bar->setWidgetState(1); // the pointer over the item shows its close button
            QTest::mouseClick(bar->form()->m_btnClose, Qt::LeftButton);
        } else {
            // A mistyped step fails its row instead of being skipped unnoticed.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
    // Removed items are destroyed through deferred deletion, and no event loop runs here to carry
    // it out. Without this flush the findChildren() count at the end would still include them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QStringList names, playing;
    for (PlayerVideobar* bar : list.items()) {
        names << QFileInfo(bar->getVideoName()).completeBaseName();
        if (bar->getVideoPalying())
            playing << names.last();
    }
    QCOMPARE(names.join(QLatin1Char(',')), listed);
    QCOMPARE(playing.join(QLatin1Char(',')), marked);
    QCOMPARE(log.join(QLatin1Char(',')), emitted);
    QVERIFY(playing.size() <= 1);
    // Only the current item shows the play mark.
    for (PlayerVideobar* bar : list.items())
        QCOMPARE(!bar->form()->m_playWidget->isHidden(), bar->getVideoPalying());
    // Items that left the list are gone.
    QCOMPARE(list.findChildren<PlayerVideobar*>().size(), list.items().size());
}

// The item is listed at once with its name; the probe runs off the GUI thread
// and its duration and picture reach the model, then the item.
void PlayerWidgetsTest::listItemProbesItsFile()
{
    PlayListWidget list;
    list.AddVideos({m_video}, false);
    QCOMPARE(list.items().size(), 1);
    PlayerVideobar* bar = list.items().first();
    QCOMPARE(bar->getVideoName(), m_video);
    QCOMPARE(bar->form()->m_labName->getName(), QStringLiteral("probe.mp4"));
    // Nothing was read on this thread: the probe's result comes later.
    const PlayListModel* model = list.model();
    QVERIFY(!model->at(0).probed);
    QCOMPARE(bar->form()->m_labTime->text(), QString());
    QVERIFY(bar->thumbnail().isNull());

    // The wait also covers delivery of the result: the model and the item are read straight
    // afterwards, with no further event processing.
    QVERIFY(MediaProbe::instance()->waitForIdle());
    const PlayListModel::Item& item = model->at(0);
    QVERIFY(item.probed);
    QCOMPARE(item.name, QStringLiteral("probe.mp4"));
    QCOMPARE(item.path, m_video);
    // Allows 0.2 s either way, since an encoded clip need not last exactly the requested time.
    QVERIFY(qAbs(item.durationUs - 2000000) < 200000);
    QCOMPARE(QSize(item.width, item.height), QSize(160, 120));
    QCOMPARE(bar->form()->m_labTime->text(), QStringLiteral("00:02"));
    // A small copy of the frame, enough for the 58 x 43 rectangle it is drawn in.
    QCOMPARE(bar->thumbnail(), item.picture);
    QVERIFY(!item.picture.isNull());
    QVERIFY(item.picture.width() <= 160 && item.picture.width() >= 58);
    // The test pattern is not one flat colour.
    const QImage t = item.picture;
    // Samples a little inside the edges. For a 114 x 86 picture that is (2, 2) against (111, 83)
    // and against (57, 2); one differing pair is enough, as a pattern may repeat a colour.
    QVERIFY(t.pixel(2, 2) != t.pixel(t.width() - 3, t.height() - 3) || t.pixel(2, 2) != t.pixel(t.width() / 2, 2));
}

// An item closed before its probe came back: the probe is dropped, and the
// item after it (now one row up) still gets its own.
void PlayerWidgetsTest::probeOfARemovedItemIsDropped()
{
    PlayListWidget list;
    list.resize(230, 300);
    list.show();
    // The sound file comes first so that closing it moves the video from row 1 to row 0. A result
    // applied by its old row would miss the video or give it the sound's data.
    list.AddVideos({m_audio, m_video}, false);
    PlayerVideobar* first = list.items().at(0);
    first->setWidgetState(1);
    // Closed before waitForIdle(), so the list changes before the results are waited for.
    QTest::mouseClick(first->form()->m_btnClose, Qt::LeftButton);
    QCOMPARE(list.model()->count(), 1);
    QVERIFY(MediaProbe::instance()->waitForIdle());
    QCOMPARE(list.items().size(), 1);
    QCOMPARE(list.model()->at(0).path, m_video);
    QCOMPARE(QSize(list.model()->at(0).width, list.model()->at(0).height), QSize(160, 120));
    QCOMPARE(list.items().at(0)->form()->m_labTime->text(), QStringLiteral("00:02"));
}

// The picture keeps the video's aspect in the model and is drawn stretched
// over the whole 58 x 43 frame of the item: no bars, whatever the shape.
void PlayerWidgetsTest::listThumbnailFillsItsFrame_data()
{
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QSize>("picture");
    // The pictures fit a box of 116 x 86, twice the frame, with fractions cut off. 320 x 180 is
    // bound by width: 180 * 116 / 320 = 65.25, so 65. 90 x 160 is bound by height: 90 * 86 / 160 =
    // 48.4, so 48. 4:3 would need a height of 87 at full width, so height binds and the width is
    // 114.
    QTest::newRow("16:9") << QSize(320, 180) << QSize(116, 65);
    QTest::newRow("9:16") << QSize(90, 160) << QSize(48, 86);
    QTest::newRow("4:3") << QSize(160, 120) << QSize(114, 86);
}

void PlayerWidgetsTest::listThumbnailFillsItsFrame()
{
    QFETCH(QSize, video);
    QFETCH(QSize, picture);
    // The size is part of the name, so each row writes its own clip into the shared folder.
    const QString path = clip(QStringLiteral("aspect-%1x%2.mp4").arg(video.width()).arg(video.height()));
    QVERIFY(MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("color=c=0xff0000:s=%1x%2:d=1").arg(video.width()).arg(video.height()),
                                   QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path}));
    PlayListWidget list;
    list.resize(230, 300);
    list.AddVideos({path}, false);
    QVERIFY(MediaProbe::instance()->waitForIdle());
    QCOMPARE(list.model()->at(0).picture.size(), picture);
    PlayerVideobar* bar = list.items().first();
    // A fixed size keeps the layout predictable for the frame rectangle below; grab() then paints
    // the item without it being shown.
    bar->resize(230, 60);
    const QImage drawn = bar->grab().toImage();
    // Red to the frame's edges, one pixel in (the edges are blended).
    const QRect frame(9, 8, 58, 43);
    // QRect's right and bottom are inclusive: 9 + 58 - 1 = 66 and 8 + 43 - 1 = 50, so the points
    // run from (10, 9) to (65, 49). Drawn with its aspect kept, the 9:16 picture would cover about
    // 24 of the 58 columns and miss the corners.
    for (const QPoint& p : {frame.topLeft() + QPoint(1, 1), frame.topRight() + QPoint(-1, 1),
                            frame.bottomLeft() + QPoint(1, -1), frame.bottomRight() + QPoint(-1, -1), frame.center()}) {
        const QRgb c = drawn.pixel(p);
        // Uses limits instead of pure red, because the colour passes through yuv420p encoding and
        // scaling.
        QVERIFY2(qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60,
                 qPrintable(QStringLiteral("(%1, %2) is %3").arg(p.x()).arg(p.y()).arg(c, 8, 16)));
    }
}

void PlayerWidgetsTest::listItemWithoutPicture()
{
    PlayListWidget list;
    const QString missing = clip(QStringLiteral("missing.mp4"));
    list.AddVideos({m_audio, missing}, false);
    QCOMPARE(list.items().size(), 2);
    QVERIFY(MediaProbe::instance()->waitForIdle());
    // A sound file and a missing file: no thumbnail (the placeholder is drawn).
    for (PlayerVideobar* bar : list.items())
        QVERIFY(bar->thumbnail().isNull());
    QCOMPARE(list.items().at(0)->form()->m_labTime->text(), QStringLiteral("00:01"));
    // An item has an empty time text until its probe returns, so "00:00" shows that the missing
    // file was probed and reported without a length.
    QCOMPARE(list.items().at(1)->form()->m_labTime->text(), QStringLiteral("00:00"));
    // Painting an item without a thumbnail works from the preloaded placeholder.
    list.resize(230, 300);
    // grab() runs the paint code even though the list is not shown.
    QVERIFY(!list.items().at(0)->grab().isNull());
}

REELKIT_TEST_MAIN(PlayerWidgetsTest)
#include "tst_player_widgets.moc"

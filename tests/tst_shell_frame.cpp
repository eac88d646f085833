// The frame of the download area (tab bar, placeholder, centre), the splash and
// the about and supported-sites dialogs.
#include "recordinglog.h"
#include "testenv.h"
#include "apppaths.h"

#include "SoftwareLogLib.h"
#include "aboutdialog.h"
#include "appsettings.h"
#include "bootwidget.h"
#include "csingleuserlog.h"
#include "downcentrewidget.h"
#include "downloadheadwidget.h"
#include "pasteurlwidget.h"
#include "qimagebutton.h"
#include "qmessagedlg.h"
#include "qovanutil.h"
#include "videositesdialog.h"

#include <QAction>
#include <QApplication>
#include <QMovie>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMutex>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>

namespace {


// Answers the message boxes that come up while a test runs and keeps what
// they said.
class BoxAnswerer : public QObject
{
public:
    // Starts polling as soon as it is built, so create it before the action that may raise a box.
    // A modal box spins its own event loop, and that loop is what lets the timer fire while the
    // test itself is blocked inside the call.
    explicit BoxAnswerer(bool ok = true)
        : m_ok(ok)
    {
        // Every 20 ms the active modal widget is looked up. With none open, or one that is not a
        // QMessageDlg, the tick does nothing, so other modal dialogs are left alone.
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            auto* box = qobject_cast<QMessageDlg*>(QApplication::activeModalWidget());
            if (!box)
                return;
            messages << box->message();
            titles << box->title();
            styles << box->messageStyle();
            // Invoked by name and queued, so the box closes from its own event loop after this
            // slot has returned. The texts above are copied first, while the box is certainly
            // still there.
            QMetaObject::invokeMethod(box, m_ok ? "OnBtnOk" : "OnBtnCancel", Qt::QueuedConnection);
        });
        m_timer.start(20);
    }
    QStringList messages;
    QStringList titles;
    QList<unsigned int> styles;

private:
    // True presses OK on each box, false presses Cancel.
    bool m_ok;
    QTimer m_timer;
};

// Records what is handed to the desktop service for web addresses.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // URL handlers are registered for the whole process and called by slot name, which is why this
    // class needs Q_OBJECT and a slot spelled exactly "open". While a recorder lives, http and
    // https links land in its list instead of starting a browser.
    UrlRecorder()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    // The registration points at this object, so it has to go before the object does; a link
    // opened later would otherwise be sent to a dead receiver.
    ~UrlRecorder() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Upper-cases every text of the given contexts.
class ShoutingTranslator : public QTranslator
{
public:
    explicit ShoutingTranslator(QStringList contexts)
        : m_contexts(std::move(contexts))
    {
    }
    // A QTranslator with no loaded file counts as empty, and installing an empty one sends no
    // LanguageChange event. Answering false makes the widgets under test retranslate themselves.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // A null string means "no translation here", so Qt falls back to other translators or the
        // source text. Texts outside the listed contexts thus stay as they were.
        if (!m_contexts.contains(QLatin1String(context)))
            return QString();
        return QString::fromUtf8(source).toUpper();
    }

private:
    QStringList m_contexts;
};

// Clicks a rich-text link of a label: press and release over its text, which
// starts after the given plain text.
void clickLink(QLabel* label, const QString& before = QString())
{
    // The point lies 6 pixels into the text that follows the prefix, at half the label's height.
    // This holds for text that starts at the label's left edge with the link on its middle line; a
    // wrong prefix makes the click miss the link.
    const QPoint at(QFontMetrics(label->font()).horizontalAdvance(before) + 6, label->height() / 2);
    QTest::mousePress(label, Qt::LeftButton, {}, at);
    QTest::mouseRelease(label, Qt::LeftButton, {}, at);
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test: it fills the table for the slot of the same name, which then runs once per row.
class ShellFrameTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void tabBarStartsOnDownloading();
    void tabBarActions_data();
    void tabBarActions();
    void tabBarCounts();
    void tabBarLanguageChange();
    void tabBarWithoutBackgroundKeepsItsButtons();

    void placeholderBackgroundByKey_data();
    void placeholderBackgroundByKey();
    void placeholderScalesItsLabels();
    void placeholderMenuOffersOnlyImport();
    void placeholderImport();

    void centreTakesOnlyLocalFiles();

    void splashLog_data();
    void splashLog();
    void splashTellsItIsOnScreen();

    void aboutDialog();
    void aboutLinkOpensThroughDesktopService();
    void supportedSitesDialog();
};

// Runs once, before the first test. From here on the user log is backed by RecordingLog, which
// lets tests count the events that widgets report.
void ShellFrameTest::initTestCase()
{
    CSingleUserLog::restartForTesting(&RecordingLog::create, &RecordingLog::destroy);
}

// Runs before each test and before each data row, so a count such as the one in tabBarActions
// starts from zero. The event list is static and shared, hence the lock while it is cleared.
void ShellFrameTest::init()
{
    TestEnv::freshResources();
    QMutexLocker lock(&RecordingLog::s_lock);
    RecordingLog::s_events.clear();
}

// The active tab is the disabled one: it cannot be pressed again, and getNotEnableBtnName()
// returns its key. A new bar must have Downloading in that state and zero files on each tab.
void ShellFrameTest::tabBarStartsOnDownloading()
{
    DownloadHeadWidget bar;
    QCOMPARE(bar.getNotEnableBtnName(), QStringLiteral("Downloading"));
    QVERIFY(!bar.tabButton(QStringLiteral("Downloading"))->isEnabled());
    for (const char* key : {"Downloading", "Downloaded", "Converted"}) {
        QTextImageButton* tab = bar.tabButton(QLatin1String(key));
        QVERIFY2(tab, key);
        QCOMPARE(tab->countText(), QStringLiteral("0"));
        QCOMPARE(bar.getFileCount(QLatin1String(key)), 0);
    }
    // The bar is as high as its background picture.
    QCOMPARE(bar.height(), QImage(QOvanUtil::getResourcePath() + "/image/btn_bg.png").height());
}

// One row is one user story: press a start tab, then perhaps paste. The expected values describe
// the state after the last step, and showWindow leaves out the signal that the start tab itself
// causes.
void ShellFrameTest::tabBarActions_data()
{
    QTest::addColumn<QString>("startTab");     // tab pressed first ("" = none)
    QTest::addColumn<bool>("paste");           // then "Paste URL" ...
    QTest::addColumn<QString>("clipboard");    // ... with this clipboard text
    QTest::addColumn<QString>("activeTab");
    QTest::addColumn<QString>("sentAddress");  // empty: nothing sent
    QTest::addColumn<int>("showWindow");       // emitShowWindow after the start tab
    QTest::addColumn<bool>("warned");

    // Without a paste nothing is sent, and showWindow is 0 because the spy is cleared after the
    // tab press.
    QTest::newRow("press Downloaded") << "Downloaded" << false << "" << "Downloaded" << "" << 0 << false;
    QTest::newRow("press Converted") << "Converted" << false << "" << "Converted" << "" << 0 << false;
    QTest::newRow("paste on Converted") << "Converted" << true << "http://example.invalid/watch?v=1" << "Downloading"
                                        << "http://example.invalid/watch?v=1" << 1 << false;
    QTest::newRow("paste is trimmed") << "Downloaded" << true << "  https://example.invalid/a \n" << "Downloading"
                                      << "https://example.invalid/a" << 1 << false;
    // With nothing to paste the user is warned and stays on the tab where they were; no page is
    // asked for.
    QTest::newRow("empty clipboard") << "Converted" << true << "" << "Converted" << "" << 0 << true;
    QTest::newRow("blanks only") << "Converted" << true << " \n " << "Converted" << "" << 0 << true;
    // Any other text goes to the Downloading page, trimmed; the page decides
    // page: it takes web pages and RTMP streams and refuses the rest.
    QTest::newRow("stream") << "Downloaded" << true << " rtmp://127.0.0.1:1935/vod/clip.flv\n" << "Downloading"
                            << "rtmp://127.0.0.1:1935/vod/clip.flv" << 1 << false;
    QTest::newRow("not an address") << "Downloaded" << true << "abc" << "Downloading" << "abc" << 1 << false;
    QTest::newRow("local file") << "Downloaded" << true << "file:///etc/passwd" << "Downloading"
                                << "file:///etc/passwd" << 1 << false;
    // Trimming touches only the ends. The line break between the two addresses survives, and the
    // whole text goes out in one signal, not in two.
    QTest::newRow("two lines") << "Downloaded" << true << "http://a.invalid/1\nhttp://b.invalid/2" << "Downloading"
                               << "http://a.invalid/1\nhttp://b.invalid/2" << 1 << false;
}

// Presses the start tab, optionally pastes, then compares the active tab, the signals sent and
// their order with the row.
void ShellFrameTest::tabBarActions()
{
    QFETCH(QString, startTab);
    QFETCH(bool, paste);
    QFETCH(QString, clipboard);
    QFETCH(QString, activeTab);
    QFETCH(QString, sentAddress);
    QFETCH(int, showWindow);
    QFETCH(bool, warned);

    DownloadHeadWidget bar;
    QSignalSpy shown(&bar, &DownloadHeadWidget::emitShowWindow);
    QSignalSpy added(&bar, &DownloadHeadWidget::emitAddDowningBar);
    // The order of the two signals of a paste.
    QStringList order;
    // The connection is direct, so the lambda reads the active tab at the moment of the signal.
    // For "paste on Converted" it notes "add:Converted", which proves that the switch to
    // Downloading had not happened yet.
    connect(&bar, &DownloadHeadWidget::emitAddDowningBar, this, [&](QString) {
        order << QStringLiteral("add:") + bar.getNotEnableBtnName();
    });
    connect(&bar, &DownloadHeadWidget::emitShowWindow, this, [&]() { order << QStringLiteral("show"); });

    // Pressing a tab asks for its page exactly once. The spy and the order list are then cleared,
    // so what they hold later comes from the paste alone.
    QTest::mouseClick(bar.tabButton(startTab), Qt::LeftButton);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(bar.getNotEnableBtnName(), startTab);
    shown.clear();
    order.clear();

    if (paste) {
        QApplication::clipboard()->setText(clipboard);
        // Has to exist before the click: a warning box keeps mouseClick() from returning until
        // something answers it. That is also why the messages can be counted right after the click
        // without waiting.
        BoxAnswerer answerer;
        QTest::mouseClick(bar.pasteButton(), Qt::LeftButton);
        QCOMPARE(answerer.messages.size(), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(answerer.titles.first(), QStringLiteral("No links found in the clipboard"));
            QCOMPARE(answerer.styles.first(), 0x12u);
        }
        // Every press counts, whatever the clipboard held.
        QTRY_COMPARE(RecordingLog::count(14001), 1);
    }

    QCOMPARE(bar.getNotEnableBtnName(), activeTab);
    QCOMPARE(shown.count(), showWindow);
    if (sentAddress.isEmpty()) {
        QCOMPARE(added.count(), 0);
    } else {
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.first().first().toString(), sentAddress);
        // The task is added before the tab switch, then the page is shown.
        QCOMPARE(order, QStringList({QStringLiteral("add:") + startTab, QStringLiteral("show")}));
    }
    // Exactly one tab is the active one.
    int disabled = 0;
    // getNotEnableBtnName() gives a single name and would not reveal a second disabled tab, so the
    // disabled ones are counted here.
    for (const char* key : {"Downloading", "Downloaded", "Converted"})
        disabled += bar.tabButton(QLatin1String(key))->isEnabled() ? 0 : 1;
    QCOMPARE(disabled, 1);
}

// Counts are shown and returned as they were set, and setting them has no effect on which tab is
// active.
void ShellFrameTest::tabBarCounts()
{
    DownloadHeadWidget bar;
    QSignalSpy shown(&bar, &DownloadHeadWidget::emitShowWindow);
    bar.setDowningCount(12);
    // A negative count is not clamped: the tab shows "-1" and getFileCount() returns it.
    bar.setDownedCount(-1);
    bar.setConvertCount(3);
    QCOMPARE(bar.tabButton(QStringLiteral("Downloading"))->countText(), QStringLiteral("12"));
    QCOMPARE(bar.tabButton(QStringLiteral("Downloaded"))->countText(), QStringLiteral("-1"));
    QCOMPARE(bar.getFileCount(QStringLiteral("Downloading")), 12);
    QCOMPARE(bar.getFileCount(QStringLiteral("Downloaded")), -1);
    QCOMPARE(bar.getFileCount(QStringLiteral("Converted")), 3);
    // For a key it does not know, getFileCount() also answers -1. Keys are case-sensitive, so
    // "downloaded" is unknown; the -1 for "Downloaded" above is the stored count instead. Callers
    // cannot tell the two apart by value.
    QCOMPARE(bar.getFileCount(QStringLiteral("downloaded")), -1);
    QCOMPARE(bar.getFileCount(QString()), -1);
    // Counts never switch the tab nor ask for a page.
    QCOMPARE(bar.getNotEnableBtnName(), QStringLiteral("Downloading"));
    // Switching the active tab from code moves the disabled state to Downloaded but sends no
    // emitShowWindow, unlike a click.
    bar.setDownloadBtnEnable(false);
    QCOMPARE(bar.getNotEnableBtnName(), QStringLiteral("Downloaded"));
    QCOMPARE(shown.count(), 0);
    // A disabled ancestor does not make every tab look active.
    QWidget parent;
    DownloadHeadWidget child(&parent);
    // QWidget::isEnabled() is false for each child of a disabled parent. Finding the active tab
    // through it would make all three tabs match here, so the bar has to look at the tab's own
    // state.
    parent.setEnabled(false);
    QCOMPARE(child.getNotEnableBtnName(), QStringLiteral("Downloading"));
}

// A language change must replace the captions only: the count of 7 and the active Converted tab
// set beforehand have to survive it.
void ShellFrameTest::tabBarLanguageChange()
{
    DownloadHeadWidget bar;
    QTest::mouseClick(bar.tabButton(QStringLiteral("Converted")), Qt::LeftButton);
    bar.setConvertCount(7);
    ShoutingTranslator translator({QStringLiteral("DownloadHeadWidget")});
    QCoreApplication::installTranslator(&translator);
    // Installing the translator only posts LanguageChange to the top-level windows. Without this
    // call the captions would still be the old ones when compared.
    QCoreApplication::processEvents();
    QCOMPARE(bar.pasteButton()->btnText(), QStringLiteral("PASTE URL"));
    QCOMPARE(bar.tabButton(QStringLiteral("Downloading"))->btnText(), QStringLiteral("DOWNLOADING"));
    QCOMPARE(bar.tabButton(QStringLiteral("Converted"))->btnText(), QStringLiteral("CONVERTED"));
    QCOMPARE(bar.tabButton(QStringLiteral("Converted"))->countText(), QStringLiteral("7"));
    QCOMPARE(bar.getNotEnableBtnName(), QStringLiteral("Converted"));
    // Translators are installed for the whole application, so it is taken out before the next test
    // reads plain captions.
    QCoreApplication::removeTranslator(&translator);
}

// The bar normally takes its height from the background picture. A picture that cannot be loaded
// has height 0, which would hide the buttons, so the bar must fall back to a usable height, at
// most 40 pixels.
void ShellFrameTest::tabBarWithoutBackgroundKeepsItsButtons()
{
    const QString empty = TestEnv::home() + "/EmptyResources";
    QDir().mkpath(empty);
    QOvanUtil::setResourcePathForTesting(empty);
    DownloadHeadWidget bar;
    QVERIFY(bar.height() > 0);
    QCOMPARE(bar.maximumHeight(), 40);
}

void ShellFrameTest::placeholderBackgroundByKey_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("labelsShown");

    QTest::newRow("Downloaded") << "" << "Downloaded" << "/image/bg_downloaded.png" << false;
    QTest::newRow("Converted") << "" << "Converted" << "/image/bg_Converted.png" << false;
    // Starts from Downloaded because a new placeholder already shows the Downloading picture and
    // its labels; without that detour the row would pass even if the call did nothing.
    QTest::newRow("Downloading again") << "Downloaded" << "Downloading" << "/image/bg_main_downloading.png" << true;
    QTest::newRow("no active tab") << "Converted" << "" << "/image/bg_main_downloading.png" << true;
    // Keys are case-sensitive here too: "converted" matches nothing, so the Downloaded picture and
    // the hidden labels stay as they were.
    QTest::newRow("unknown key") << "Downloaded" << "converted" << "/image/bg_downloaded.png" << false;
}

void ShellFrameTest::placeholderBackgroundByKey()
{
    QFETCH(QString, before);
    QFETCH(QString, key);
    QFETCH(QString, picture);
    QFETCH(bool, labelsShown);

    // The placeholder is shown first because a child of a hidden window reports isVisible() as
    // false, whatever its own state.
    PasteURLWidget placeholder;
    placeholder.show();
    QCOMPARE(placeholder.backgroundImagePath(), QOvanUtil::getResourcePath() + "/image/bg_main_downloading.png");
    if (!before.isEmpty())
        placeholder.setBackgroundImage(before);
    placeholder.setBackgroundImage(key);
    QCOMPARE(placeholder.backgroundImagePath(), QOvanUtil::getResourcePath() + picture);
    QVERIFY(QFile::exists(placeholder.backgroundImagePath()));
    for (QLabel* label : {placeholder.headingLabel(), placeholder.pasteHintLabel(), placeholder.downloadHintLabel()})
        QCOMPARE(label->isVisible(), labelsShown);
}

// The base size is 792 x 491. Hints stretch with the window, while the heading only moves.
void ShellFrameTest::placeholderScalesItsLabels()
{
    PasteURLWidget placeholder;
    placeholder.show();
    QCOMPARE(placeholder.size(), QSize(792, 491));
    QLabel* hint = placeholder.downloadHintLabel();
    QLabel* heading = placeholder.headingLabel();
    // The width doubles, so the factor is 1584 / 792 = 2: the hint goes from x 445 to 890 and from
    // width 320 to 640. Its y and height stay, as the window height did not change. The heading
    // moves from x 270 to 540 but keeps its width of 440.
    placeholder.resize(1584, 491);
    QCOMPARE(hint->geometry(), QRect(890, 330, 640, 50));
    QCOMPARE(heading->geometry(), QRect(540, 40, 440, 30));
    // Going back must give the first numbers again, so positions have to be worked out from the
    // base layout and not from the last scaled one, where errors would add up.
    placeholder.resize(792, 491);
    QCOMPARE(hint->geometry(), QRect(445, 330, 320, 50));
    QCOMPARE(placeholder.pasteHintLabel()->geometry(), QRect(60, 330, 320, 50));
    QCOMPARE(heading->geometry(), QRect(270, 40, 440, 30));
}

// With no task under the cursor the menu still lists its ten entries, but Import is the only one
// that can be chosen. A left click must not open it.
void ShellFrameTest::placeholderMenuOffersOnlyImport()
{
    PasteURLWidget placeholder;
    placeholder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&placeholder));
    QTest::mouseClick(&placeholder, Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(!placeholder.contextMenu()->isVisible());
    QTest::mouseClick(&placeholder, Qt::RightButton, {}, QPoint(100, 100));
    QTRY_VERIFY(placeholder.contextMenu()->isVisible());
    QStringList enabled;
    QStringList entries;
    for (QAction* action : placeholder.contextMenu()->actions()) {
        // Separators are actions too, so they are left out of the count of ten.
        if (action->isSeparator())
            continue;
        entries << action->text();
        if (action->isEnabled())
            enabled << action->text();
    }
    QCOMPARE(entries.size(), 10);
    QCOMPARE(enabled, QStringList{QStringLiteral("Import")});
    placeholder.contextMenu()->hide();

    // The menu exists already at this point, so its entries and the hint labels have to be given
    // new texts by the LanguageChange event.
    ShoutingTranslator translator({QStringLiteral("PasteURLWidget")});
    QCoreApplication::installTranslator(&translator);
    QCoreApplication::processEvents();
    QStringList shouted;
    for (QAction* action : placeholder.contextMenu()->actions()) {
        if (action->isEnabled() && !action->isSeparator())
            shouted << action->text();
    }
    QCOMPARE(shouted, QStringList{QStringLiteral("IMPORT")});
    QVERIFY(placeholder.pasteHintLabel()->text().startsWith(QStringLiteral("COPY THE VIDEO URL")));
    QCoreApplication::removeTranslator(&translator);
}

// importFiles() takes the list a file dialog returned, which lets the test skip the dialog itself.
void ShellFrameTest::placeholderImport()
{
    const QString folder = TestEnv::home() + "/imports";
    QDir().mkpath(folder);
    PasteURLWidget placeholder;
    QSignalSpy added(&placeholder, &PasteURLWidget::emitAddFiles);
    // The last folder is kept in the QOvanUtil singleton, so the value found here is remembered
    // instead of assuming a fixed one.
    const QString before = QOvanUtil::getInstance()->LastOpenPath();

    // A cancelled dialog changes nothing.
    placeholder.importFiles({});
    QCOMPARE(added.count(), 0);
    QCOMPARE(QOvanUtil::getInstance()->LastOpenPath(), before);

    const QStringList files{folder + "/a.mp4", folder + "/b.mkv"};
    placeholder.importFiles(files);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.first().first().toStringList(), files);
    // A successful import stores the folder of the chosen files, not a file path. Neither file
    // exists on disk, so importFiles() passes names on without checking them.
    QCOMPARE(QOvanUtil::getInstance()->LastOpenPath(), folder);
    // Counts the pieces between single spaces, so adding or removing a pattern, or even a stray
    // space, changes the number.
    QCOMPARE(PasteURLWidget::importFilter().split(QLatin1Char(' ')).size(), 27);
}

void ShellFrameTest::centreTakesOnlyLocalFiles()
{
    const QString folder = TestEnv::home() + "/dropped";
    QDir().mkpath(folder + "/sub");
    // The file must really exist, since a local path that does not is refused below.
    QFile file(folder + "/clip.mp4");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();

    DownCentreWidget centre;
    QVERIFY(centre.acceptDrops());
    QSignalSpy dropped(&centre, &DownCentreWidget::emitDragFiles);
    // Plays a whole drag: enter, then drop. The enter event must be accepted even when no URL
    // turns out to be usable, so the choice of files is made at the drop. A failing QVERIFY in
    // here leaves only the lambda, not the test.
    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&centre, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&centre, &event);
    };
    // A web address, a folder and a missing file are each refused. When nothing is left the signal
    // is not sent at all, rather than sent with an empty list.
    drop({QUrl(QStringLiteral("https://example.invalid/v.mp4")), QUrl::fromLocalFile(folder + "/sub"),
          QUrl::fromLocalFile(folder + "/missing.mp4")});
    QCOMPARE(dropped.count(), 0);
    // One bad entry does not spoil the drop: the web address is left out and clip.mp4 still
    // arrives.
    drop({QUrl(QStringLiteral("https://example.invalid/v.mp4")), QUrl::fromLocalFile(folder + "/clip.mp4")});
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped.first().first().toStringList(), QStringList{folder + "/clip.mp4"});
}

// The log starts as "old line" and is touched only when a picture fails to load, so its content
// tells which failure was reported.
void ShellFrameTest::splashLog_data()
{
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("animation");
    QTest::addColumn<bool>("logWritable");
    QTest::addColumn<QString>("logged"); // expected Log.txt content, %1 = resources folder
    QTest::addColumn<int>("boxes");

    // The placeholder is filled with an empty text in this row, leaving "old line". It is there so
    // that the arg() call in the test has something to replace.
    QTest::newRow("all there") << true << true << true << "old line%1" << 0;
    // The expected text is the entire file: "old line" is gone, so the message replaces the
    // content and is not appended.
    QTest::newRow("no animation") << true << false << true << "set movie failed! the path is:%1/image/start_bar.gif" << 0;
    QTest::newRow("no background")
        << false << true << true << "set image backgroud failed! the path is:%1/image/start_bg.png" << 0;
    // Both pictures fail, yet only the animation's message remains, because the messages overwrite
    // one another.
    QTest::newRow("neither") << false << false << true << "set movie failed! the path is:%1/image/start_bar.gif" << 0;
    // The animation is missing on purpose: only a failure makes the splash open the log, and only
    // then can the box about Log.txt appear.
    QTest::newRow("log not writable") << true << false << false << "" << 1;
}

void ShellFrameTest::splashLog()
{
    QFETCH(bool, background);
    QFETCH(bool, animation);
    QFETCH(bool, logWritable);
    QFETCH(QString, logged);
    QFETCH(int, boxes);

    const QString bundle = TestEnv::bundleResources();
    // Each row gets its own folder, named after its tag, for example "Splash-no_animation". A
    // picture copied for one row can therefore not turn up in another that expects it to be
    // missing.
    const QString dir = TestEnv::home() + "/Splash-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    QDir().mkpath(dir + "/image");
    if (background)
        QVERIFY(QFile::copy(bundle + "/image/start_bg.png", dir + "/image/start_bg.png"));
    if (animation)
        QVERIFY(QFile::copy(bundle + "/image/start_bar.gif", dir + "/image/start_bar.gif"));
    // Copied in every row, so the rows differ only in the two start pictures above.
    for (const char* picture : {"/pic/message_top.png", "/pic/message_bottom.png", "/pic/message_line_left.png",
                                "/pic/message_line_right.png", "/pic/button_close.png", "/pic/button_default.png",
                                "/pic/button_default_light.png"}) {
        QDir().mkpath(dir + "/pic");
        QFile::copy(bundle + QLatin1String(picture), dir + QLatin1String(picture));
    }
    // The start-up log is a data file of the user's, not of the bundle.
    AppPaths::setDataDirForTesting(dir + "/data");
    const QString log = AppPaths::dataFile(AppPaths::DataFile::StartupLog);
    QCOMPARE(BootWidget::logFilePath(), log);
    if (logWritable) {
        QFile old(log);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old line");
    } else {
        QDir().mkpath(log); // a folder in its place cannot be opened as a file
    }
    // Has to come before the splash is built, since its constructor already loads the pictures and
    // writes the log.
    QOvanUtil::setResourcePathForTesting(dir);

    // The box comes up inside the constructor of BootWidget, so the answerer has to be running by
    // then. It stays alive for the second splash below, which meets the same unwritable log in the
    // last row.
    BoxAnswerer answerer;
    BootWidget splash;
    QCOMPARE(answerer.messages.size(), boxes);
    if (boxes)
        QCOMPARE(answerer.messages.first(), QStringLiteral("Open Log.txt failed!"));
    if (logWritable) {
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // With both pictures present %1 becomes empty; otherwise it becomes this row's folder, as
        // the message names the full path of the picture.
        QCOMPARE(QString::fromUtf8(file.readAll()), logged.arg(background && animation ? QString() : dir));
    }
    if (background)
        QCOMPARE(splash.size(), QImage(dir + "/image/start_bg.png").size());
    QCOMPARE(splash.movieLabel()->pos(), QPoint(108, 390));
    QCOMPARE(splash.closeTimer()->interval(), 5000);
    QVERIFY(splash.closeTimer()->isActive());
    QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);

    // The splash ends its modal run by itself.
    QTimer::singleShot(0, &splash, &BootWidget::TimeOut);
    splash.exec();
    QVERIFY(!splash.isVisible());
    QVERIFY(!splash.closeTimer()->isActive());
    // The animation ends with the splash: it does not wake the program for
    // the rest of the run.
    QCOMPARE(splash.movie()->state(), QMovie::NotRunning);
    // Escape ends it early, and the animation with it.
    BootWidget early;
    // The animation runs from construction, before exec(), which makes the NotRunning check after
    // Escape meaningful.
    if (animation)
        QCOMPARE(early.movie()->state(), QMovie::Running);
    QTimer::singleShot(0, &early, [&early]() { QTest::keyClick(&early, Qt::Key_Escape); });
    early.exec();
    QVERIFY(!early.isVisible());
    QCOMPARE(early.movie()->state(), QMovie::NotRunning);
    QVERIFY(!early.closeTimer()->isActive());
}

// The window's remaining start-up work (the player) runs once the splash is
// on screen: the splash says so once, while its modal run goes on.
void ShellFrameTest::splashTellsItIsOnScreen()
{
    BootWidget splash;
    QSignalSpy painted(&splash, &BootWidget::firstPainted);
    bool visibleThen = false;
    // The connection is queued, so the lambda runs from the event loop and not inside the paint
    // event that sent the signal; calling repaint() from within that event would be recursive.
    connect(
        &splash, &BootWidget::firstPainted, &splash,
        [&]() {
            visibleThen = splash.isVisible();
            // Later paints say nothing more.
            splash.repaint();
            QTimer::singleShot(0, &splash, &BootWidget::TimeOut);
        },
        Qt::QueuedConnection);
    // A limit, should the splash never be painted.
    QTimer::singleShot(3000, &splash, &BootWidget::TimeOut);
    splash.exec();
    QCOMPARE(painted.count(), 1);
    QVERIFY(visibleThen);
}

// The dialog takes its size from the picture about.png. Its parts are looked up by object name, so
// renaming one of those objects breaks this test.
void ShellFrameTest::aboutDialog()
{
    AboutDialog about;
    const QImage background(QOvanUtil::getResourcePath() + "/image/about.png");
    QVERIFY(!background.isNull());
    QCOMPARE(about.size(), background.size());
    auto* title = about.findChild<QLabel*>(QStringLiteral("m_title"));
    QCOMPARE(title->text(), QStringLiteral("Reelkit"));
    QCOMPARE(title->pos(), QPoint((about.width() - title->width()) / 2, 5));
    QCOMPARE(about.findChild<QLabel*>(QStringLiteral("m_version"))->text(),
             QStringLiteral("Version 1.0.1.0 Date 02-03-2018"));
    QCOMPARE(about.findChild<QLabel*>(QStringLiteral("m_brandName"))->text(), QStringLiteral("Lumenforge"));
    // The logo stands left of the brand and product names, whole.
    auto* logo = about.findChild<QLabel*>(QStringLiteral("m_logo"));
    const QPixmap logoPicture = logo->pixmap(Qt::ReturnByValue);
    QVERIFY(!logoPicture.isNull());
    // Equal sizes mean the label neither crops the logo nor leaves a margin around it.
    QCOMPARE(logoPicture.size(), logo->size());
    QVERIFY(logo->geometry().right() < about.findChild<QLabel*>(QStringLiteral("m_brandName"))->x());
    QCOMPARE(about.findChild<QPushButton*>(QStringLiteral("m_btnClose"))->pos(), QPoint(10, 8));

    // OK, the close button and Escape all end the modal run.
    for (const char* how : {"m_btnOK", "m_btnClose", "escape"}) {
        // Scheduled before exec(), because exec() blocks until the dialog closes. The same dialog
        // is run three times, so closing it must leave it fit to be shown again.
        QTimer::singleShot(0, &about, [&about, how]() {
            if (QByteArray(how) == "escape")
                QTest::keyClick(&about, Qt::Key_Escape);
            else
                QTest::mouseClick(about.findChild<QPushButton*>(QLatin1String(how)), Qt::LeftButton);
        });
        // If one way of closing does not work, this rejects the dialog after 5 seconds and the
        // test goes on. A single-shot timer is inactive once it has fired, so isActive()
        // afterwards shows that the button or key closed the dialog, not the watchdog.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, &about, &QDialog::reject);
        watchdog.start(5000);
        about.exec();
        QVERIFY2(watchdog.isActive(), how);
        QVERIFY(!about.isVisible());
    }
}

// Checks both states of the site line: plain text when the settings hold no link, and a link that
// opens once setSiteLink() has supplied one.
void ShellFrameTest::aboutLinkOpensThroughDesktopService()
{
    UrlRecorder recorder;
    AboutDialog about;
    auto* site = about.findChild<QLabel*>(QStringLiteral("m_siteInfo"));
    // The maker has no site: no link is offered.
    QCOMPARE(AppSettings::aboutLink(), QString());
    QVERIFY(!site->text().contains(QStringLiteral("href")));

    about.setSiteLink(QStringLiteral("https://maker.example/about"));
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // The link comes after the words "Website: ", so the click is moved right by their width.
    clickLink(site, QStringLiteral("Website: "));
    QTRY_COMPARE(recorder.opened.size(), 1);
    QCOMPARE(recorder.opened.first(), QUrl(QStringLiteral("https://maker.example/about")));
    // Following the link must not close the dialog.
    QVERIFY(about.isVisible());
}

void ShellFrameTest::supportedSitesDialog()
{
    UrlRecorder recorder;
    VideoSitesDialog sites;
    sites.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sites));
    auto* title = sites.findChild<QLabel*>(QStringLiteral("m_title"));
    QCOMPARE(title->text(), QStringLiteral("Supported Video sites"));
    QCOMPARE(title->pos(), QPoint((sites.width() - 421) / 2, 5));

    // Labels and settings are matched by index, so the order of the list in the settings is also
    // the order in which the sites appear on screen.
    const QList<QPair<QString, QString>> expected = AppSettings::supportedSites();
    const QList<QLabel*> links = sites.linkLabels();
    QCOMPARE(links.size(), 15);
    QCOMPARE(expected.size(), 15);
    // Reading order: top to bottom, left to right.
    for (int i = 1; i < links.size(); ++i) {
        // Each label must lie below the one before it, or on the same line and further right.
        // Labels in one row need exactly the same y; one pixel higher than its left neighbour
        // already fails.
        const QPoint a = links[i - 1]->pos();
        const QPoint b = links[i]->pos();
        QVERIFY2(b.y() > a.y() || (b.y() == a.y() && b.x() > a.x()), qPrintable(links[i]->objectName()));
    }
    for (int i = 0; i < links.size(); ++i) {
        // The visible text has to contain the host of the address, so a label cannot name one site
        // and open another.
        QVERIFY(links[i]->text().contains(QUrl(expected[i].second).host()));
        clickLink(links[i]);
        // The recorder is not cleared between clicks. After the label at index i it must hold i +
        // 1 addresses, so a click that opens nothing fails here, as does one that opens two.
        QTRY_COMPARE(recorder.opened.size(), i + 1);
        QCOMPARE(recorder.opened.last(), QUrl(expected[i].second));
        QVERIFY(sites.isVisible());
    }
    QTest::mouseClick(sites.findChild<QPushButton*>(QStringLiteral("m_btnClose")), Qt::LeftButton);
    QVERIFY(!sites.isVisible());
}

// The classes with Q_OBJECT are declared in this .cpp, so their generated moc code has to be
// included below, after the declarations; without it the program does not link.
REELKIT_TEST_MAIN(ShellFrameTest)
#include "tst_shell_frame.moc"

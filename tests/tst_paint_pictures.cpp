// Paint handlers draw pictures decoded once, never read from disk while
// painting: after a window has painted, its picture files are painted over on
// disk and the window painted again must look the same. Once the picture
// cache is emptied the new files show, so the pictures in question are indeed
// the window's own.
// Nor do paint handlers lay anything out: the widgets that place children by
// hand have them in place before any paint has run.
#include "closetipdialog.h"
#include "downloadingwidget.h"
#include "mainwindow.h"
#include "pasteurlwidget.h"
#include "picturecache.h"
#include "preferencesdialog.h"
#include "playbtnwidget.h"
#include "progressbar.h"
#include "qimagedialog.h"
#include "qimagewidget.h"
#include "qmessagedlg.h"
#include "qovanutil.h"
#include "qpreviewimagectrl.h"
#include "ui_playbtnwidget.h"
#include "testenv.h"
#include "videoprogressbar.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>

#include <functional>
#include <memory>

using WidgetMaker = std::function<QWidget*()>;
Q_DECLARE_METATYPE(WidgetMaker)

namespace {

// The resources folder of the test gets its own copy of the bundle's
// top-level pictures, so that they can be painted over.
QString resourcesWithOwnPictures()
{
    const QString res = TestEnv::freshResources();
    const QString image = res + QStringLiteral("/image");
    QFile::remove(image); // the link to the bundle's folder
    QDir().mkpath(image);
    const QString bundle = TestEnv::bundleResources() + QStringLiteral("/image");
    const QStringList names = QDir(bundle).entryList({QStringLiteral("*.png")}, QDir::Files);
    for (const QString& name : names) {
        if (!QFile::copy(bundle + QLatin1Char('/') + name, image + QLatin1Char('/') + name))
            return QString();
    }
    for (const QString& sub : QDir(bundle).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QFile::link(bundle + QLatin1Char('/') + sub, image + QLatin1Char('/') + sub);
    return res;
}

// Replaces a picture file by one of the same size in a single colour.
bool paintOver(const QString& path)
{
    QImage picture(path);
    if (picture.isNull())
        return false;
    picture.fill(QColor(255, 0, 255));
    return picture.save(path);
}

QImage shot(QWidget* w)
{
    w->update();
    return w->grab().toImage();
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the pending layout passes of a widget tree, and nothing else (no
// paint): what a widget places after a layout pass is in place then.
void runLayouts(QWidget* top)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(top, QEvent::LayoutRequest);
}

} // namespace

class PaintPicturesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void repaintReadsNoFile_data();
    void repaintReadsNoFile();
    void placedWithoutPainting_data();
    void placedWithoutPainting();
};

void PaintPicturesTest::initTestCase()
{
    MainWindow::setTrayAvailableForTesting(1);
}

void PaintPicturesTest::repaintReadsNoFile_data()
{
    QTest::addColumn<WidgetMaker>("make");
    QTest::addColumn<QStringList>("pictures");

    QTest::newRow("task row") << WidgetMaker([] { return new VideoProgressBar; })
                              << QStringList{"/image/Videoprogress_bg.png", "/image/small_Videoprogress_bg.png"};
    QTest::newRow("downloading page") << WidgetMaker([] { return new DownloadingWidget; })
                                      << QStringList{"/image/FOOT_2.png"};
    QTest::newRow("main window") << WidgetMaker([] { return new MainWindow; })
                                 << QStringList{"/image/main_Top.png", "/image/main_foot.png", "/image/bottomright.png"};
    QTest::newRow("picture progress bar") << WidgetMaker([] {
        auto* bar = new ProgressBar;
        const QString res = QOvanUtil::getResourcePath();
        bar->setProbarImage(res + "/image/line_else.png", res + "/image/line_contacts.png", false);
        bar->resize(200, 12);
        bar->setProgressValue(0.5);
        return bar;
    }) << QStringList{"/image/line_else.png", "/image/line_contacts.png"};
    QTest::newRow("paste panel") << WidgetMaker([] {
        auto* panel = new PasteURLWidget;
        panel->resize(600, 400);
        return panel;
    }) << QStringList{"/image/bg_main_downloading.png"};
    QTest::newRow("close question") << WidgetMaker([] { return new CloseTipDialog; })
                                    << QStringList{"/image/Close_message.png"};
    QTest::newRow("preferences") << WidgetMaker([] { return new PreferencesDialog; })
                                 << QStringList{"/image/bg_pre_main.png"};
}

void PaintPicturesTest::repaintReadsNoFile()
{
    QFETCH(WidgetMaker, make);
    QFETCH(QStringList, pictures);

    const QString res = resourcesWithOwnPictures();
    QVERIFY(!res.isEmpty());
    std::unique_ptr<QWidget> w(make());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QImage before = shot(w.get());

    for (const QString& picture : pictures)
        QVERIFY2(paintOver(res + picture), qPrintable(picture));
    QCOMPARE(shot(w.get()), before);

    PictureCache::clear();
    QVERIFY2(shot(w.get()) != before, "the pictures painted over are not the window's own");
}

using PlacementCheck = std::function<void(QWidget*)>;
Q_DECLARE_METATYPE(PlacementCheck)

void PaintPicturesTest::placedWithoutPainting_data()
{
    QTest::addColumn<WidgetMaker>("make");
    QTest::addColumn<PlacementCheck>("check"); // changes the widget, then checks what it placed

    QTest::newRow("toast message and icon") << WidgetMaker([] {
        auto* d = new QImageDialog;
        d->SetImageBackgroud(QOvanUtil::getResourcePath() + "/image/bg_message_size_small.png");
        return d;
    }) << PlacementCheck([](QWidget* w) {
        auto* d = static_cast<QImageDialog*>(w);
        d->setIconImage(QOvanUtil::getResourcePath() + "/image/icon_question.png");
        const int W = d->width(), H = d->height();
        QVERIFY(d->iconWidget()->width() > 0);
        QCOMPARE(d->iconWidget()->pos(), QPoint(30, (H - d->iconWidget()->height()) / 2));
        QCOMPARE(d->messageLabel()->geometry(),
                 QRect(QPoint(30 + d->iconWidget()->width() + 20, H / 4), QPoint(W - 31, H / 4 + H / 2 - 1)));
    });
    QTest::newRow("player bar after a resize") << WidgetMaker([] {
        auto* bar = new PlayBtnWidget;
        bar->resize(900, 50);
        return bar;
    }) << PlacementCheck([](QWidget* w) {
        auto* bar = static_cast<PlayBtnWidget*>(w);
        bar->resize(1000, 50);
        QCOMPARE(bar->form()->m_btnSnapshoot->pos(), QPoint(1000 - 221, 19));
        QCOMPARE(bar->form()->m_btnOpenList->pos(), QPoint(1000 - 70, 23));
    });
    QTest::newRow("player bar after mute") << WidgetMaker([] {
        auto* bar = new PlayBtnWidget;
        bar->resize(900, 50);
        return bar;
    }) << PlacementCheck([](QWidget* w) {
        auto* bar = static_cast<PlayBtnWidget*>(w);
        Ui::PlayBtnWidget* ui = bar->form();
        for (int round = 0; round < 2; ++round) {
            bar->OnBtnMute();
            runLayouts(bar);
            QImageButton* shown = ui->m_btnVolume->isHidden() ? ui->m_btnMute : ui->m_btnVolume;
            QCOMPARE(ui->m_volumeSlider->x(), shown->geometry().right() + 9);
        }
    });
    QTest::newRow("message box icon") << WidgetMaker([] {
        auto* box = new QMessageDlg;
        box->SetMessage(QStringLiteral("Something went wrong"));
        box->SetMessageStyle(MSG_STYLE_ICON | MSG_ICON_WARNING);
        return box;
    }) << PlacementCheck([](QWidget* w) {
        auto* box = static_cast<QMessageDlg*>(w);
        QVERIFY(!box->iconImage().isNull());
        QCOMPARE(box->iconRect().size(), box->iconImage().size());
        QVERIFY(box->iconRect().right() < box->findChild<QLabel*>(QStringLiteral("m_labelMsg"))->x());
    });
    QTest::newRow("preview at the picture's size") << WidgetMaker([] {
        auto* preview = new QPreviewImageCtrl;
        preview->resize(10, 10);
        return preview;
    }) << PlacementCheck([](QWidget* w) {
        auto* preview = static_cast<QPreviewImageCtrl*>(w);
        const QString path = QOvanUtil::getResourcePath() + "/image/about.png";
        preview->SetImage(path);
        QCOMPARE(preview->size(), QImage(path).size());
    });
}

void PaintPicturesTest::placedWithoutPainting()
{
    QFETCH(WidgetMaker, make);
    QFETCH(PlacementCheck, check);
    TestEnv::freshResources();
    std::unique_ptr<QWidget> w(make());
    const PaintCounter counter(w.get());
    w->show(); // no event loop runs from here on, so nothing is painted
    runLayouts(w.get());
    check(w.get());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(counter.paints, 0);
}

REELKIT_TEST_MAIN(PaintPicturesTest)
#include "tst_paint_pictures.moc"

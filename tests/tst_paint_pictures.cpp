// Paint handlers draw pictures decoded once, never read from disk while
// painting: after a window has painted, its picture files are painted over on
// disk and the window painted again must look the same. Once the picture
// cache is emptied the new files show, so the pictures in question are indeed
// the window's own.
#include "closetipdialog.h"
#include "downloadingwidget.h"
#include "mainwindow.h"
#include "pasteurlwidget.h"
#include "picturecache.h"
#include "preferencesdialog.h"
#include "progressbar.h"
#include "qovanutil.h"
#include "testenv.h"
#include "videoprogressbar.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>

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

} // namespace

class PaintPicturesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void repaintReadsNoFile_data();
    void repaintReadsNoFile();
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

REELKIT_TEST_MAIN(PaintPicturesTest)
#include "tst_paint_pictures.moc"

// The player's OpenGL view under Xvfb with Mesa: known frames drawn and read
// back (packed, then planar, then packed again at the same size), planar rows
// wider than the picture, the newest-frame hand-over from another thread, and
// the aspect fit as the pane shows it.
#include "testenv.h"

#include "qvideoshowwidget.h"
#include "videoimagewindow.h"

#include <QSignalSpy>
#include <QWindow>
#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <cstring>
#include <thread>

namespace {

// A packed frame of one colour (bytes B, G, R, X), rows of stride bytes.
unsigned char* packedFrame(uint width, uint height, uint stride, QRgb colour)
{
    auto* data = new unsigned char[size_t(stride) * height];
    std::memset(data, 0x40, size_t(stride) * height);
    for (uint y = 0; y < height; ++y) {
        for (uint x = 0; x < width; ++x) {
            unsigned char* p = data + size_t(y) * stride + 4 * x;
            p[0] = uchar(qBlue(colour));
            p[1] = uchar(qGreen(colour));
            p[2] = uchar(qRed(colour));
            p[3] = 0xff;
        }
    }
    return data;
}

// One plane: value inside the picture's columns, pad beyond them.
unsigned char* plane(uint columns, uint rows, uint stride, uchar value, uchar pad)
{
    auto* data = new unsigned char[size_t(stride) * rows];
    for (uint y = 0; y < rows; ++y) {
        std::memset(data + size_t(y) * stride, value, columns);
        std::memset(data + size_t(y) * stride + columns, pad, stride - columns);
    }
    return data;
}

struct Yuv {
    uchar y, u, v;
};

void showPlanar(QVideoShowWidget& view, uint w, uint h, uint s0, uint s1, Yuv c)
{
    auto* strides = new uint[3]{s0, s1, s1};
    // The padding is black in Y and neutral in chroma: it must never show.
    view.OnUpdateYUVImage(plane(w, h, s0, c.y, 16), plane(w / 2, h / 2, s1, c.u, 128),
                          plane(w / 2, h / 2, s1, c.v, 128), w, h, strides);
}

bool near(QRgb got, QRgb want, int tolerance = 12)
{
    return qAbs(qRed(got) - qRed(want)) <= tolerance && qAbs(qGreen(got) - qGreen(want)) <= tolerance
        && qAbs(qBlue(got) - qBlue(want)) <= tolerance;
}

QString rgb(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

} // namespace

class PlayerViewTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void framesOfBothKindsInAnyOrder_data();
    void framesOfBothKindsInAnyOrder();
    void planarPaddingNeverShows();
    void busyWindowKeepsOnlyTheNewestFrame();
    void aspectFitInThePicture();
    void eventsOnThePictureReachThePane();

private:
    QVideoShowWidget* m_view = nullptr;
};

void PlayerViewTest::initTestCase()
{
    m_view = new QVideoShowWidget;
    m_view->resize(128, 64);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    QTRY_VERIFY(m_view->isValid());
}

void PlayerViewTest::framesOfBothKindsInAnyOrder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRgb>("packedColour");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");
    QTest::addColumn<QRgb>("expected");
    // One view through the rows in order: packed, planar, planar, packed, all
    // 64 x 32, so both kinds share frame and texture sizes.
    QTest::newRow("1 packed blue") << "packed" << qRgb(0, 0, 255) << 0 << 0 << 0 << qRgb(0, 0, 255);
    QTest::newRow("2 planar white") << "planar" << 0u << 235 << 128 << 128 << qRgb(255, 255, 255);
    QTest::newRow("3 planar BT.601 red") << "planar" << 0u << 81 << 90 << 240 << qRgb(255, 0, 0);
    QTest::newRow("4 packed green") << "packed" << qRgb(0, 255, 0) << 0 << 0 << 0 << qRgb(0, 255, 0);
    QTest::newRow("5 planar white again") << "planar" << 0u << 235 << 128 << 128 << qRgb(255, 255, 255);
}

void PlayerViewTest::framesOfBothKindsInAnyOrder()
{
    QFETCH(QString, kind);
    QFETCH(QRgb, packedColour);
    QFETCH(int, y);
    QFETCH(int, u);
    QFETCH(int, v);
    QFETCH(QRgb, expected);
    if (kind == QLatin1String("packed"))
        m_view->OnUpdateImage(packedFrame(64, 32, 256, packedColour), 64, 32, 256);
    else
        showPlanar(*m_view, 64, 32, 64, 32, Yuv{uchar(y), uchar(u), uchar(v)});
    if (kind == QLatin1String("planar"))
        QVERIFY(m_view->hasProgram());
    QCOMPARE(m_view->frameWidth(), 64u);
    QCOMPARE(m_view->textureWidth(), 128u);
    const QImage shot = m_view->grabFramebuffer();
    QCOMPARE(shot.size(), QSize(128, 64) * m_view->devicePixelRatioF());
    for (const QPoint& p : {QPoint(10, 10), QPoint(shot.width() / 2, shot.height() / 2),
                            QPoint(shot.width() - 10, shot.height() - 10)}) {
        const QRgb got = shot.pixel(p);
        QVERIFY2(near(got, expected), qPrintable(QStringLiteral("at (%1,%2): %3, want %4")
                                                     .arg(p.x()).arg(p.y()).arg(rgb(got), rgb(expected))));
    }
}

void PlayerViewTest::planarPaddingNeverShows()
{
    // 60 columns of white in rows of 64 bytes; the chroma rows 30 of 32.
    showPlanar(*m_view, 60, 32, 64, 32, Yuv{235, 128, 128});
    QCOMPARE(m_view->texS(), 60.0f / 128.0f);
    QCOMPARE(m_view->texT(), 32.0f / 128.0f);
    const QImage shot = m_view->grabFramebuffer();
    const int x = shot.width() - 2;
    for (int yy : {2, shot.height() / 2, shot.height() - 3})
        QVERIFY2(near(shot.pixel(x, yy), qRgb(255, 255, 255), 20), qPrintable(rgb(shot.pixel(x, yy))));

    // A packed frame with padding in its rows: the padding stays off screen.
    m_view->OnUpdateImage(packedFrame(60, 32, 256, qRgb(255, 0, 0)), 60, 32, 256);
    const QImage packed = m_view->grabFramebuffer();
    QVERIFY2(near(packed.pixel(packed.width() - 2, packed.height() / 2), qRgb(255, 0, 0), 20),
             qPrintable(rgb(packed.pixel(packed.width() - 2, packed.height() / 2))));
}

void PlayerViewTest::busyWindowKeepsOnlyTheNewestFrame()
{
    QCoreApplication::processEvents();
    const int uploadedBefore = m_view->uploadedFrames();
    const int droppedBefore = m_view->droppedFrames();
    // Ten frames from another thread while the GUI thread is busy.
    std::thread engine([this] {
        for (int i = 0; i < 10; ++i) {
            const QRgb c = i == 9 ? qRgb(255, 255, 0) : qRgb(0, 0, 255);
            unsigned char* data = packedFrame(32, 16, 128, c);
            m_view->showImage(data, 32, 16, 128);
            delete[] data; // the view took its own copy
        }
    });
    engine.join();
    QCoreApplication::processEvents();
    QCOMPARE(m_view->uploadedFrames() - uploadedBefore, 1);
    QCOMPARE(m_view->droppedFrames() - droppedBefore, 9);
    const QImage shot = m_view->grabFramebuffer();
    QVERIFY(near(shot.pixel(shot.width() / 2, shot.height() / 2), qRgb(255, 255, 0)));
}

void PlayerViewTest::aspectFitInThePicture()
{
    VideoImageWindow pane;
    pane.resize(400, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    // A 160 x 60 video: 400 x 150 at (0, 75).
    pane.setVideoSize(160, 60);
    QCOMPARE(pane.glView()->geometry(), QRect(0, 75, 400, 150));
    QTRY_VERIFY(pane.glView()->isValid());
    showPlanar(*pane.glView(), 160, 60, 160, 80, Yuv{235, 128, 128});
    // The bars are the pane's; the picture is drawn on a native window of its
    // own over the fitted rectangle, and fills it.
    const QImage shot = pane.grab().toImage();
    QCOMPARE(shot.size(), QSize(400, 300) * pane.devicePixelRatioF());
    const int cx = shot.width() / 2;
    for (int yy : {5, 73, 226, 295})
        QVERIFY2(near(shot.pixel(cx, yy), qRgb(0, 0, 0)), qPrintable(QStringLiteral("row %1: %2").arg(yy).arg(rgb(shot.pixel(cx, yy)))));
    QCOMPARE(pane.glView()->surface()->size(), QSize(400, 150));
    const QImage picture = pane.glView()->grabFramebuffer();
    for (int yy : {2, 75, 147})
        QVERIFY2(near(picture.pixel(picture.width() / 2, yy), qRgb(255, 255, 255), 20),
                 qPrintable(QStringLiteral("row %1: %2").arg(yy).arg(rgb(picture.pixel(picture.width() / 2, yy)))));

    // A narrow video in the same pane: bars at the sides.
    pane.setVideoSize(60, 160);
    QCOMPARE(pane.glView()->geometry(), QRect(144, 0, 112, 300));
}

// The picture's own window hands clicks, double clicks and keys on to the pane.
void PlayerViewTest::eventsOnThePictureReachThePane()
{
    QWidget top;
    top.resize(400, 300);
    auto* pane = new VideoImageWindow(&top);
    pane->setGeometry(top.rect());
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    pane->setVideoSize(160, 60);
    QWindow* picture = pane->glView()->surface();
    QTRY_VERIFY(picture->isExposed());
    QSignalSpy toggles(pane, &VideoImageWindow::emitPlayOrPause);
    QSignalSpy full(pane, &VideoImageWindow::emitFullScreen);
    QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTRY_COMPARE(toggles.count(), 1);
    QTest::mouseDClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTRY_COMPARE(full.count(), 1);
    QVERIFY(pane->isFullScreen());
    QTest::keyClick(picture, Qt::Key_Escape);
    QTRY_VERIFY(!pane->isFullScreen());
}

REELKIT_TEST_MAIN(PlayerViewTest)
#include "tst_x11_player_view.moc"

// A Converted row: what its probe shows (durations of an hour and of more than
// a day included), its two layouts, renaming its file, and a thumbnail and a
// rename button that follow the file on disk without repainting in a loop.
#include "testenv.h"
#include "libraryfixtures.h"
#include "mediafixtures.h"

#include "apppaths.h"
#include "convertedbar.h"
#include "downedvideoinfowidget.h"
#include "mouseimagewidget.h"
#include "qimagebutton.h"
#include "retractlabel.h"
#include "ui_convertedbar.h"
#include "ui_downedvideoinfowidget.h"

#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    // Read directly by the test, which compares it with the number of paints it allows.
    int paints = 0;
    // Returns false so that the event still reaches the widget: counting must not change how the
    // row paints.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Reads the XML directly, after pending writes are flushed. A list file that does not parse gives
// an empty result, the same as a list without items.
QStringList listedPaths()
{
    LibraryModel::flushAllWrites();
    QDomDocument doc;
    if (!doc.setContent(TestEnv::readAll(AppPaths::dataFile(AppPaths::DataFile::ConvertedList))))
        return QStringList();
    QStringList paths;
    for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("item")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("item")))
        paths << e.attribute(QStringLiteral("filepath"));
    return paths;
}

} // namespace

class TestConvertedRow : public QObject
{
    Q_OBJECT

private:
    ClipFolder m_media;

    // The row has no page and no parent, so the caller owns it. Setting the path starts the probe,
    // which ends later; tests needing its results wait for probed(). The layout numbers below
    // depend on the width of 739.
    std::unique_ptr<ConvertedBar> makeRow(const QString& path)
    {
        std::unique_ptr<ConvertedBar> row(new ConvertedBar);
        row->resize(739, 98);
        row->SetVideoPath(path);
        return row;
    }
    // QFile::copy() does not overwrite, so a copy left by an earlier data row is removed first. An
    // empty path is returned when the copying fails.
    QString copyOfClip(const QString& name)
    {
        const QString path = m_media.filePath(name);
        QFile::remove(path);
        return QFile::copy(m_media.clip(), path) ? path : QString();
    }

private slots:
    void initTestCase();
    void init();

    void probeFillsTheRow_data();
    void probeFillsTheRow();
    void layouts_data();
    void layouts();
    void pressMarksTheRowBeforeItSignals();
    void rename_data();
    void rename();
    void fileStatusFollowsTheFile_data();
    void fileStatusFollowsTheFile();
};

void TestConvertedRow::initTestCase()
{
    QVERIFY(m_media.make());
}

void TestConvertedRow::init()
{
    TestEnv::freshResources();
}

void TestConvertedRow::probeFillsTheRow_data()
{
    QTest::addColumn<QString>("rate");    // frames per second of the pattern
    QTest::addColumn<QString>("seconds"); // length
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("time");    // the duration text
    QTest::newRow("a second, large picture") << "25" << "1" << "640x480" << "00:01";
    // The fraction is dropped, not rounded: 3599.5 seconds give 59:59, where rounding up would
    // already give an hour.
    QTest::newRow("just under an hour") << "2" << "3599.5" << "32x32" << "59:59";
    QTest::newRow("just over an hour") << "2" << "3600.5" << "32x32" << "01:00:00";
    // 86460 seconds are 24 hours and one minute; the hours run on past 23 instead of starting
    // again at 0. One frame a minute keeps such a long clip to about 1441 frames.
    QTest::newRow("more than a day") << "1/60" << "86460" << "32x32" << "24:01:00";
}

void TestConvertedRow::probeFillsTheRow()
{
    QFETCH(QString, rate);
    QFETCH(QString, seconds);
    QFETCH(QString, size);
    QFETCH(QString, time);
    // The data row's name becomes the file name with its spaces turned into dashes, so each case
    // has its own file.
    const QString path = m_media.filePath(QStringLiteral("%1.mkv").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
    // The picture is a pattern that ffmpeg generates itself, so no input file is needed; the fast
    // preset keeps the long clips quick to encode.
    QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1:rate=%2").arg(size, rate),
                                   "-t", seconds, "-c:v", "libx264", "-preset", "ultrafast", path}));
    auto row = makeRow(path);
    QCOMPARE(row->getVideoName(), QFileInfo(path).fileName());
    QTRY_VERIFY_WITH_TIMEOUT(row->probed(), 20000);
    Ui::DownedVideoinfoWidget* info = row->form()->m_infoWidget->form();
    // The probe fills both duration labels, whichever the layout shows, so switching the layout
    // later needs no new probe.
    QCOMPARE(info->m_time->text(), time);
    QCOMPARE(info->m_timebottom->text(), time);
    // The row writes the size with an asterisk: 640x480 is shown as 640*480.
    QCOMPARE(info->m_resolution->text(), QString(size).replace('x', '*'));
    QCOMPARE(info->m_format->text(), QStringLiteral("mkv"));
    // The row keeps a copy no larger than the frame it shows at the screen's
    // density (1 here).
    const QSize shown = row->form()->m_videoIconWidget->frameRect().size();
    QCOMPARE(row->thumbnailLimit(), shown);
    QVERIFY(!row->thumbnail().isNull());
    QVERIFY(row->thumbnail().width() <= shown.width());
    QVERIFY(row->thumbnail().height() <= shown.height());
}

void TestConvertedRow::layouts_data()
{
    QTest::addColumn<bool>("tall");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("name");
    QTest::addColumn<QPoint>("info");
    QTest::addColumn<QRect>("thumbnail");
    // In the tall layout the name's width follows the row: 739 - 400 = 339 pixels.
    QTest::newRow("tall") << true << 98 << QRect(150, 12, 739 - 400, 22) << QPoint(150, 37) << QRect(30, 10, 111, 79);
    // Here the name has a fixed width of 170, and the info moves beside it, to x 300, instead of
    // below it.
    QTest::newRow("short") << false << 47 << QRect(100, 12, 170, 22) << QPoint(300, 8) << QRect(30, 5, 52, 36);
}

void TestConvertedRow::layouts()
{
    QFETCH(bool, tall);
    QFETCH(int, height);
    QFETCH(QRect, name);
    QFETCH(QPoint, info);
    QFETCH(QRect, thumbnail);
    auto row = makeRow(copyOfClip(QStringLiteral("layout.mp4")));
    // The opposite layout is applied first, so the checks cover a real switch and the other
    // layout's positions must all be undone.
    row->setBarHeightMAX(!tall);
    row->setBarHeightMAX(tall);
    row->show();
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    QTest::qWait(50); // the file status is applied after the first paint
    QCOMPARE(row->height(), height);
    QCOMPARE(row->form()->m_labVideoName->geometry(), name);
    QCOMPARE(row->form()->m_infoWidget->pos(), info);
    QCOMPARE(row->form()->m_infoWidget->height(), 31);
    QCOMPARE(row->form()->m_infoWidget->form()->m_time->isVisibleTo(row.get()), tall);
    QCOMPARE(row->form()->m_infoWidget->form()->m_timebottom->isVisibleTo(row.get()), !tall);
    QCOMPARE(row->form()->m_videoIconWidget->geometry(), thumbnail);
    QImageButton* close = row->form()->m_btnClose;
    // The button keeps 15 pixels between its right edge and that of the row, whatever its own
    // width.
    QCOMPARE(close->pos(), QPoint(739 - close->width() - 15, 7));
    // The buttons show only while the pointer is over the row.
    QVERIFY(!close->isVisible());
    // Enter and leave are sent by hand, so the result does not depend on where the real pointer
    // is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(row.get(), &enter);
    QVERIFY(close->isVisible());
    QVERIFY(row->form()->m_btnEdit->isVisible());
    QCOMPARE(row->mouseState(), CONVERTED_MOUSE_HOVER);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row.get(), &leave);
    QVERIFY(!close->isVisible());
    QCOMPARE(row->mouseState(), CONVERTED_MOUSE_NORMAL);
}

void TestConvertedRow::pressMarksTheRowBeforeItSignals()
{
    auto row = makeRow(copyOfClip(QStringLiteral("press.mp4")));
    QStringList seen;
    // The state is read inside the handler. A row that marked itself only after emitting would log
    // a different number here.
    connect(row.get(), &ConvertedBar::emitMousePress, this, [&] { seen << QStringLiteral("press:%1").arg(row->mouseState()); });
    connect(row.get(), &ConvertedBar::emitshowTreeMenu, this, [&] { seen << QStringLiteral("menu"); });
    QTest::mousePress(row.get(), Qt::RightButton, Qt::NoModifier, QPoint(400, 20));
    QTest::mousePress(row.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
    // A right press sends the press first and then the menu request, so the row is already marked
    // when the menu is prepared. A left press sends no menu request.
    QCOMPARE(seen, (QStringList{"press:2", "menu", "press:2"}));
    // Leaving does not unmark a pressed row; only the page does.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row.get(), &leave);
    QCOMPARE(row->mouseState(), CONVERTED_MOUSE_PRESSED);
    row->setMouseState(CONVERTED_MOUSE_NORMAL);
    QCOMPARE(row->mouseState(), CONVERTED_MOUSE_NORMAL);
}

void TestConvertedRow::rename_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("free name") << false;
    QTest::newRow("name taken") << true;
}

void TestConvertedRow::rename()
{
    QFETCH(bool, targetExists);
    // A new folder for each case, so "holiday.mp4" exists only where the test puts it. It is
    // declared before the row and therefore outlives it.
    QTemporaryDir folder(TestEnv::home() + QStringLiteral("/rename-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("clip_Lumenforge.mp4"));
    QVERIFY(QFile::copy(m_media.clip(), path));
    const QString target = folder.filePath(QStringLiteral("holiday.mp4"));
    if (targetExists)
        QVERIFY(TestEnv::writeAll(target, "another file"));
    auto row = makeRow(path);
    QTRY_VERIFY_WITH_TIMEOUT(row->probed(), 10000);

    row->OnBtnEdit();
    RetractLabel* label = row->form()->m_labVideoName;
    QVERIFY(label->editor());
    // The editor offers the name without its extension, and the extension is put back on
    // accepting: "holiday" becomes holiday.mp4.
    QCOMPARE(label->editor()->text(), QStringLiteral("clip_Lumenforge"));
    label->editor()->setText(QStringLiteral("holiday"));
    label->RenameOK();

    if (!targetExists) {
        QCOMPARE(row->getVideoPath(), target);
        QCOMPARE(row->getVideoName(), QStringLiteral("holiday.mp4"));
        QVERIFY(!QFile::exists(path));
        QVERIFY(QFile::exists(target));
        QCOMPARE(label->text(), QStringLiteral("holiday.mp4"));
        // This row belongs to no page and was never listed, yet the list file names the new path
        // after the rename.
        QCOMPARE(listedPaths(), QStringList{target});
    } else {
        // Refused: both files as they were, the old name back on the label,
        // nothing listed.
        QCOMPARE(row->getVideoPath(), path);
        QCOMPARE(row->getVideoName(), QStringLiteral("clip_Lumenforge.mp4"));
        QVERIFY(QFile::exists(path));
        // The content is compared, not just the existence, since an overwritten target would exist
        // as well.
        QCOMPARE(TestEnv::readAll(target), QByteArray("another file"));
        QCOMPARE(label->text(), QStringLiteral("clip_Lumenforge.mp4"));
        QCOMPARE(listedPaths(), QStringList());
    }
}

void TestConvertedRow::fileStatusFollowsTheFile_data()
{
    QTest::addColumn<bool>("tall");
    QTest::newRow("tall") << true;
    QTest::newRow("short") << false;
}

void TestConvertedRow::fileStatusFollowsTheFile()
{
    QFETCH(bool, tall);
    const QString path = copyOfClip(QStringLiteral("status.mp4"));
    auto row = makeRow(path);
    row->setBarHeightMAX(tall);
    QTRY_VERIFY_WITH_TIMEOUT(row->probed(), 10000);
    row->show();
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    QImageButton* edit = row->form()->m_btnEdit;
    MouseImageWidget* thumb = row->form()->m_videoIconWidget;
    const QSize thumbSize = thumb->size();
    QTRY_VERIFY(edit->isEnabled());
    QSignalSpy play(row.get(), &ConvertedBar::emitVideoPlay);

    PaintCounter counter;
    // Installed once the row has been shown and its button enabled, so the first paints are not
    // counted.
    row->installEventFilter(&counter);
    QVERIFY(QFile::remove(path));
    // A paint makes the row look at its file again, but the result is applied afterwards, hence
    // the waiting check on the next line.
    row->repaint();
    QTRY_VERIFY(!edit->isEnabled());
    row->VideoStartPlay();
    QCOMPARE(play.size(), 0);
    // Showing the change neither resizes the thumbnail nor paints the row again and again.
    QTest::qWait(300);
    QCOMPARE(thumb->size(), thumbSize);
    // Two paints at most: the one requested above and one for showing the change. If applying the
    // status set off further paints, 300 ms would push the count well past that.
    QVERIFY2(counter.paints <= 2, qPrintable(QString::number(counter.paints)));

    QVERIFY(QFile::copy(m_media.clip(), path));
    // The file is back under the same path. The row notices at its next paint, without the path
    // being set again.
    row->repaint();
    QTRY_VERIFY(edit->isEnabled());
    QCOMPARE(thumb->size(), thumbSize);
    row->VideoStartPlay();
    // One signal in total, so the attempt made while the file was missing has not been sent late
    // either.
    QCOMPARE(play.size(), 1);
    QCOMPARE(play.at(0).at(0).toString(), path);
}

REELKIT_TEST_MAIN(TestConvertedRow)
#include "tst_library_converted_row.moc"

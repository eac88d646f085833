// A Downloaded row: its probe, the conversion keys and output names, the
// conversion states with the real converter, and renaming its file.
#include "testenv.h"
#include "libraryfixtures.h"
#include "mediafixtures.h"

#include "apppaths.h"
#include "downedvideoinfowidget.h"
#include "formatcatalogue.h"
#include "mediaclock.h"
#include "mediaconverterthread.h"
#include "mediaprobe.h"
#include "medialistfile.h"
#include "mouseimagewidget.h"
#include "preferences.h"
#include "qimagebutton.h"
#include "retractlabel.h"
#include "ui_downedvideoinfowidget.h"
#include "ui_videoconvertbar.h"
#include "videoconvertbar.h"

#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

// Drives real conversion rows over generated media and checks what a row shows, what ends up on
// disk and what state the process-wide converter is left in. Each test function gets its own
// output folder and data directory before it runs, and afterwards the converter must be idle
// again, because a start while it is busy is refused. The conversion tests start a job, wait for
// progress above zero so that a run is really under way, then pause, cancel, finish or destroy the
// row. Checks placed straight after a call, with no event loop in between, demand that the call
// did its work before returning.
class TestLibraryRow : public QObject
{
    Q_OBJECT

private:
    ClipFolder m_media; // its clip lasts 1 s and converts in a moment
    QString m_long;   // long enough to be paused and cancelled
    QString m_out;    // the converted-files folder

    // The row is returned without being shown, which is why the tests ask isVisibleTo(row) and not
    // isVisible(): the latter is false for every child of a hidden window. The caller owns the
    // row, so it is also destroyed when a failed check leaves the test early.
    std::unique_ptr<VideoConvertBar> makeRow(const QString& path, const QString& url = QString())
    {
        std::unique_ptr<VideoConvertBar> row(new VideoConvertBar);
        row->resize(756, 98);
        row->setVideoPath(path);
        row->setURL(url);
        return row;
    }
    // Hidden and system files are listed too, so a temporary or partial file left beside the
    // output also breaks a comparison with the empty list. A folder that does not exist gives an
    // empty list as well.
    static QStringList outputs(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // qWaitFor() keeps the event loop running while it asks for the state, so signals queued from
    // the converter's thread are still delivered. The result is false when ms runs out first.
    static bool waitIdle(int ms = 20000)
    {
        return QTest::qWaitFor([] { return ConverterThreadState::GetInstance()->GetThreadState() == CONVERTER_STATE_IDLE; }, ms);
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keys_data();
    void keys();
    void outputNames_data();
    void outputNames();
    void durationText_data();
    void durationText();
    void probeFillsTheRow();
    void statesWithExactlyOneHandOver();
    void failingConversionEndsIdle_data();
    void failingConversionEndsIdle();
    void cancelRemovesTheOutput();
    void deletingAConvertingRowStopsIt();
    void theConversionIsTheRecords();
    void convertButtonsFollowTheConverter();
    void rename_data();
    void rename();
    void missingFileShowsTheWarning();
    void renamedBeforeItsProbeAnswers();
    void compactDateIsTheFilesTime();
    void thumbnailFillsItsFrame_data();
    void thumbnailFillsItsFrame();
};

void TestLibraryRow::initTestCase()
{
    QVERIFY(m_media.make());
    // Both lavfi sources are endless; the -t after the inputs limits the output to 30 s. That
    // gives 30 x 25 = 750 frames to encode, and the 00:30 that probeFillsTheRow() expects.
    m_long = m_media.filePath(QStringLiteral("long.mkv"));
    // Codecs no target carries as they are, so that every conversion encodes.
    QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25", "-f", "lavfi", "-i",
                                   "sine=frequency=440", "-t", "30", "-c:v", "mpeg4", "-q:v", "5",
                                   "-c:a", "libmp3lame", "-shortest", m_long}));
}

void TestLibraryRow::init()
{
    // currentTestFunction() names the function and not its data row, so all rows of one table
    // share this folder. Removing it first keeps the outputs of one row from changing the free
    // names of the next, and leaves it to the conversion to create the folder.
    m_out = m_media.filePath(QStringLiteral("out-%1").arg(QTest::currentTestFunction()));
    QDir(m_out).removeRecursively();
    Preferences::Instance()->SetUserPreferences(KEY_CONVERTER_PATH, m_out);
    AppPaths::setDataDirForTesting(m_media.filePath(QStringLiteral("data-%1").arg(QTest::currentTestFunction())));
}

// Runs after a failed test too. The test's own rows are already destroyed by then, so this waits
// only for a converter that is still winding down.
void TestLibraryRow::cleanup()
{
    QVERIFY(waitIdle());
}

void TestLibraryRow::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("known");
    QTest::newRow("mp4") << "mp4" << "mp4" << 25 << true;
    QTest::newRow("MP4 in capitals") << "MP4" << "mp4" << 25 << true;
    QTest::newRow("avi") << "avi" << "avi" << 9 << true;
    // Codes of their own only where the row's code cannot tell two profiles
    // of one extension apart.
    QTest::newRow("havi") << "havi" << "avi" << 102 << true;
    // The same code as avi: a code means something only together with its extension, so the two
    // must be compared as a pair.
    QTest::newRow("flv") << "flv" << "flv" << 9 << true;
    QTest::newRow("hlv") << "hlv" << "flv" << 10 << true;
    QTest::newRow("mpg") << "mpg" << "mpg" << 10 << true;
    QTest::newRow("vcd") << "vcd" << "mpg" << 120 << true;
    QTest::newRow("dvd") << "dvd" << "mpg" << 121 << true;
    QTest::newRow("3gp") << "3gp" << "3gp" << 0 << true;
    QTest::newRow("webm") << "WebM" << "webm" << 0 << true;
    QTest::newRow("mka") << "mka" << "mka" << 10 << true;
    // An unknown key still carries code 10, which mpg, hlv and mka have as well. Callers can tell
    // it by the known flag or the empty extension, never by the code; 0 is no sign of failure
    // either, since 3gp and webm use it.
    QTest::newRow("unknown") << "xyz" << "" << 10 << false;
    QTest::newRow("empty") << "" << "" << 10 << false;
}

void TestLibraryRow::keys()
{
    QFETCH(QString, key);
    QFETCH(QString, extension);
    QFETCH(int, code);
    QFETCH(bool, known);
    const ConversionTarget t = conversionTarget(key);
    QCOMPARE(t.extension, extension);
    QCOMPARE(t.code, code);
    QCOMPARE(t.known, known);
    // Exactly the keys the Downloaded row knows, no more.
    QStringList all = conversionKeys();
    // Sorting takes the order of conversionKeys() out of the comparison. A key listed twice would
    // still fail, because the lists are compared element by element.
    all.sort();
    QCOMPARE(all, (QStringList{"3g2", "3gp", "aac", "ac3", "aiff", "asf", "avi", "dvd", "f4v", "flac", "flv",
                               "havi", "hlv", "m4a", "m4b", "m4r", "m4v", "mka", "mkv", "mov", "mp3", "mp4",
                               "mpg", "ogg", "swf", "ts", "vcd", "vob", "wav", "webm", "wma", "wmv"}));
}

void TestLibraryRow::outputNames_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    // The source folder need not exist, since only the base name of the path goes into the result.
    QTest::newRow("free") << "/v/My clip.flv" << QStringList{} << "My clip_Lumenforge.mp4";
    QTest::newRow("taken once") << "/v/My clip.flv" << QStringList{"My clip_Lumenforge.mp4"} << "My clip_Lumenforge(1).mp4";
    QTest::newRow("taken twice") << "/v/My clip.flv" << QStringList{"My clip_Lumenforge.mp4", "My clip_Lumenforge(1).mp4"}
                                 << "My clip_Lumenforge(2).mp4";
    // The search starts at the plain name and takes the first free one, so a lone (1) does not
    // lead to (2). The base name loses only its last suffix: a.b.flv gives a.b and not a.
    QTest::newRow("a gap is not filled from the top") << "/v/a.b.flv" << QStringList{"a.b_Lumenforge(1).mp4"}
                                                       << "a.b_Lumenforge.mp4";
    QTest::newRow("other extension does not count") << "/v/x.mp4" << QStringList{"x_Lumenforge.avi"} << "x_Lumenforge.mp4";
}

void TestLibraryRow::outputNames()
{
    QFETCH(QString, source);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    for (const QString& name : existing)
        QVERIFY(TestEnv::writeAll(folder.filePath(name), "x"));
    // The result lies in the folder passed in, not beside the source, and the extension comes from
    // the third argument.
    QCOMPARE(VideoConvertBar::outputPathFor(folder.path(), source, QStringLiteral("mp4")), folder.filePath(expected));
}

void TestLibraryRow::durationText_data()
{
    QTest::addColumn<quint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << quint64(0) << "00:00";
    QTest::newRow("under an hour") << quint64(3599) << "59:59";
    QTest::newRow("an hour") << quint64(3600) << "01:00:00";
    QTest::newRow("a day") << quint64(86400) << "24:00:00";
    // 360061 = 100 x 3600 + 60 + 1. The hours grow to three digits; they neither wrap at a day nor
    // stop at 99.
    QTest::newRow("a hundred hours") << quint64(360061) << "100:01:01";
}

void TestLibraryRow::durationText()
{
    QFETCH(quint64, seconds);
    QFETCH(QString, text);
    // The input is in microseconds, and 999999 brings it to just short of the next second. 3599
    // becomes 3599999999, which must still read 59:59: the fraction is cut off, not rounded.
    QCOMPARE(MediaClock::durationText(seconds * 1000000ULL + 999999ULL), text);
}

void TestLibraryRow::probeFillsTheRow()
{
    auto row = makeRow(m_long);
    // The row shows its name at once; the probe fills in the rest.
    QCOMPARE(row->getVideoName(), QStringLiteral("long.mkv"));
    // The waiting macro runs the event loop, which the probe's answer needs. The name has to be
    // compared before this line, or it would not show that the name is there without the probe.
    QTRY_VERIFY_WITH_TIMEOUT(row->probed(), 10000);
    Ui::DownedVideoinfoWidget* info = row->form()->m_infoWidget->form();
    QCOMPARE(info->m_time->text(), QStringLiteral("00:30"));
    QCOMPARE(info->m_resolution->text(), QStringLiteral("640*480"));
    QCOMPARE(info->m_format->text(), QStringLiteral("mkv"));
    QVERIFY(!row->thumbnail().isNull());
    // No larger than the big frame at the screen's density (1 here).
    QCOMPARE(row->thumbnailLimit(), VideoConvertBar::kThumbnailSize / 2);
    QVERIFY(row->thumbnail().width() <= row->thumbnailLimit().width());
    QVERIFY(row->thumbnail().height() <= row->thumbnailLimit().height());

    // A file the engine cannot read: no thumbnail, a zero duration.
    const QString text = m_media.filePath(QStringLiteral("notes.mp4"));
    QVERIFY(TestEnv::writeAll(text, "not a video"));
    auto bad = makeRow(text);
    // probed() turns true for a failed probe as well, so it says only that an answer came. Whether
    // the file could be read shows in the thumbnail and the duration.
    QTRY_VERIFY_WITH_TIMEOUT(bad->probed(), 10000);
    QVERIFY(bad->thumbnail().isNull());
    QCOMPARE(bad->form()->m_infoWidget->form()->m_time->text(), QStringLiteral("00:00"));
}

void TestLibraryRow::statesWithExactlyOneHandOver()
{
    auto row = makeRow(m_long);
    QTRY_VERIFY_WITH_TIMEOUT(row->probed(), 10000);
    // Connected before the start, so that an early hand-over would be counted too.
    QSignalSpy handed(row.get(), &VideoConvertBar::emitConvertedVideo);
    row->StartToConvertVideo(QStringLiteral("MP4"));
    // Read with no event loop in between, so the start has to set the state, create the folder and
    // choose the output name before it returns.
    QCOMPARE(row->convertState(), ConversionJob::Converting);
    QVERIFY(QDir(m_out).exists()); // the missing folder was made
    QCOMPARE(row->outputPath(), m_out + QStringLiteral("/long_Lumenforge.mp4"));
    QCOMPARE(row->form()->m_labelFormatTo->text(), QStringLiteral("mkv --> mp4"));
    QVERIFY(row->form()->m_btnPause->isVisibleTo(row.get()));
    QVERIFY(!row->form()->m_btnConvert->isVisibleTo(row.get()));
    // The edit button opens the rename editor, and a source being read by the converter must not
    // change its name.
    QVERIFY(!row->form()->m_btnEdit->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(row->conversionJob()->progress() > 0, 20000);
    row->OnPauseConvert();
    QCOMPARE(row->convertState(), ConversionJob::Paused);
    QCOMPARE(ConverterThreadState::GetInstance()->GetThreadState(), CONVERTER_STATE_PAUSED);
    QVERIFY(row->form()->m_btnPaly->isVisibleTo(row.get()));
    QVERIFY(!row->form()->m_btnPause->isVisibleTo(row.get()));
    // The wait below runs the event loop for longer than one poll of the row, so a bar that was
    // still being fed would move away from this value.
    const float frozen = row->form()->m_progressBar->getValue();
    QTest::qWait(1200);
    QCOMPARE(row->form()->m_progressBar->getValue(), frozen);

    row->OnContinueConvert();
    QCOMPARE(row->convertState(), ConversionJob::Converting);
    QTRY_COMPARE_WITH_TIMEOUT(row->convertState(), ConversionJob::Done, 60000);
    // One hand-over for the whole run, although it was paused and continued on the way.
    QCOMPARE(handed.size(), 1);
    QCOMPARE(handed.at(0).at(0).toString(), row->outputPath());
    QVERIFY(QFileInfo(row->outputPath()).size() > 0);
    QCOMPARE(MediaFixtures::probeStreams(row->outputPath()), (QStringList{"video", "audio"}));
    QVERIFY(row->form()->m_labSucessImage->isVisibleTo(row.get()));
    QVERIFY(row->form()->m_btnConvert->isVisibleTo(row.get()));
    // The poll and the end signal never announce it twice.
    QTest::qWait(1200);
    QCOMPARE(handed.size(), 1);

    // A done row converts again under the next free name.
    row->StartToConvertVideo(QStringLiteral("mp4"));
    // The first result is still in the folder, so its name is taken and the second run moves on to
    // (1).
    QCOMPARE(row->outputPath(), m_out + QStringLiteral("/long_Lumenforge(1).mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(row->conversionJob()->progress() > 0, 20000);
    row->OnCancelConvert();
    QVERIFY(!QFile::exists(row->outputPath()));
    // Cancelling removes the output of the cancelled run only; the finished file of the earlier
    // run has to survive it.
    QVERIFY(QFile::exists(m_out + QStringLiteral("/long_Lumenforge.mp4")));
}

void TestLibraryRow::failingConversionEndsIdle_data()
{
    QTest::addColumn<QString>("source"); // "text": a text file named .mp4
    QTest::addColumn<QString>("key");
    QTest::newRow("not a video") << "text" << "avi";
    // The source is a good clip here, so the key alone makes the conversion fail.
    QTest::newRow("unknown key") << "clip" << "xyz";
}

void TestLibraryRow::failingConversionEndsIdle()
{
    QFETCH(QString, source);
    QFETCH(QString, key);
    QString path = m_media.clip();
    if (source == QLatin1String("text")) {
        path = m_media.filePath(QStringLiteral("fake.mp4"));
        QVERIFY(TestEnv::writeAll(path, "this is text, not a video\n"));
    }
    auto row = makeRow(path);
    QSignalSpy handed(row.get(), &VideoConvertBar::emitConvertedVideo);
    row->StartToConvertVideo(key);
    // Idle is also the state before a start, so this can pass at once when a start is refused. The
    // waits that follow leave time for a late end signal, which must neither change the state nor
    // hand a file over.
    QTRY_COMPARE_WITH_TIMEOUT(row->convertState(), ConversionJob::Idle, 20000);
    QVERIFY(waitIdle());
    QTest::qWait(700); // one more poll
    QCOMPARE(row->convertState(), ConversionJob::Idle);
    QCOMPARE(handed.size(), 0);
    // A failure leaves a text behind, whereas a cancelled conversion leaves none; see
    // cancelRemovesTheOutput().
    QVERIFY(!row->failureText().isEmpty());
    QVERIFY(row->form()->m_labelFormatTo->isVisibleTo(row.get()));
    QVERIFY(!row->form()->m_labSucessImage->isVisibleTo(row.get()));
    QCOMPARE(outputs(m_out), QStringList());
    // It can be started again.
    QVERIFY(row->form()->m_btnConvert->isVisibleTo(row.get()));
}

void TestLibraryRow::cancelRemovesTheOutput()
{
    auto row = makeRow(m_long);
    QSignalSpy handed(row.get(), &VideoConvertBar::emitConvertedVideo);
    row->StartToConvertVideo(QStringLiteral("avi"));
    QTRY_VERIFY_WITH_TIMEOUT(row->conversionJob()->progress() > 0, 20000);
    row->OnPauseConvert();
    // Cancels out of the paused state. The checks below follow without an event loop, so the call
    // must have ended the paused run, let go of the thread and deleted the partial file by the
    // time it returns.
    row->OnCancelConvert();
    QCOMPARE(row->convertState(), ConversionJob::Idle);
    QCOMPARE(ConverterThreadState::GetInstance()->GetThreadState(), CONVERTER_STATE_IDLE);
    QVERIFY(!row->converterThread());
    QCOMPARE(outputs(m_out), QStringList());
    // Gives an end signal that was already queued the chance to arrive; it must not count as a
    // finished conversion or leave a failure text.
    QTest::qWait(700);
    QCOMPARE(handed.size(), 0);
    QVERIFY(row->failureText().isEmpty());
}

void TestLibraryRow::deletingAConvertingRowStopsIt()
{
    auto row = makeRow(m_long);
    row->StartToConvertVideo(QStringLiteral("mkv"));
    QTRY_VERIFY_WITH_TIMEOUT(row->conversionJob()->progress() > 0, 20000);
    // The row is the only holder of its record here, so its destruction ends the record and with
    // it the conversion. Both checks run at once, which means the destructor has to wait for the
    // converter instead of merely asking it to stop.
    row.reset();
    QCOMPARE(ConverterThreadState::GetInstance()->GetThreadState(), CONVERTER_STATE_IDLE);
    QCOMPARE(outputs(m_out), QStringList());
}

void TestLibraryRow::theConversionIsTheRecords()
{
    // Two rows over one record show its one conversion: what either does,
    // both show; a row that goes takes nothing with it; the record that goes
    // stops it.
    auto a = makeRow(m_long);
    // A hold of the test's own, next to those of the rows. With it the conversion can outlive all
    // the rows, and the last step can end it on purpose.
    LibraryRecordPtr record = a->record();
    auto b = std::make_unique<VideoConvertBar>();
    b->resize(756, 98);
    b->setRecord(record);
    a->StartToConvertVideo(QStringLiteral("mkv"));
    // Nothing was started on b; it shows the state of the record it shares with a.
    QCOMPARE(b->convertState(), ConversionJob::Converting);
    QVERIFY(b->form()->m_btnStop->isVisibleTo(b.get()));
    QCOMPARE(b->conversionJob(), record->conversion());
    QTRY_VERIFY_WITH_TIMEOUT(record->conversion()->progress() > 0, 20000);
    // The bar may lag behind the job, so the comparison is repeated until both agree. The cast is
    // there because getValue() is a float and QCOMPARE wants one type on both sides.
    QTRY_COMPARE(b->form()->m_progressBar->getValue(), float(record->conversion()->progress()));

    b->OnPauseConvert();
    QCOMPARE(a->convertState(), ConversionJob::Paused);
    QVERIFY(a->form()->m_btnPaly->isVisibleTo(a.get()));
    QVERIFY(!a->form()->m_btnEdit->isEnabled());

    a.reset(); // the record lives on in b
    // Row a started the conversion, yet it stays paused and is not cancelled when a goes: b and
    // the test still hold the record.
    QCOMPARE(record->convertState(), ConversionJob::Paused);
    QCOMPARE(ConverterThreadState::GetInstance()->GetThreadState(), CONVERTER_STATE_PAUSED);
    // A row made now shows the conversion as it stands.
    auto c = std::make_unique<VideoConvertBar>();
    c->setRecord(record);
    // c receives no change signal for a pause that happened before it existed, so setRecord() has
    // to bring buttons, bar and label to the current state by itself.
    QVERIFY(c->form()->m_btnPaly->isVisibleTo(c.get()));
    QVERIFY(c->form()->m_progressBar->isVisibleTo(c.get()));
    QCOMPARE(c->form()->m_labelFormatTo->text(), QStringLiteral("mkv --> mkv"));

    c->OnContinueConvert();
    QCOMPARE(b->convertState(), ConversionJob::Converting);
    b.reset();
    c.reset();
    // No row is left, but the record is still held here, so the conversion carries on without
    // anything showing it.
    QCOMPARE(record->convertState(), ConversionJob::Converting);
    record.reset(); // the last holder: the conversion stops and leaves nothing
    QCOMPARE(ConverterThreadState::GetInstance()->GetThreadState(), CONVERTER_STATE_IDLE);
    QCOMPARE(outputs(m_out), QStringList());
}

void TestLibraryRow::convertButtonsFollowTheConverter()
{
    auto a = makeRow(m_long);
    auto b = makeRow(m_media.clip());
    QTRY_VERIFY(b->form()->m_btnConvert->isEnabled());
    a->StartToConvertVideo(QStringLiteral("mp4"));
    // The button of b follows the converter through the event loop and not within the start of a,
    // hence the repeated check.
    QTRY_VERIFY(!b->form()->m_btnConvert->isEnabled());
    // A second start while the converter is busy is refused.
    b->StartToConvertVideo(QStringLiteral("mp4"));
    // The slot was called directly, past the disabled button, so the refusal comes from the start
    // itself. It leaves b idle with a reason to show and does not disturb a.
    QCOMPARE(b->convertState(), ConversionJob::Idle);
    QVERIFY(!b->failureText().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(a->conversionJob()->progress() > 0, 20000);
    a->OnCancelConvert();
    QTRY_VERIFY(b->form()->m_btnConvert->isEnabled());
}

void TestLibraryRow::rename_data()
{
    QTest::addColumn<QString>("newBase");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("free name") << "holiday" << false << true;
    QTest::newRow("target exists") << "holiday" << true << false;
}

void TestLibraryRow::rename()
{
    QFETCH(QString, newBase);
    QFETCH(bool, targetExists);
    QFETCH(bool, renamed);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("clip.mp4"));
    // Works on a copy, because a successful rename moves the file and the other tests still need
    // the shared clip.
    QVERIFY(QFile::copy(m_media.clip(), path));
    // Only the base name is typed into the editor; the row puts the old extension back, so holiday
    // becomes holiday.mp4.
    const QString target = folder.filePath(newBase + QStringLiteral(".mp4"));
    if (targetExists)
        QVERIFY(TestEnv::writeAll(target, "other"));
    auto row = makeRow(path, QStringLiteral("https://example.invalid/watch?v=1"));
    row->OnBtnEdit();
    RetractLabel* label = row->form()->m_labVideoName;
    QVERIFY(label->editor());
    label->editor()->setText(newBase);
    label->RenameOK();

    // The list has to be flushed before it is read, or the checks below could look at a file
    // without the new entry.
    QVERIFY(LibraryModel::flushAllWrites());
    const QString list = AppPaths::dataFile(AppPaths::DataFile::DownloadedList);
    if (renamed) {
        QCOMPARE(row->getVideoPath(), target);
        QCOMPARE(row->getVideoName(), newBase + QStringLiteral(".mp4"));
        QVERIFY(!QFile::exists(path));
        QVERIFY(TestEnv::readAll(list).contains(target.toUtf8()));
        // The entry must keep its address when its path changes.
        QVERIFY(TestEnv::readAll(list).contains("https://example.invalid/watch?v=1"));
    } else {
        QCOMPARE(row->getVideoPath(), path);
        QVERIFY(QFile::exists(path));
        // The content tells the two files apart: had the rename replaced the existing file, the
        // clip's bytes would be here.
        QCOMPARE(TestEnv::readAll(target), QByteArray("other"));
        QVERIFY(!TestEnv::readAll(list).contains(target.toUtf8()));
    }
}

void TestLibraryRow::missingFileShowsTheWarning()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("gone.mp4"));
    QVERIFY(QFile::copy(m_media.clip(), path));
    auto row = makeRow(path);
    QVERIFY(row->getFilePathDidExist());
    QVERIFY(QFile::remove(path));
    // This call looks at the disk again and also disables the buttons: the two checks after it run
    // without an event loop.
    QVERIFY(!row->getFilePathDidExist());
    QVERIFY(!row->form()->m_btnConvert->isEnabled());
    QVERIFY(!row->form()->m_btnEdit->isEnabled());
    QSignalSpy play(row.get(), &VideoConvertBar::emitVideoPlay);
    row->VideoStartPlay();
    QCOMPARE(play.size(), 0);
    // It comes back: the row follows at its next paint.
    QVERIFY(QFile::copy(m_media.clip(), path));
    // repaint() does nothing on a hidden widget, so the row has to be shown first.
    row->show();
    row->repaint();
    QTRY_VERIFY(row->form()->m_btnConvert->isEnabled());
}

void TestLibraryRow::renamedBeforeItsProbeAnswers()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("early.mp4"));
    QVERIFY(QFile::copy(m_media.clip(), path));
    auto row = makeRow(path);
    // Renamed before the event loop runs, so before the engine's answer for
    // the old name arrives.
    row->OnBtnEdit();
    RetractLabel* label = row->form()->m_labVideoName;
    QVERIFY(label->editor());
    label->editor()->setText(QStringLiteral("late"));
    label->RenameOK();
    // The path changes within RenameOK(), while the probe for the old name is still open.
    QCOMPARE(row->getVideoPath(), folder.filePath(QStringLiteral("late.mp4")));
    QTRY_VERIFY_WITH_TIMEOUT(row->probed(), 10000);
    Ui::DownedVideoinfoWidget* info = row->form()->m_infoWidget->form();
    // The clip lasts one second. An answer for the old path, where no file is left, must not
    // settle the row with a zero duration, no size and no picture.
    QCOMPARE(info->m_time->text(), QStringLiteral("00:01"));
    QVERIFY(info->m_resolution->text() != QLatin1String("0*0"));
    QVERIFY(!row->thumbnail().isNull());
}

void TestLibraryRow::compactDateIsTheFilesTime()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dated.mp4"));
    QVERIFY(QFile::copy(m_media.clip(), path));
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6));
    {
        // setFileTime() needs an open file, and the block closes it again before the row reads the
        // time.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    auto row = makeRow(path);
    // The date label checked below belongs to the compact form of the row, which false selects.
    row->setBarHeightMAX(false);
    QLabel* date = row->form()->m_infoWidget->form()->m_dtatebottom;
    QVERIFY(date->isVisibleTo(row.get()));
    QCOMPARE(date->text(), QStringLiteral("03/04/2021 05:06"));
}

void TestLibraryRow::thumbnailFillsItsFrame_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("big");
    QTest::newRow("16:9 in the tall frame") << QSize(320, 180) << true;
    QTest::newRow("16:9 in the short frame") << QSize(320, 180) << false;
    // If the aspect were kept, a portrait picture would leave bars at the left and right, and the
    // corner checks would meet the background.
    QTest::newRow("portrait") << QSize(180, 320) << true;
    QTest::newRow("square") << QSize(90, 90) << true;
}

// The picture is stretched over the whole frame (its aspect not kept): no
// bars of background beside or above it, nothing drawn outside the frame.
void TestLibraryRow::thumbnailFillsItsFrame()
{
    QFETCH(QSize, picture);
    QFETCH(bool, big);
    QImage image(picture, QImage::Format_RGB32);
    image.fill(Qt::red);
    MouseImageWidget icon;
    icon.setAllImage(AppPaths::resource(QStringLiteral("/image/Video_icon.png")), &image, QString());
    icon.setMAX(big);
    const QRect frame = icon.frameRect();
    // The big frame follows the widget's size, 11 pixels in from each side and 5 from top and
    // bottom; the small one is fixed at 40 x 30.
    QCOMPARE(frame, big ? QRect(11, 5, icon.width() - 22, icon.height() - 10) : QRect(6, 3, 40, 30));
    const QImage shot = icon.grab().toImage();
    for (const QPoint& at : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight(), frame.center(),
                             QPoint(frame.left(), frame.center().y()), QPoint(frame.center().x(), frame.top())})
        QCOMPARE(QColor(shot.pixel(at)), QColor(Qt::red));
    // A QRect's bottomRight() is its last pixel inside: for QRect(6, 3, 40, 30) that is (45, 32).
    // One step further, (46, 33), is therefore the first point outside and must not be red.
    for (const QPoint& at : {frame.topLeft() - QPoint(1, 1), frame.bottomRight() + QPoint(1, 1)})
        QVERIFY(QColor(shot.pixel(at)) != QColor(Qt::red));
}

REELKIT_TEST_MAIN(TestLibraryRow)
#include "tst_library_row.moc"

// The library's model without any window: the records of both pages over
// their list files, the search with each page's letter-case rule, removals
// (Delete ALL under a search writes the list once), clearing missing files,
// renaming, and the engine's answers for a renamed record; the list file
// written off the calling thread, in order, and finished when the models go.
#include "apppaths.h"
#include "formatcatalogue.h"
#include "librarymodel.h"
#include "mediafixtures.h"
#include "mediaprobe.h"
#include "testenv.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Checks what a model holds in memory against what its list file holds on disk. A model changes
// its rows at once and hands the file change to a writer shared by the models, so names() reads
// the rows, items() waits for the writer and reads the file, and itemsNow() reads it without
// waiting. init makes a new folder for each row, listed() fills it, and a second model often loads
// the result as the next start-up would. The favourites test uses the same folder for the user's
// catalogue. Declaring the kind here lets QVariant carry it as a test column.
Q_DECLARE_METATYPE(LibraryModel::Kind)

class CoreLibraryTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void loadKeepsTheListedFilesThatExist_data();
    void loadKeepsTheListedFilesThatExist();
    void searchRules_data();
    void searchRules();
    void removeShownWritesOnce_data();
    void removeShownWritesOnce();
    void removeOne();
    void clearMissingLeavesTheListFile();
    void rename_data();
    void rename();
    void probeAnswerForAnOldName();
    void unstorablePathRefused();
    void favouritesInTheCatalogue();
    void writesLeaveTheCallerAtOnce_data();
    void writesLeaveTheCallerAtOnce();
    void pendingWritesFinishWhenTheLastModelGoes();
    void modelsOverOneFileKeepTheirOrder();

private:
    QString media(const QString& name) const { return m_dir->filePath(QStringLiteral("media/") + name); }
    // The list file, once the changes made so far have reached it.
    QString listPath() const
    {
        // The flush makes it possible to read the file right after asking for its path. Tests that
        // hold the writer back must build the path themselves.
        LibraryModel::flushAllWrites();
        return m_dir->filePath(QStringLiteral("list.xml"));
    }
    // Makes the files and lists them through a model of the kind.
    std::unique_ptr<LibraryModel> listed(LibraryModel::Kind kind, const QStringList& names);
    static QStringList names(const LibraryModel& model, bool shownOnly = false);
    // filepath file names (and url) of the items in the list file, in order.
    // The file names the list file holds, once the writes landed (or now).
    QStringList items() const;
    // For tests that keep the writer busy, where waiting for it would block or hide the state they
    // look for.
    QStringList itemsNow() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void CoreLibraryTest::init()
{
    // QTemporaryDir replaces the X letters with a unique ending. The reset also removes the folder
    // of the row before, so each row starts without a list file.
    m_dir.reset(new QTemporaryDir(TestEnv::home() + QStringLiteral("/library-XXXXXX")));
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("media"))));
}

std::unique_ptr<LibraryModel> CoreLibraryTest::listed(LibraryModel::Kind kind, const QStringList& files)
{
    // The model is not loaded. It starts empty, and the additions below create the list file.
    std::unique_ptr<LibraryModel> model(new LibraryModel(kind, listPath()));
    for (const QString& n : files) {
        // An existing file is left alone: rename puts a real video there first, and removeOne
        // lists the same name twice.
        if (!QFileInfo::exists(media(n)))
            TestEnv::writeAll(media(n), "media");
        // Downloaded records get an address and Converted ones none, which the load test checks
        // for both kinds.
        model->add(media(n), kind == LibraryModel::Downloaded ? QStringLiteral("https://v.example/") + n : QString());
    }
    return model;
}

QStringList CoreLibraryTest::names(const LibraryModel& model, bool shownOnly)
{
    QStringList out;
    for (int i = 0; i < model.count(); ++i) {
        if (!shownOnly || model.isShown(i))
            out << model.at(i)->name;
    }
    return out;
}

QStringList CoreLibraryTest::items() const
{
    LibraryModel::flushAllWrites();
    return itemsNow();
}

QStringList CoreLibraryTest::itemsNow() const
{
    const QString path = m_dir->filePath(QStringLiteral("list.xml"));
    // The marker tells a missing file from a list without items, which would give an empty result.
    if (!QFileInfo::exists(path))
        return {QStringLiteral("<none>")};
    QDomDocument doc;
    // A file caught half written would show up here and not pass as a short list.
    if (!doc.setContent(TestEnv::readAll(path)))
        return {QStringLiteral("<unparsable>")};
    QStringList out;
    // Goes through the items in document order and keeps just the file name of each path, as the
    // folder differs from row to row.
    for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("item")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("item")))
        out << QFileInfo(e.attribute(QStringLiteral("filepath"))).fileName();
    return out;
}

void CoreLibraryTest::loadKeepsTheListedFilesThatExist_data()
{
    QTest::addColumn<LibraryModel::Kind>("kind");
    QTest::newRow("Downloaded") << LibraryModel::Downloaded;
    QTest::newRow("Converted") << LibraryModel::Converted;
}

void CoreLibraryTest::loadKeepsTheListedFilesThatExist()
{
    QFETCH(LibraryModel::Kind, kind);
    // The returned model is dropped at once; what counts is the list file it leaves behind.
    listed(kind, {"a.mp4", "b.mp4", "c.mp4"});
    // Removed between the two models, so the list still names a file that is gone when the next
    // one loads.
    QVERIFY(QFile::remove(media(QStringLiteral("b.mp4"))));
    LibraryModel next(kind, listPath());
    QSignalSpy added(&next, &LibraryModel::recordAdded);
    QCOMPARE(next.load(), 2);
    QCOMPARE(added.size(), 2);
    QCOMPARE(names(next), (QStringList{"a.mp4", "c.mp4"}));
    QCOMPARE(next.at(1)->url, kind == LibraryModel::Downloaded ? QStringLiteral("https://v.example/c.mp4") : QString());
    // Loading lists the files but does not examine them; that is left to a later probe.
    QVERIFY(!next.at(0)->probed);
    // The load also wrote the shorter list back, so b.mp4 is gone from the file and not just from
    // the rows.
    QCOMPARE(items(), (QStringList{"a.mp4", "c.mp4"}));
}

void CoreLibraryTest::searchRules_data()
{
    QTest::addColumn<LibraryModel::Kind>("kind");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{"Holiday.mp4", "holiday 2.mkv", "Work.MP4"};
    QTest::newRow("Downloaded: empty shows all") << LibraryModel::Downloaded << "" << all;
    QTest::newRow("Downloaded: any case") << LibraryModel::Downloaded << "HOLIDAY"
                                          << QStringList{"Holiday.mp4", "holiday 2.mkv"};
    // The extension is part of the searched name. "Work.MP4" matches because case is ignored; the
    // .mkv name does not.
    QTest::newRow("Downloaded: extension too") << LibraryModel::Downloaded << ".mp4"
                                               << QStringList{"Holiday.mp4", "Work.MP4"};
    QTest::newRow("Downloaded: nothing") << LibraryModel::Downloaded << "zzz" << QStringList{};
    QTest::newRow("Converted: empty shows all") << LibraryModel::Converted << "" << all;
    QTest::newRow("Converted: case counts") << LibraryModel::Converted << "holiday" << QStringList{"holiday 2.mkv"};
    QTest::newRow("Converted: other case matches nothing") << LibraryModel::Converted << "WORK" << QStringList{};
    // The same filter as in the Downloaded row, but here case counts and "Work.MP4" drops out.
    QTest::newRow("Converted: extension as written") << LibraryModel::Converted << ".mp4" << QStringList{"Holiday.mp4"};
}

void CoreLibraryTest::searchRules()
{
    QFETCH(LibraryModel::Kind, kind);
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    auto model = listed(kind, {"Holiday.mp4", "holiday 2.mkv", "Work.MP4"});
    QSignalSpy changed(model.get(), &LibraryModel::filterChanged);
    model->setFilter(filter);
    // An empty filter equals the one a new model has, so nothing changes and no signal is sent.
    QCOMPARE(changed.size(), filter.isEmpty() ? 0 : 1);
    QCOMPARE(names(*model, true), shown);
    QCOMPARE(model->shownCount(), shown.size());
    // The search hides, it never removes.
    QCOMPARE(model->count(), 3);
}

void CoreLibraryTest::removeShownWritesOnce_data()
{
    QTest::addColumn<LibraryModel::Kind>("kind");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("inFile");
    QTest::newRow("Downloaded: half under a search")
        << LibraryModel::Downloaded << "ODD" << QStringList{"even 0.mp4", "even 2.mp4"}
        << QStringList{"even 0.mp4", "even 2.mp4"};
    QTest::newRow("Converted: case counts") << LibraryModel::Converted << "odd"
                                            << QStringList{"even 0.mp4", "even 2.mp4"}
                                            << QStringList{"even 0.mp4", "even 2.mp4"};
    // "ODD" matches no name when case counts. With nothing shown, nothing is removed and the file
    // is not written.
    QTest::newRow("Converted: nothing shown, nothing goes")
        << LibraryModel::Converted << "ODD" << QStringList{"even 0.mp4", "odd 1.mp4", "even 2.mp4", "odd 3.mp4"}
        << QStringList{"even 0.mp4", "odd 1.mp4", "even 2.mp4", "odd 3.mp4"};
    // Removing the last rows deletes the list file; it does not leave a list without items.
    QTest::newRow("every row shown: the list file goes")
        << LibraryModel::Downloaded << "" << QStringList{} << QStringList{"<none>"};
}

void CoreLibraryTest::removeShownWritesOnce()
{
    QFETCH(LibraryModel::Kind, kind);
    QFETCH(QString, filter);
    QFETCH(QStringList, left);
    QFETCH(QStringList, inFile);
    listed(kind, {"even 0.mp4", "odd 1.mp4", "even 2.mp4", "odd 3.mp4"});
    // A second model has a write counter of its own, free of the four additions above. The listed
    // files exist, so load has nothing to drop and writes nothing either.
    LibraryModel model(kind, listPath());
    model.load();
    model.setFilter(filter);
    QSignalSpy removed(&model, &LibraryModel::recordsRemoved);
    // The result holds the row numbers from before the removal.
    const QVector<int> gone = model.removeShown();
    QCOMPARE(names(model), left);
    // items() waits for the writer, so the counter read after it is final.
    QCOMPARE(items(), inFile);
    // However many rows went, the list file was written at most once.
    QCOMPARE(model.listFile().writes(), gone.isEmpty() ? 0 : 1);
    // One signal carries the whole list of rows, so a view gets the numbers in one go.
    QCOMPARE(removed.size(), gone.isEmpty() ? 0 : 1);
    if (!gone.isEmpty())
        QCOMPARE(removed.at(0).at(0).value<QVector<int>>(), gone);
    // No media file is deleted.
    QVERIFY(QFileInfo::exists(media(QStringLiteral("odd 1.mp4"))));
}

void CoreLibraryTest::removeOne()
{
    // The same path twice makes two rows; the model does not merge them.
    auto model = listed(LibraryModel::Downloaded, {"a.mp4", "b.mp4", "a.mp4"});
    // Row 2 is the second a.mp4. The model drops exactly that row and keeps a, b, while the file
    // loses its first a.mp4 and keeps b, a.
    QVERIFY(model->remove(2));
    QCOMPARE(names(*model), (QStringList{"a.mp4", "b.mp4"}));
    // The file knows a row by its path: the first item of that path goes.
    QCOMPARE(items(), (QStringList{"b.mp4", "a.mp4"}));
    // Three rows were listed and two are left, so 5 lies past the end. Numbers outside the range
    // are refused and change nothing.
    QVERIFY(!model->remove(5));
    QVERIFY(!model->remove(-1));
}

void CoreLibraryTest::clearMissingLeavesTheListFile()
{
    auto model = listed(LibraryModel::Converted, {"a.mp4", "b.mp4", "c.mp4", "d.mp4"});
    QVERIFY(QFile::remove(media(QStringLiteral("b.mp4"))));
    QVERIFY(QFile::remove(media(QStringLiteral("d.mp4"))));
    const QByteArray before = TestEnv::readAll(listPath());
    // Read after listPath() has flushed, so the four additions are already counted.
    const int writes = model->listFile().writes();
    // Both numbers refer to the rows before the call: d.mp4 is reported as 3, not as the 2 it
    // would have once b.mp4 is gone.
    QCOMPARE(model->clearMissing(), (QVector<int>{1, 3}));
    QCOMPARE(names(*model), (QStringList{"a.mp4", "c.mp4"}));
    // The next start-up load drops them from the file.
    QCOMPARE(TestEnv::readAll(listPath()), before);
    QCOMPARE(model->listFile().writes(), writes);
}

void CoreLibraryTest::rename_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<ConversionJob::State>("convertState");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("free name") << "holiday.mp4" << false << ConversionJob::Idle << true;
    QTest::newRow("after a finished conversion") << "holiday.mp4" << false << ConversionJob::Done << true;
    QTest::newRow("name taken") << "holiday.mp4" << true << ConversionJob::Idle << false;
    QTest::newRow("empty") << "" << false << ConversionJob::Idle << false;
    // A separator would turn the rename into a move out of the media folder.
    QTest::newRow("with a separator") << "../holiday.mp4" << false << ConversionJob::Idle << false;
    QTest::newRow("parent folder") << ".." << false << ConversionJob::Idle << false;
    QTest::newRow("same name") << "clip.mp4" << false << ConversionJob::Idle << false;
    // A conversion was started with the file's present path, so the name has to stay while it runs
    // or is paused. Once it is done, renaming works again.
    QTest::newRow("under a running conversion") << "holiday.mp4" << false << ConversionJob::Converting << false;
    QTest::newRow("under a paused conversion") << "holiday.mp4" << false << ConversionJob::Paused << false;
}

void CoreLibraryTest::rename()
{
    QFETCH(QString, newName);
    QFETCH(bool, taken);
    QFETCH(ConversionJob::State, convertState);
    QFETCH(bool, renamed);
    // Reaching Done takes a video that can really be converted. It has to be made before listed(),
    // which writes its dummy content just where no file exists.
    if (convertState == ConversionJob::Done)
        QVERIFY(MediaFixtures::makeVideo(media(QStringLiteral("clip.mp4"))));
    auto model = listed(LibraryModel::Downloaded, {"clip.mp4"});
    if (taken)
        QVERIFY(TestEnv::writeAll(media(newName), "another file"));
    LibraryRecordPtr record = model->at(0);
    // The record's own conversion brought to the state (a start shows as
    // converting at once, before its thread has looked at the file).
    if (convertState != ConversionJob::Idle) {
        ConversionJob* job = record->conversion();
        QSignalSpy done(job, &ConversionJob::converted);
        QVERIFY(job->start(record->path, QStringLiteral("mp4"), m_dir->filePath(QStringLiteral("converted"))));
        if (convertState == ConversionJob::Paused)
            job->pause();
        if (convertState == ConversionJob::Done)
            QVERIFY(done.wait(30000));
    }
    // Makes sure the state was reached; otherwise a refusal or success below could have a
    // different cause.
    QCOMPARE(record->convertState(), convertState);
    QSignalSpy spy(model.get(), &LibraryModel::recordRenamed);
    QCOMPARE(model->rename(record, newName), renamed);
    if (renamed) {
        // The record held by the test changes in place, so others that hold the same pointer see
        // the new path too.
        QCOMPARE(record->path, media(newName));
        QCOMPARE(record->name, newName);
        QVERIFY(!QFileInfo::exists(media(QStringLiteral("clip.mp4"))));
        QCOMPARE(spy.size(), 1);
        // The old item stays until the next start-up load drops it.
        QCOMPARE(items(), (QStringList{"clip.mp4", newName}));
        // The old item keeps its address along with its path.
        QVERIFY(TestEnv::readAll(listPath()).contains("https://v.example/clip.mp4"));
    } else {
        QCOMPARE(record->path, media(QStringLiteral("clip.mp4")));
        QVERIFY(QFileInfo::exists(media(QStringLiteral("clip.mp4"))));
        QCOMPARE(spy.size(), 0);
        QCOMPARE(items(), QStringList{"clip.mp4"});
        // The other file under the wanted name must not be overwritten.
        if (taken)
            QCOMPARE(TestEnv::readAll(media(newName)), QByteArray("another file"));
    }
}

void CoreLibraryTest::probeAnswerForAnOldName()
{
    auto model = listed(LibraryModel::Converted, {"clip.mp4"});
    LibraryRecordPtr record = model->at(0);
    // Filled in by hand, so no media file has to be read. 5000000 microseconds are 5 seconds.
    MediaProbeResult answer;
    answer.path = record->path;
    answer.opened = true;
    answer.durationUs = 5000000;
    answer.width = 640;
    answer.height = 360;
    // The rename falls between the question and the answer, as it can when the file is examined
    // while the user works.
    QVERIFY(model->rename(record, QStringLiteral("renamed.mp4")));
    // The answer for the old name does not stick: the record wants asking again.
    QVERIFY(!LibraryModel::applyProbe(*record, answer));
    QVERIFY(!record->probed);
    // The same answer with the new path is accepted, which shows that the path alone made the
    // difference.
    answer.path = record->path;
    QVERIFY(LibraryModel::applyProbe(*record, answer));
    QVERIFY(record->probed);
    QCOMPARE(record->durationUs, quint64(5000000));
    QCOMPARE(record->width, 640);
}

void CoreLibraryTest::unstorablePathRefused()
{
    LibraryModel model(LibraryModel::Downloaded, listPath());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be stored")));
    // XML 1.0 does not allow the character 1 even in escaped form, so such a path would make the
    // list unreadable. The escape ends before the n, which is not a hex digit.
    QVERIFY(model.add(media(QStringLiteral("bad\x01name.mp4"))).isNull());
    QCOMPARE(model.count(), 0);
    // The refused record did not cause a write, so no list file came into being.
    QCOMPARE(items(), QStringList{"<none>"});
}

void CoreLibraryTest::favouritesInTheCatalogue()
{
    const QString resources = TestEnv::freshResources();
    QFile::remove(resources + QStringLiteral("/format.xml"));
    // An entry is three elements in a row with no element around them, so entry i of a page starts
    // at child 3 * i.
    auto entry = [](const char* icon, const char* name, const char* flag) {
        return QStringLiteral("<icon>%1</icon><name>%2</name><fav>%3</fav>").arg(QLatin1String(icon), QLatin1String(name), QLatin1String(flag));
    };
    QVERIFY(TestEnv::writeAll(resources + QStringLiteral("/format.xml"),
                              QStringLiteral("<F><Video>%1%2</Video><Favorite><filepath>/image/format/mp4.png</filepath><name>MP4---mp4</name></Favorite></F>")
                                  .arg(entry("/image/format/avi.png", "AVI---avi", "false"),
                                       entry("/image/format/mp4.png", "MP4---mp4", "true"))
                                  .toUtf8()));
    // The user's copy goes into this row's own folder.
    AppPaths::setDataDirForTesting(m_dir->filePath(QStringLiteral("data")));
    QDomDocument doc;
    QVERIFY(FormatCatalogue::loadDocument(&doc));
    FormatCatalogue::Favourites favourites;
    favourites.load(doc);
    // A flag is found by page name and position: 0 is the AVI entry, 1 the MP4 entry.
    QVERIFY(!favourites.flag(QStringLiteral("Video"), 0));
    QVERIFY(favourites.flag(QStringLiteral("Video"), 1));
    QCOMPARE(favourites.list().size(), 1);
    QCOMPARE(favourites.indexOf(QStringLiteral("/image/format/mp4.png")), 0);

    // A star and a Favorite entry more, then one less: the user's copy follows.
    auto texts = [](const QString& path, const QString& page) {
        QDomDocument d;
        QStringList out;
        if (!d.setContent(TestEnv::readAll(path)))
            return QStringList{QStringLiteral("<unparsable>")};
        for (QDomElement e = d.documentElement().firstChildElement(page).firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            out << e.text();
        return out;
    };
    // The star on a page and the Favorite list are kept apart: setting the flag adds no entry, so
    // append has to follow. The list below has two entries, not three.
    favourites.setFlag(QStringLiteral("Video"), 0, true);
    FormatCatalogue::Entry avi;
    avi.iconPath = QStringLiteral("/image/format/avi.png");
    avi.name = QStringLiteral("AVI---avi");
    avi.favorite = true;
    favourites.append(avi);
    QVERIFY(favourites.save());
    const QString user = FormatCatalogue::userPath();
    QCOMPARE(texts(user, QStringLiteral("Video")),
             (QStringList{"/image/format/avi.png", "AVI---avi", "true", "/image/format/mp4.png", "MP4---mp4", "true"}));
    QCOMPARE(texts(user, QStringLiteral("Favorite")),
             (QStringList{"/image/format/mp4.png", "MP4---mp4", "/image/format/avi.png", "AVI---avi"}));
    // Takes the MP4 entry out of the list, while its star is cleared by the next call.
    favourites.removeAt(0);
    favourites.setFlag(QStringLiteral("Video"), 1, false);
    QVERIFY(favourites.save());
    // The flag of entry 1 is child 3 * 1 + 2 = 5.
    QCOMPARE(texts(user, QStringLiteral("Video")).at(5), QStringLiteral("false"));
    QCOMPARE(texts(user, QStringLiteral("Favorite")), (QStringList{"/image/format/avi.png", "AVI---avi"}));
    // The shipped catalogue is never written.
    QVERIFY(TestEnv::readAll(resources + QStringLiteral("/format.xml")).contains("<fav>false</fav>"));
}

void CoreLibraryTest::writesLeaveTheCallerAtOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("inFile");
    QTest::newRow("Delete ALL under a search") << "delete all" << QStringList{"b.mp4"};
    QTest::newRow("Delete ALL: the file goes") << "delete every" << QStringList{"<none>"};
    // The first row goes and a2.mp4 stays: the item is matched by its full path, not by the start
    // of its name.
    QTest::newRow("one removal") << "remove" << QStringList{"b.mp4", "a2.mp4"};
    QTest::newRow("an addition") << "add" << QStringList{"a.mp4", "b.mp4", "a2.mp4", "c.mp4"};
    // a2.mp4 stays in the file beside the new z.mp4, since a rename adds an item and leaves the
    // old one.
    QTest::newRow("a rename") << "rename" << QStringList{"a.mp4", "b.mp4", "a2.mp4", "z.mp4"};
}

void CoreLibraryTest::writesLeaveTheCallerAtOnce()
{
    // A disk that holds every write: the model changes at once, the list file
    // once the disk lets the write through, in one write.
    QFETCH(QString, change);
    QFETCH(QStringList, inFile);
    auto model = listed(LibraryModel::Downloaded, {"a.mp4", "b.mp4", "a2.mp4"});
    // Gets the three additions out of the way, so the counter and the file content taken next are
    // settled.
    QVERIFY(model->flushWrites());
    const int writes = model->listFile().writes();
    const QStringList before = itemsNow();
    // Shared pointers, because a failed check leaves this function while the posted task may still
    // be using both semaphores.
    auto disk = std::make_shared<QSemaphore>();
    auto held = std::make_shared<QSemaphore>();
    // Blocks the shared writer, so the changes posted later queue up behind it. The limit of 10
    // seconds lets the writer go on even if the test ends early.
    LibraryModel::sharedWriter()->post([disk, held] {
        held->release();
        disk->tryAcquire(1, 10000);
    });
    // Waits until the task has really begun; from here on the writer is known to be held.
    QVERIFY(held->tryAcquire(1, 5000));
    if (change == QLatin1String("delete all")) {
        // "a" is found in a.mp4 and a2.mp4 but not in b.mp4, hence rows 0 and 2.
        model->setFilter(QStringLiteral("a"));
        QCOMPARE(model->removeShown(), (QVector<int>{0, 2}));
    } else if (change == QLatin1String("delete every")) {
        QCOMPARE(model->removeShown().size(), 3);
    } else if (change == QLatin1String("remove")) {
        QVERIFY(model->remove(0));
    } else if (change == QLatin1String("add")) {
        TestEnv::writeAll(media(QStringLiteral("c.mp4")), "media");
        QVERIFY(model->add(media(QStringLiteral("c.mp4"))));
    } else {
        QVERIFY(model->rename(model->at(2), QStringLiteral("z.mp4")));
    }
    // items() would wait for the held writer here, so the file is read without a flush.
    QCOMPARE(itemsNow(), before); // the caller did not wait for the disk
    QVERIFY(!model->flushWrites(50)); // a bounded wait gives up
    disk->release();
    QVERIFY(model->flushWrites());
    QCOMPARE(itemsNow(), inFile);
    // One change makes one write, even where several rows went.
    QCOMPARE(model->listFile().writes(), writes + 1);
}

void CoreLibraryTest::pendingWritesFinishWhenTheLastModelGoes()
{
    // Built without listPath(), as no write is pending yet and the later reads must not flush.
    const QString path = m_dir->filePath(QStringLiteral("list.xml"));
    {
        LibraryModel model(LibraryModel::Converted, path);
        // A slow disk: the writes wait behind this one.
        LibraryModel::sharedWriter()->post([] { QThread::msleep(300); });
        for (const char* n : {"a.mp4", "b.mp4"}) {
            TestEnv::writeAll(media(QLatin1String(n)), "media");
            QVERIFY(model.add(media(QLatin1String(n))));
        }
        // Both additions still wait behind the sleeping task, so the file does not exist although
        // the model already has its rows.
        QCOMPARE(itemsNow(), QStringList{"<none>"});
    } // the program quits: the last model goes
    // Read without a flush: the content can be there just because the model's destructor waited
    // for the pending writes.
    QCOMPARE(itemsNow(), (QStringList{"a.mp4", "b.mp4"}));
    // With no time to wait, this succeeds because nothing is left to do.
    QVERIFY(LibraryModel::flushAllWrites(0)); // no writer is left
}

void CoreLibraryTest::modelsOverOneFileKeepTheirOrder()
{
    // The page's model and a row's own model over the same list file.
    auto page = listed(LibraryModel::Downloaded, {"a.mp4"});
    // Not loaded, so this model does not know a.mp4, and the page's model does not hear of b.mp4.
    LibraryModel row(LibraryModel::Downloaded, listPath());
    TestEnv::writeAll(media(QStringLiteral("b.mp4")), "media");
    QVERIFY(row.add(media(QStringLiteral("b.mp4"))));
    // The page removes its item after the other model added one. Had it written out its own rows,
    // b.mp4 would be lost; the change is applied to what the file holds, in the order the calls
    // were made.
    QVERIFY(page->remove(0));
    QCOMPARE(items(), QStringList{"b.mp4"});
}

REELKIT_TEST_MAIN_CORE(CoreLibraryTest)
#include "tst_core_library.moc"

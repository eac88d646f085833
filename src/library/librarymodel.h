#ifndef LIBRARYMODEL_H
#define LIBRARYMODEL_H

#include "backgroundwriter.h"
#include "conversionjob.h"
#include "medialistfile.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

struct MediaProbeResult;

// One file of the media library as the program knows it: where it is, the
// page it came from, what the engine said about it and where its conversion
// stands. Rows show a record; the model owns the list of them.
struct LibraryRecord {
    QString path; // exactly as listed: the list file knows the record by it
    QString name; // the file name part of path
    QString url;  // the page the video came from; empty for local files

    bool probed = false; // the engine has answered for this path
    quint64 durationUs = 0;
    int width = 0;
    int height = 0;
    QImage thumbnail; // null when the engine gave none

    // Sets path and name together.
    void setPath(const QString& filePath);

    // The file's conversion (Downloaded records only), made when first asked
    // for and owned here: its state is the one conversion state of the record,
    // and the row that shows the record follows it. A conversion still
    // running when the record goes is stopped, and its output removed.
    ConversionJob* conversion()
    {
        if (!m_conversion)
            m_conversion.reset(new ConversionJob);
        return m_conversion.get();
    }
    // The conversion's state (Idle before any).
    ConversionJob::State convertState() const { return m_conversion ? m_conversion->state() : ConversionJob::Idle; }
    bool isConverting() const
    {
        return convertState() == ConversionJob::Converting || convertState() == ConversionJob::Paused;
    }

private:
    std::unique_ptr<ConversionJob> m_conversion;
};
using LibraryRecordPtr = QSharedPointer<LibraryRecord>;

// The records of one library page (the downloaded or the converted files) over
// its list file, in list order, and the page's search.
//
// The search is a filter on the records, never on their rows: a record is
// shown when its file name holds the text, without regard to case on the
// Downloaded page and with regard to it on the Converted page. Removing many
// records (Delete ALL under a search) writes the list file once.
//
// The records change at once; the list file follows off the GUI thread, on
// the one writer every library model shares (so two models over one file keep
// their order). The writer finishes what is pending, within a limit, when the
// last model goes; flushWrites() waits for it earlier. The start-up load reads
// the file on the calling thread, after what is pending.
class LibraryModel : public QObject
{
    Q_OBJECT
public:
    enum Kind { Downloaded, Converted };

    // The model of the page's list file in the user's data folder.
    explicit LibraryModel(Kind kind, QObject* parent = nullptr);
    // The same over another list file.
    LibraryModel(Kind kind, const QString& listPath, QObject* parent = nullptr);

    Kind kind() const { return m_kind; }
    Qt::CaseSensitivity searchCase() const;
    // Read it only after flushWrites().
    const MediaListFile& listFile() const { return *m_list; }
    // Waits at most msec until every change made so far is in the list file
    // (of every model); true when it is.
    bool flushWrites(int msec = BackgroundWriter::kShutdownWaitMs);
    static QString listPathOf(Kind kind);
    // The writer every model shares (made with the first, finished with the last).
    static std::shared_ptr<BackgroundWriter> sharedWriter();
    // flushWrites() on the shared writer, when there is one.
    static bool flushAllWrites(int msec = BackgroundWriter::kShutdownWaitMs);

    // Start-up: the listed files that exist, appended in file order (the list
    // file drops the items of files that are gone). Returns how many came.
    int load();

    int count() const { return m_records.size(); }
    LibraryRecordPtr at(int index) const { return m_records.value(index); }
    int indexOf(const LibraryRecord* record) const;
    QStringList paths() const;

    // A record at the end and an item in the list file. Null, with nothing
    // changed, when the path cannot be stored in a list file.
    LibraryRecordPtr add(const QString& path, const QString& url = QString());
    // The record and the first item of its path go (one write).
    bool remove(int index);
    // "Delete ALL": every record the search shows goes. With every record
    // shown the list file is deleted; otherwise it is written once. Returns
    // the indexes that went, in ascending order.
    QVector<int> removeShown();
    // The list file alone, the records staying as they are: the first item of
    // the path goes (all false), or the whole file (all true; the path is
    // then not looked at).
    void removeListed(const QString& path, bool all);
    // Records whose files are gone leave the model; the list file keeps their
    // items until the next start-up load drops them. Returns the indexes that
    // went, ascending.
    QVector<int> clearMissing();
    // Gives the record's file the name newName in its folder and lists it
    // under the new path (the old item stays until the next load drops it).
    // False, with nothing changed, when the rename is refused. A record that
    // had no answer from the engine yet wants probing again (probed stays
    // false; the caller asks again under the new path).
    bool rename(const LibraryRecordPtr& record, const QString& newName);

    // Stores the engine's answer when it is for the record's current path.
    // False when the record was renamed meanwhile.
    static bool applyProbe(LibraryRecord& record, const MediaProbeResult& result);

    // The search.
    void setFilter(const QString& text);
    QString filter() const { return m_filter; }
    bool matches(const LibraryRecord& record) const;
    bool isShown(int index) const;
    int shownCount() const;

signals:
    void recordAdded(int index);
    // Ascending indexes of the records that went.
    void recordsRemoved(const QVector<int>& indexes);
    void recordRenamed(int index);
    void filterChanged();

private:
    void dropIndexes(const QVector<int>& indexes);
    // Runs the change on the list file off the GUI thread, after those before it.
    void write(std::function<void(MediaListFile&)> change);

    Kind m_kind;
    std::shared_ptr<MediaListFile> m_list;
    std::shared_ptr<BackgroundWriter> m_writer;
    QList<LibraryRecordPtr> m_records;
    QString m_filter;
};

#endif

#ifndef LIBRARYLISTPAGE_H
#define LIBRARYLISTPAGE_H

#include "librarymodel.h"

#include <QList>
#include <QPixmap>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class LibraryRow;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// What both library pages share: the model of their list file, one row per
// record (made after the window shows, in batches from the event loop, so a
// long list neither delays the start nor stalls it), the search as the
// model's filter (rows only shown or hidden, in groups of a few dozen so a
// change costs no more than the rows it touches), removals through the model
// (a Delete ALL writes the list once), the two row heights, the count and the
// "no videos" message, the painted footer.
//
// Input first: work on many rows (making them, bringing them into view when
// the page shows, a search that shows them again, deleting them, changing
// their height) runs in short batches with a pause for the event loop
// between them, so the window answers at once whatever the length of the
// list. Out of view the groups of rows are hidden; the page shows them
// itself once it is shown, from the top.
//
// A page never opens the player: playRequested() asks whoever shows the page
// (the shell connects it).
class LibraryListPage : public QWidget
{
    Q_OBJECT
public:
    ~LibraryListPage() override;

    LibraryModel* model() const { return m_model; }
    // Every listed file (rows and rows still to be made), in list order.
    int rowCount() const { return m_model->count(); }
    QStringList filePaths() const { return m_model->paths(); }
    // Makes the rows still to come now.
    void finishFilling();
    // Starts making the rows in batches now, before the window shows (the
    // shell calls it while the splash is on screen).
    void startFilling() { scheduleFill(); }
    bool isFilling() const { return m_barList.size() < m_model->count(); }
    QString countText() const;
    // The search text last seen (the model's filter).
    QString m_searchText() const { return m_model->filter(); }
    // The list file's remover: with all false the item of the path goes,
    // with all true the whole file (the rows stay either way).
    void deleteXml(const QString& path, bool all) { m_model->removeListed(path, all); }

    static QString totalCountText(int count);

signals:
    void playRequested(QString path);

protected:
    LibraryListPage(LibraryModel::Kind kind, QWidget* parent);
    // The form's pieces (called once from the subclass's constructor).
    void attachForm(QScrollArea* area, QWidget* listWidget, QVBoxLayout* listLayout, QLabel* message,
                    QLabel* count, QWidget* bigButton, QWidget* smallButton, QLineEdit* search);

    // A new row of the page's kind for the record, connected to the page.
    virtual LibraryRow* createRow(const LibraryRecordPtr& record, QWidget* parent) = 0;
    // The page's own signals for the count of every row and for the shell.
    virtual void sendCount(int count) = 0;
    virtual void sendChangeShowWindow() = 0;
    // Rows that leave the page (their widgets go a moment later): the page
    // forgets any pointer it keeps to them.
    virtual void forgetRows(const QSet<LibraryRow*>& rows) = 0;

    // Start-up: the list file read, the count sent at once, the rows later.
    void loadList();
    // A record at the end (and its row, unless rows are still coming).
    // False when the path cannot be listed.
    bool addRecord(const QString& path, const QString& url);
    // The row and its item go, if the search shows it.
    void removeRow(LibraryRow* row);
    // Every row the search shows goes.
    void removeShownRows();
    // Rows whose files are gone go; the list file keeps them until the next start.
    void clearMissingRows();
    void applySearch(const QString& text, bool sendCount);
    void setRowHeights(bool big);
    void setTotalCountText(int n);
    void centreMessage();
    // Opens the folder that holds the file at path in the desktop's file manager.
    static void openFolderOf(const QString& path);

    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    LibraryModel* m_model;
    QList<LibraryRow*> m_barList;     // the rows made, in record order
    QList<LibraryRow*> m_showBarList; // of those, the ones the search shows
    bool m_bigDisplay = true;

private:
    void fillSome();
    void scheduleFill();
    // A row for the record, shown or hidden by the search; it joins its
    // group's layout at the next placeRows().
    LibraryRow* makeRow(int index);
    void placeRows();
    void rowsRemoved(const QVector<int>& indexes);
    // Shows or hides the made rows (and their groups) by the filter.
    void showByFilter();
    // Shows the next group's rows that the filter shows (and the group when
    // it has any); returns their height.
    int showNextGroup();
    // The groups from the pass's place on that fill the list area, the rest
    // left to showSome().
    void showInView();
    void showSome();
    void resizeSome();
    // Out of its layout and out of sight, without hiding it.
    static void putAway(QWidget* w);
    void scheduleDeletion();
    void deleteSome();

    // A holder of a few dozen rows, in list order.
    struct Group {
        QWidget* widget = nullptr;
        QList<LibraryRow*> rows;
    };
    Group* groupForNewRow();
    void afterRemoval();

    QScrollArea* m_area = nullptr;
    QWidget* m_listWidget = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_bigButton = nullptr;
    QWidget* m_smallButton = nullptr;
    QList<Group*> m_groups;
    QList<LibraryRow*> m_unplaced; // made, not in their group's layout yet
    int m_nextGroup = 0; // where the pass that shows rows goes on
    int m_nextIndex = 0;
    QTimer m_showTimer; // the next batch of the pass that shows rows
    QTimer m_heightTimer; // the next batch of the pass that sets row heights
    int m_nextHeightRow = 0;
    QList<LibraryRow*> m_doomedRows; // removed, deleted in batches
    QList<QWidget*> m_doomedGroups;
    bool m_deleteQueued = false;
    QPixmap m_footPixmap;
    QPixmap m_searchPixmap;
    bool m_fillQueued = false;
    bool m_fillAllowed = false;
};

#endif

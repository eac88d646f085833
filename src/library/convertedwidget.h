#ifndef CONVERTEDWIDGET_H
#define CONVERTEDWIDGET_H

#include "librarylistpage.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class ConvertedBar;
class QAction;
class QMenu;

namespace Ui {
class ConvertedWidget;
}

// The "Converted" page of the download area: one row per converted file, kept
// in step with the converted list file; a footer with the row size buttons, a
// search field (case-sensitive) and the count of shown rows; a context menu to
// play, rename or remove a row, remove every shown row, open a row's folder
// and clear rows whose files are gone.
//
// The count sent to the shell is every row's; the footer counts the rows the
// search shows. Whenever the page sends both, the count goes before
// emitChangeShowWindow(). The records, the search and the filling in of rows
// (after the window shows, in batches) are the page base's.
class ConvertedWidget : public LibraryListPage
{
    Q_OBJECT
public:
    explicit ConvertedWidget(QWidget* parent = nullptr);
    ~ConvertedWidget() override;

    // Start-up load, once, after the page is connected: the count of the
    // listed files that still exist at once, their rows once the window shows.
    void InitVideoList();

    QList<ConvertedBar*> rows() const;
    QList<ConvertedBar*> shownRows() const;
    ConvertedBar* currentBar() const;
    QMenu* treeMenu() const { return m_treeMenu; }
    Ui::ConvertedWidget* form() const { return ui; }

    // The menu's entries as they are when it opens over a row, or over the
    // page outside the rows (row null).
    void prepareMenu(ConvertedBar* row);

public slots:
    // A finished conversion's output: a row at the end and an item in the list
    // file. A path whose file is missing or empty is not listed.
    void AddNewItemBar(QString fileName);

    void respondMouseStateEmit();
    void respondDeleteEmit();
    void respondVideoPlayEmit(QString path);
    void respondShowTreeMenu();

    void OnBtnBigDisplay();
    void OnBtnSmallDisplay();
    void SearchTextChanged(QString text);

    void OnACtionPlay();
    void OnACtionRename();
    void OnACtionDelete();
    void OnACtionDeleteAll();
    void OnACtionOpenFolder();
    void OnACtionClearInvalidFile();

    void OnBarbtnDelete();
    void ActionDeleteBar();
    void ActionDeleteALL();

signals:
    void emitConvertCount(int count);
    void emitChangeShowWindow();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    LibraryRow* createRow(const LibraryRecordPtr& record, QWidget* parent) override;
    void sendCount(int count) override;
    void sendChangeShowWindow() override;
    void forgetRows(const QSet<LibraryRow*>& rows) override;

private:
    void Init();
    void InitMenu();
    void InitConnect();

    Ui::ConvertedWidget* ui;
    QPointer<ConvertedBar> m_currentBar;
    QPointer<ConvertedBar> m_deleteBar;

    QMenu* m_treeMenu = nullptr;
    QAction* m_actionPlay = nullptr;
    QAction* m_actionRename = nullptr;
    QAction* m_actionDelete = nullptr;
    QAction* m_actionDeleteAll = nullptr;
    QAction* m_actionOpenFolder = nullptr;
    QAction* m_actionClearInvalid = nullptr;
};

#endif

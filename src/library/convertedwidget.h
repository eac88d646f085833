#ifndef CONVERTEDWIDGET_H
#define CONVERTEDWIDGET_H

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
// emitChangeShowWindow().
class ConvertedWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ConvertedWidget(QWidget* parent = nullptr);
    ~ConvertedWidget() override;

    // Start-up load, once, after the page is connected: one row per listed
    // file that still exists, then the count.
    void InitVideoList();

    int rowCount() const { return m_barList.size(); }
    QStringList filePaths() const;
    QList<ConvertedBar*> rows() const { return m_barList; }
    QList<ConvertedBar*> shownRows() const { return m_showBarList; }
    ConvertedBar* currentBar() const;
    QMenu* treeMenu() const { return m_treeMenu; }
    Ui::ConvertedWidget* form() const { return ui; }
    QString countText() const;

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
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Init();
    void InitMenu();
    void InitConnect();
    void setTotalCountText(int n);
    // Shows the rows whose names hold text (case counts); the count goes out
    // only with sendCount, for callers that do not send it themselves.
    void applySearch(const QString& text, bool sendCount);
    void deleteXml(QString path, bool all);
    ConvertedBar* makeBar(const QString& path);
    void removeBar(ConvertedBar* bar);
    void dropBar(ConvertedBar* bar);
    void reportCount();
    static QString listPath();

    Ui::ConvertedWidget* ui;
    QList<ConvertedBar*> m_barList;
    QList<ConvertedBar*> m_showBarList;
    QPointer<ConvertedBar> m_currentBar;
    QPointer<ConvertedBar> m_deleteBar;
    QString m_searchText;
    bool m_bigDisplay = true;
    QPixmap m_footPixmap;
    QPixmap m_searchPixmap;

    QMenu* m_treeMenu = nullptr;
    QAction* m_actionPlay = nullptr;
    QAction* m_actionRename = nullptr;
    QAction* m_actionDelete = nullptr;
    QAction* m_actionDeleteAll = nullptr;
    QAction* m_actionOpenFolder = nullptr;
    QAction* m_actionClearInvalid = nullptr;
};

#endif

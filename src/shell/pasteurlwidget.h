// What the download centre shows while the active tab's list is empty: a
// background by tab, on the Downloading tab a heading and two hints, and a
// context menu whose only live entry imports local files.
#ifndef REELKIT_PASTEURLWIDGET_H
#define REELKIT_PASTEURLWIDGET_H

#include <QString>
#include <QStringList>
#include <QWidget>

namespace Ui {
class PasteURLWidget;
}
class QAction;
class QLabel;
class QMenu;

class PasteURLWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PasteURLWidget(QWidget* parent = nullptr);
    ~PasteURLWidget() override;

    // Chooses background and labels by tab key, then repaints at once.
    void setBackgroundImage(QString key);
    void setHiddenCenterLabel(bool hide);
    void updateWidgetText();

    // The filter of the import dialog.
    static QString importFilter();
    // What follows a non-empty choice in the import dialog: remembers the
    // folder of the first file and sends the paths.
    void importFiles(const QStringList& files);

    QString backgroundImagePath() const { return m_bgImagePath; }
    QMenu* contextMenu() const { return m_menu; }
    QLabel* headingLabel() const;
    QLabel* pasteHintLabel() const;
    QLabel* downloadHintLabel() const;

signals:
    void emitAddFiles(QStringList files);

public slots:
    void OnACtionImport();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void InitMenu();
    static QString downloadingBackground();

    Ui::PasteURLWidget* ui;
    QString m_bgImagePath;
    QMenu* m_menu = nullptr;
    QAction* m_actionPlay = nullptr;
    QAction* m_actionConvert = nullptr;
    QAction* m_actionRename = nullptr;
    QAction* m_actionDelete = nullptr;
    QAction* m_actionDeleteAll = nullptr;
    QAction* m_actionCopyUrl = nullptr;
    QAction* m_actionGoToSource = nullptr;
    QAction* m_actionOpenFolder = nullptr;
    QAction* m_actionImport = nullptr;
    QAction* m_actionClearInvalid = nullptr;
};

#endif

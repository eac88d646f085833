// The download centre: a plain container whose layout holds the placeholder
// and the three list pages; exactly one of them is shown.
#ifndef REELKIT_DOWNCENTREWIDGET_H
#define REELKIT_DOWNCENTREWIDGET_H

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace Ui {
class DownCentreWidget;
}

class DownCentreWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DownCentreWidget(QWidget* parent = nullptr);
    ~DownCentreWidget() override;

    // The existing local files among dropped addresses, in order; anything
    // else (web addresses, folders, missing files) is left out.
    static QStringList localFilesOf(const QList<QUrl>& urls);

signals:
    void emitDragFiles(QStringList files);

protected:
    void enterEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    Ui::DownCentreWidget* ui;
};

#endif

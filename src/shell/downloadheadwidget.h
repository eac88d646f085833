// The strip across the top of the download area: "Paste URL" and the three
// tabs "Downloading", "Downloaded" and "Converted" with their counts.
#ifndef REELKIT_DOWNLOADHEADWIDGET_H
#define REELKIT_DOWNLOADHEADWIDGET_H

#include <QImage>
#include <QString>
#include <QWidget>

namespace Ui {
class DownloadHeadWidget;
}
class QClipboard;
class QImageButton;
class QTextImageButton;

class DownloadHeadWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DownloadHeadWidget(QWidget* parent = nullptr);
    ~DownloadHeadWidget() override;

    // The active tab's key ("Downloading", "Downloaded", "Converted"); empty
    // when no tab is active.
    QString getNotEnableBtnName();
    // The count of the tab with that key; -1 for any other text.
    int getFileCount(QString key);

    void setDowningCount(int count);
    void setDownedCount(int count);
    void setConvertCount(int count);
    // Makes the Downloaded tab active without any signal.
    void setDownloadBtnEnable(bool enable);

    void updateWidgetText();

    QImageButton* pasteButton() const;
    QTextImageButton* tabButton(const QString& key) const;

signals:
    void emitPasteURL();
    void emitDownloading();
    void emitDownloaded();
    void emitConverted();
    void emitShowWindow();
    void emitAddDowningBar(QString title);

protected slots:
    void OnPasteURL();
    void OnDownloading();
    void OnDownloaded();
    void OnConverted();

protected:
    void enterEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void InitBtn();
    void InitConncet();
    void activateTab(QTextImageButton* tab);

    Ui::DownloadHeadWidget* ui;
    int m_downingCount = 0;
    int m_downedCount = 0;
    int m_convertCount = 0;
    QTextImageButton* m_notEnableBtn = nullptr;
    QImage m_imageBg;
    QClipboard* m_clipboard = nullptr;
};

#endif

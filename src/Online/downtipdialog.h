#ifndef DOWNTIPDIALOG_H
#define DOWNTIPDIALOG_H

#include <QDialog>
#include <QString>

class QImageButton;

// The small floating "Download" tip of a browser page (a child widget of the
// page, not a window): its Download button hands on the address it holds.
class DownTipDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DownTipDialog(QWidget* parent = nullptr);
    ~DownTipDialog() override;

    void setUrl(QString url);
    QString getUrl() const { return m_url; }

signals:
    void emitUrl(QString url);
    void emitClose();

protected slots:
    void OnBtnDown();
    void OnBtnClose();

private:
    QImageButton* m_btnTipDown = nullptr;
    QImageButton* m_btnTipClose = nullptr;
    QString m_url;
};

#endif

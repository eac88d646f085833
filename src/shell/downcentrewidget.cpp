/*
 * Accepts files dragged onto the download area and reports them by signal. dragEnterEvent lets the
 * drag in, and dropEvent reduces its addresses to existing local files through localFilesOf before
 * emitting emitDragFiles.
 */
#include "downcentrewidget.h"
#include "ui_downcentrewidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

DownCentreWidget::DownCentreWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::DownCentreWidget)
{
    ui->setupUi(this);
    setLayout(ui->m_Layout);
    ui->horizontalLayoutWidget->hide();
    // Files dropped on the download area join the Downloaded list.
    setAcceptDrops(true);
}

DownCentreWidget::~DownCentreWidget()
{
    delete ui;
}

// Keeps the order of the drop and returns absolute paths. A drop of one file, one folder and one
// web address yields a list of one, since folders fail isFile() and the web address is not local.
QStringList DownCentreWidget::localFilesOf(const QList<QUrl>& urls)
{
    QStringList files;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isFile())
            files << info.absoluteFilePath();
    }
    return files;
}

void DownCentreWidget::enterEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(event);
}

void DownCentreWidget::dragEnterEvent(QDragEnterEvent* event)
{
    event->accept();
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

// With no usable file the drop ends without a signal, so receivers never get an empty list.
void DownCentreWidget::dropEvent(QDropEvent* event)
{
    const QStringList files = localFilesOf(event->mimeData()->urls());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    emit emitDragFiles(files);
}

bool DownCentreWidget::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    return QWidget::nativeEvent(eventType, message, result);
}

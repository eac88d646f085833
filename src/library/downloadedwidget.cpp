#include "downloadedwidget.h"

#include "mediafiletable.h"
#include "qovanutil.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const char kListName[] = "/downlaodedlist.xml";
}

QString DownloadedWidget::listPath()
{
    return QOvanUtil::getResourcePath() + QLatin1String(kListName);
}

DownloadedWidget::DownloadedWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DownloadedWidget"));
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_verticalLayout->setSpacing(0);

    m_fileTable = new MediaFileTable(this);
    m_verticalLayout->addWidget(m_fileTable, 1);

    m_labTotalCount = MediaFileTable::addCountFooter(this, m_verticalLayout);

    updateWidgetText();
}

DownloadedWidget::~DownloadedWidget() = default;

QStringList DownloadedWidget::filePaths() const
{
    QStringList paths;
    for (const MediaListEntry& e : m_files)
        paths << e.filePath;
    return paths;
}

void DownloadedWidget::addRow(const MediaListEntry& entry)
{
    m_files.append(entry);
    m_fileTable->addFile(entry.filePath, entry.url);
}

void DownloadedWidget::InitVideoConbarList()
{
    MediaListFile list(listPath(), true);
    const QList<MediaListEntry> entries = list.load();
    for (const MediaListEntry& e : entries)
        addRow(e);
    setTotalCountText(m_files.size());
    emit emitDownedCount(m_files.size());
}

void DownloadedWidget::addNewItemBar(QString filePath, QString url)
{
    if (!MediaListFile::canStore(filePath)) {
        qWarning() << "Downloaded: not listed, the path cannot be stored:" << filePath;
        return;
    }
    MediaListFile list(listPath(), true);
    list.append(filePath, url);
    addRow({filePath, url});
    setTotalCountText(m_files.size());
    emit emitDownedCount(m_files.size());
    if (m_files.size() == 1)
        emit emitChangeShowWindow();
}

void DownloadedWidget::AddDragFiles(QStringList files)
{
    const QStringList listed = filePaths();
    for (const QString& path : qAsConst(files)) {
        if (!listed.contains(path))
            addNewItemBar(path, QString());
    }
}

void DownloadedWidget::setTotalCountText(int n)
{
    m_labTotalCount->setText(MediaFileTable::totalCountText(n));
}

void DownloadedWidget::updateWidgetText()
{
    setTotalCountText(m_files.size());
}

void DownloadedWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        updateWidgetText();
    QWidget::changeEvent(e);
}

#include "convertedwidget.h"

#include "mediafiletable.h"
#include "medialistfile.h"
#include "qovanutil.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const char kListName[] = "/convertedlist.xml";
}

QString ConvertedWidget::listPath()
{
    return QOvanUtil::getResourcePath() + QLatin1String(kListName);
}

ConvertedWidget::ConvertedWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ConvertedWidget"));
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_verticalLayout->setSpacing(0);

    m_fileTable = new MediaFileTable(this);
    m_verticalLayout->addWidget(m_fileTable, 1);

    m_labTotalCount = MediaFileTable::addCountFooter(this, m_verticalLayout);

    setTotalCountText(0);
}

ConvertedWidget::~ConvertedWidget() = default;

void ConvertedWidget::InitVideoList()
{
    MediaListFile list(listPath(), false);
    const QList<MediaListEntry> entries = list.load();
    for (const MediaListEntry& e : entries) {
        m_files.append(e.filePath);
        m_fileTable->addFile(e.filePath);
    }
    setTotalCountText(m_files.size());
    emit emitConvertCount(m_files.size());
}

void ConvertedWidget::AddNewItemBar(QString fileName)
{
    if (!MediaListFile::canStore(fileName)) {
        qWarning() << "Converted: not listed, the path cannot be stored:" << fileName;
        return;
    }
    MediaListFile list(listPath(), false);
    list.append(fileName);
    m_files.append(fileName);
    m_fileTable->addFile(fileName);
    setTotalCountText(m_files.size());
    emit emitConvertCount(m_files.size());
    if (m_files.size() == 1)
        emit emitChangeShowWindow();
}

void ConvertedWidget::setTotalCountText(int n)
{
    m_labTotalCount->setText(MediaFileTable::totalCountText(n));
}

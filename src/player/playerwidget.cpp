#include "playerwidget.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTextDocument>
#include <QVBoxLayout>

PlayerWidget* PlayerWidget::s_playerWidget = nullptr;

PlayerWidget* PlayerWidget::GetPlayer()
{
    if (!s_playerWidget)
        s_playerWidget = new PlayerWidget(nullptr);
    return s_playerWidget;
}

PlayerWidget::PlayerWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PlayerWidget"));
    setWindowTitle(tr("Player"));
    resize(990, 650);
    setMinimumSize(860, 565);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 4, 1, 1);
    layout->setSpacing(4);

    m_videoNameLab = new QLabel(this);
    m_videoNameLab->setObjectName(QStringLiteral("m_videoNameLab"));
    m_videoNameLab->setAlignment(Qt::AlignCenter);
    m_videoNameLab->setTextFormat(Qt::PlainText);
    m_videoNameLab->setFixedHeight(20);
    layout->addWidget(m_videoNameLab);

    m_playList = new QListWidget(this);
    m_playList->setObjectName(QStringLiteral("m_playListWidget"));
    m_playList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_playList->setStyleSheet(QStringLiteral(
        "QListWidget { background: rgb(24,24,24); color: white; border: none; padding: 2px 4px; }"
        "QListWidget::item { height: 24px; border: none; }"
        "QListWidget::item:selected { background: rgb(36,134,147); color: white; }"));
    layout->addWidget(m_playList, 1);
}

PlayerWidget::~PlayerWidget()
{
    // Nothing may reach this window through GetPlayer() once it is gone.
    if (s_playerWidget == this)
        s_playerWidget = nullptr;
}

void PlayerWidget::StartPlayVideo(QString path)
{
    if (path.isEmpty())
        return;
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < m_playList->count(); ++i) {
        if (m_playList->item(i)->data(Qt::UserRole).toString() == path) {
            item = m_playList->item(i);
            break;
        }
    }
    if (!item) {
        item = new QListWidgetItem(QFileInfo(path).fileName(), m_playList);
        item->setData(Qt::UserRole, path);
        item->setToolTip(Qt::convertFromPlainText(QDir::toNativeSeparators(path)));
    }
    m_playList->setCurrentItem(item);
    m_currentFile = path;
    m_videoNameLab->setText(QFileInfo(path).fileName());
}

/*
 * Lists files as flat rows and builds the footer whose label shows a page's total. addFile looks
 * at the disk once, when the row is made, so a size or "missing" mark stays as it was even if the
 * file changes later. The untouched path sits under a private role of the name cell, and filePath
 * reads it from there, not from the texts on screen.
 */
#include "mediafiletable.h"

#include "qovanutil.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QFileInfo>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTextDocument>

namespace {
enum Column { NameColumn = 0, SizeColumn = 1, FolderColumn = 2 };
const int kPathRole = Qt::UserRole + 1;
}

MediaFileTable::MediaFileTable(QWidget* parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("MediaFileTable"));
    setColumnCount(3);
    setHeaderLabels({tr("Name"), tr("Size"), tr("Folder")});
    setRootIsDecorated(false);
    // Lets the view measure one row and use that height for the rest, which holds because the
    // style sheet below fixes items at 26px.
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideMiddle);
    setFrameShape(QFrame::NoFrame);
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setStyleSheet(QStringLiteral(
        "QTreeWidget { background: white; alternate-background-color: rgb(242,248,249); color: rgb(0,55,66); }"
        "QTreeWidget::item { height: 26px; }"
        "QTreeWidget::item:selected { background: rgb(208,230,234); color: rgb(0,55,66); }"
        "QHeaderView::section { background: rgb(222,241,244); color: rgb(0,55,66); border: none;"
        " border-bottom: 1px solid rgb(127,157,185); padding: 4px 6px; }"));
}

void MediaFileTable::addFile(const QString& path, const QString& source)
{
    const QFileInfo info(path);
    auto* item = new QTreeWidgetItem(this);
    item->setText(NameColumn, info.fileName());
    // A folder counts as missing too, since isFile() is false for it.
    item->setText(SizeColumn, info.isFile() ? QOvanUtil::size2String(static_cast<unsigned long long>(info.size())) : tr("missing"));
    item->setText(FolderColumn, QDir::toNativeSeparators(info.absolutePath()));
    item->setData(NameColumn, kPathRole, path);
    // Names come from outside: tooltips show them as plain text.
    item->setToolTip(NameColumn, Qt::convertFromPlainText(source.isEmpty() ? path : QStringLiteral("%1\n%2").arg(path, source)));
    item->setToolTip(FolderColumn, Qt::convertFromPlainText(item->text(FolderColumn)));
}

QString MediaFileTable::filePath(int row) const
{
    // topLevelItem() gives null for a row out of range, so -1 yields an empty path.
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(NameColumn, kPathRole).toString() : QString();
}

void MediaFileTable::resizeEvent(QResizeEvent* e)
{
    QTreeWidget::resizeEvent(e);
    // Name takes about half of the width, the size a narrow column.
    const int w = viewport()->width();
    // A viewport 1000 wide gives 450 and 120, leaving 430 to the stretched folder column; at 300
    // the size column's 12% would be 36, so its minimum of 80 applies. Widths dragged by the user
    // are replaced at each resize.
    setColumnWidth(NameColumn, qMax(120, w * 45 / 100));
    setColumnWidth(SizeColumn, qMax(80, w * 12 / 100));
}

QLabel* MediaFileTable::addCountFooter(QWidget* page, QVBoxLayout* pageLayout)
{
    auto* footer = new QWidget(page);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setFixedHeight(39);
    footer->setAttribute(Qt::WA_StyledBackground, true);
    // The #footer selector keeps the border off the child label.
    footer->setStyleSheet(QStringLiteral("#footer { background: rgb(222,241,244); border-top: 1px solid rgb(127,157,185); }"));
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(10, 0, 20, 0);
    footerLayout->addStretch(1);
    auto* count = new QLabel(footer);
    count->setObjectName(QStringLiteral("m_labTotalCount"));
    count->setStyleSheet(QStringLiteral("color: rgb(0,55,66);"));
    footerLayout->addWidget(count);
    pageLayout->addWidget(footer);
    return count;
}

QString MediaFileTable::totalCountText(int count)
{
    // Zero takes the plural: "Total: 0 Videos".
    return count == 1 ? tr("Total: %1 Video").arg(count) : tr("Total: %1 Videos").arg(count);
}

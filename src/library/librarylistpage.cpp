#include "librarylistpage.h"

#include "libraryrow.h"
#include "librarylistparts.h"
#include "librarypictures.h"
#include "listpageparts.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The rows are made once the main window (or the page) is on screen, in
// batches of this many milliseconds with a pause between them for the rest of
// the event loop.
const int kBatchMs = 15;
const int kBatchPauseMs = 2;
}

LibraryListPage::LibraryListPage(LibraryModel::Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_model(new LibraryModel(kind, this))
{
    setMouseTracking(true);
    m_footPixmap = LibraryPictures::get(QStringLiteral("/image/FOOT_2.png"));
    m_searchPixmap = LibraryPictures::get(QStringLiteral("/image/search_image.png"));
    connect(m_model, &LibraryModel::recordsRemoved, this, &LibraryListPage::rowsRemoved);
}

LibraryListPage::~LibraryListPage()
{
    m_showBarList.clear();
    qDeleteAll(m_barList);
    m_barList.clear();
}

void LibraryListPage::attachForm(QScrollArea* area, QWidget* listWidget, QVBoxLayout* listLayout, QLabel* message,
                             QLabel* count, QWidget* bigButton, QWidget* smallButton, QLineEdit* search)
{
    m_area = area;
    m_listWidget = listWidget;
    m_listLayout = listLayout;
    m_message = message;
    m_count = count;
    m_bigButton = bigButton;
    m_smallButton = smallButton;
    ListPageParts::dressListArea(area, listWidget);
    listWidget->installEventFilter(this);
    search->setStyleSheet(QStringLiteral("QLineEdit {background-color:transparent;border:none}"));
    bigButton->setEnabled(false);
    message->hide();
}

QString LibraryListPage::totalCountText(int count)
{
    return count == 1 ? tr("Total: %1 Video").arg(count) : tr("Total: %1 Videos").arg(count);
}

QString LibraryListPage::countText() const
{
    return m_count->text();
}

void LibraryListPage::setTotalCountText(int n)
{
    m_count->setText(totalCountText(n));
}

// ---------------------------------------------------------------------------
// Rows in

LibraryRow* LibraryListPage::makeRow(int index)
{
    LibraryRow* row = createRow(m_model->at(index));
    row->setModel(m_model);
    m_barList.append(row);
    m_listLayout->addWidget(row);
    if (m_model->isShown(index))
        m_showBarList.append(row);
    else
        row->hide();
    return row;
}

void LibraryListPage::loadList()
{
    m_model->load();
    // The count also when nothing is listed, so the tab shows 0.
    sendCount(rowCount());
    setTotalCountText(m_model->shownCount());
    if (!isFilling())
        return;
    if (window()->isVisible())
        scheduleFill();
    else
        window()->installEventFilter(this);
}

void LibraryListPage::scheduleFill()
{
    m_fillAllowed = true;
    if (isFilling() && !m_fillQueued) {
        m_fillQueued = true;
        QTimer::singleShot(kBatchPauseMs, this, &LibraryListPage::fillSome);
    }
}

void LibraryListPage::fillSome()
{
    m_fillQueued = false;
    if (!isFilling())
        return;
    QElapsedTimer t;
    t.start();
    while (isFilling() && t.elapsed() < kBatchMs) {
        LibraryRow* row = makeRow(m_barList.size());
        // Polished now, in the batch, rather than all at once when the page
        // is first shown.
        row->ensurePolished();
    }
    scheduleFill();
}

void LibraryListPage::finishFilling()
{
    while (isFilling())
        makeRow(m_barList.size())->ensurePolished();
}

bool LibraryListPage::addRecord(const QString& path, const QString& url)
{
    const bool filling = isFilling();
    if (!m_model->add(path, url))
        return false;
    if (!filling)
        makeRow(m_model->count() - 1);
    else if (m_fillAllowed)
        scheduleFill();
    applySearch(m_model->filter(), false); // the count follows at once
    sendCount(rowCount());
    if (rowCount() == 1)
        sendChangeShowWindow();
    return true;
}

// ---------------------------------------------------------------------------
// Search

void LibraryListPage::showByFilter()
{
    // Hiding or showing a row would lay out the whole list each time: the
    // layout is held while the rows change and worked out once after.
    m_listWidget->setUpdatesEnabled(false);
    m_listLayout->setEnabled(false);
    m_showBarList.clear();
    for (int i = 0; i < m_barList.size(); ++i) {
        LibraryRow* row = m_barList[i];
        const bool shown = m_model->isShown(i);
        if (row->isHidden() == shown)
            row->setVisible(shown);
        if (shown)
            m_showBarList.append(row);
    }
    m_listLayout->setEnabled(true);
    m_listLayout->activate();
    m_listWidget->setUpdatesEnabled(true);
}

void LibraryListPage::applySearch(const QString& text, bool sendCountToo)
{
    m_model->setFilter(text);
    showByFilter();
    if (sendCountToo)
        sendCount(rowCount());
    const int shown = m_model->shownCount();
    setTotalCountText(shown);
    m_message->setVisible(shown == 0);
    centreMessage();
}

void LibraryListPage::setRowHeights(bool big)
{
    m_bigDisplay = big;
    finishFilling();
    m_listLayout->setEnabled(false);
    LibraryListParts::setRowHeights(big, m_bigButton, m_smallButton, m_barList);
    m_listLayout->setEnabled(true);
    m_listLayout->activate();
}

// ---------------------------------------------------------------------------
// Rows out

void LibraryListPage::rowsRemoved(const QVector<int>& indexes)
{
    m_listWidget->setUpdatesEnabled(false);
    m_listLayout->setEnabled(false);
    for (int k = indexes.size() - 1; k >= 0; --k) {
        const int i = indexes[k];
        if (i >= m_barList.size())
            continue; // its row was not made yet
        LibraryRow* row = m_barList.takeAt(i);
        m_showBarList.removeOne(row);
        m_listLayout->removeWidget(row);
        delete row;
    }
    m_listLayout->setEnabled(true);
    m_listLayout->activate();
    m_listWidget->setUpdatesEnabled(true);
}

void LibraryListPage::afterRemoval()
{
    sendCount(rowCount());
    setTotalCountText(m_model->shownCount());
    if (m_model->shownCount() == 0)
        applySearch(m_model->filter(), false);
    if (rowCount() == 0)
        sendChangeShowWindow();
}

void LibraryListPage::removeRow(LibraryRow* row)
{
    if (row) {
        const int index = m_barList.indexOf(row);
        if (index >= 0 && m_model->isShown(index))
            m_model->remove(index);
    }
    afterRemoval();
}

void LibraryListPage::removeShownRows()
{
    m_model->removeShown();
    afterRemoval();
}

void LibraryListPage::clearMissingRows()
{
    m_model->clearMissing();
    m_showBarList.clear();
    for (int i = 0; i < m_barList.size(); ++i) {
        if (m_model->isShown(i))
            m_showBarList.append(m_barList[i]);
    }
    sendCount(rowCount());
    if (rowCount() == 0)
        sendChangeShowWindow();
    const int shown = m_model->shownCount();
    setTotalCountText(shown);
    m_message->setVisible(shown == 0 && rowCount() > 0);
}

// ---------------------------------------------------------------------------
// Painting and events

void LibraryListPage::centreMessage()
{
    LibraryListParts::centreIn(m_message, m_listWidget);
}

void LibraryListPage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    scheduleFill();
}

bool LibraryListPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_listWidget && event->type() == QEvent::Resize)
        centreMessage();
    if (watched != m_listWidget && watched == window() && event->type() == QEvent::Show) {
        // The main window is up and answering: the rows may come now.
        watched->removeEventFilter(this);
        scheduleFill();
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryListPage::paintEvent(QPaintEvent*)
{
    LibraryListParts::paintFooter(this, m_footPixmap, m_searchPixmap);
}

#include "librarylistpage.h"

#include "apppaths.h"
#include "librarypagelook.h"
#include "libraryrow.h"
#include "picturecache.h"
#include "skinnedlistarea.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Rows are held in groups of this many: showing, hiding or removing a row
// then costs what its group holds, not what the whole list holds.
const int kGroupRows = 25;
// Work on many rows (making them, showing them, deleting them) runs in
// batches of at most this many milliseconds; between two batches the event
// loop handles what came in meanwhile (input first), as the next batch waits
// for a timer of a few milliseconds rather than being posted at once. A
// batch, the layout after it and the paint stay well under the 50 ms a
// person would feel.
const int kBatchMs = 8;
const int kBatchPauseMs = 3;
}

LibraryListPage::LibraryListPage(LibraryModel::Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_model(new LibraryModel(kind, this))
{
    setMouseTracking(true);
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(kBatchPauseMs);
    connect(&m_showTimer, &QTimer::timeout, this, &LibraryListPage::showSome);
    m_heightTimer.setSingleShot(true);
    m_heightTimer.setInterval(kBatchPauseMs);
    connect(&m_heightTimer, &QTimer::timeout, this, &LibraryListPage::resizeSome);
    m_footPixmap = PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/FOOT_2.png")));
    m_searchPixmap = PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/search_image.png")));
    connect(m_model, &LibraryModel::recordsRemoved, this, &LibraryListPage::rowsRemoved);
}

LibraryListPage::~LibraryListPage()
{
    m_showBarList.clear();
    qDeleteAll(m_barList);
    m_barList.clear();
    qDeleteAll(m_doomedRows);
    qDeleteAll(m_groups);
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
    SkinnedListArea::dress(area, listWidget);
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

LibraryListPage::Group* LibraryListPage::groupForNewRow()
{
    if (!m_groups.isEmpty() && m_groups.last()->rows.size() < kGroupRows)
        return m_groups.last();
    Group* group = new Group;
    group->widget = new QWidget(m_listWidget);
    // Out of view a group stays hidden: the page shows its groups itself, in
    // batches, once it is shown (showing a page shows every row it holds at
    // once otherwise).
    if (!isVisible())
        group->widget->hide();
    auto* layout = new QVBoxLayout(group->widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(m_listLayout->spacing());
    m_listLayout->addWidget(group->widget);
    m_groups.append(group);
    return group;
}

LibraryRow* LibraryListPage::makeRow(int index)
{
    Group* group = groupForNewRow();
    LibraryRow* row = createRow(m_model->at(index), group->widget);
    row->setModel(m_model);
    m_barList.append(row);
    group->rows.append(row);
    // Shown or hidden before it joins the layout: showing a widget lays out
    // every visible ancestor whose layout is dirty, so a row shown after the
    // row before it joined would lay out the whole list again, once per row.
    if (m_model->isShown(index)) {
        m_showBarList.append(row);
        if (isVisible() && group->widget->isHidden())
            group->widget->show();
        row->show();
    } else {
        row->hide();
        if (group->rows.size() == 1)
            group->widget->hide(); // shown again with its first shown row
    }
    m_unplaced.append(row);
    return row;
}

void LibraryListPage::placeRows()
{
    // The rows made since the last call join their groups' layouts together:
    // the list is laid out once for them, when the event loop next runs.
    for (LibraryRow* row : qAsConst(m_unplaced)) {
        if (QWidget* holder = row->parentWidget())
            holder->layout()->addWidget(row);
    }
    m_unplaced.clear();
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
    placeRows();
    scheduleFill();
}

void LibraryListPage::finishFilling()
{
    while (isFilling())
        makeRow(m_barList.size())->ensurePolished();
    placeRows();
}

bool LibraryListPage::addRecord(const QString& path, const QString& url)
{
    const bool filling = isFilling();
    if (!m_model->add(path, url))
        return false;
    if (!filling) {
        makeRow(m_model->count() - 1);
        placeRows();
    }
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
    // Rows that go out of view are hidden at once (cheap); rows that come
    // into view are shown group by group from the top, as many as fill the
    // list area at once and the rest in batches from the event loop, so a
    // search that shows a thousand rows never holds the window.
    m_showBarList.clear();
    int index = 0;
    for (Group* group : qAsConst(m_groups)) {
        bool any = false;
        for (LibraryRow* row : qAsConst(group->rows)) {
            const bool shown = m_model->isShown(index++);
            if (shown) {
                m_showBarList.append(row);
                any = true;
            } else if (!row->isHidden()) {
                row->hide();
            }
        }
        if (!any && !group->widget->isHidden())
            group->widget->hide();
    }
    m_nextGroup = 0;
    m_nextIndex = 0;
    showInView();
}

int LibraryListPage::showNextGroup()
{
    Group* group = m_groups[m_nextGroup++];
    int height = 0;
    for (LibraryRow* row : qAsConst(group->rows)) {
        if (!m_model->isShown(m_nextIndex++))
            continue;
        if (row->isHidden())
            row->show();
        height += row->height();
    }
    if (height > 0 && group->widget->isHidden())
        group->widget->show();
    return height;
}

void LibraryListPage::showInView()
{
    m_showTimer.stop();
    if (!isVisible())
        return;
    // At once only the groups that fill the list area from the top (one at
    // least); the rest in batches.
    const int wanted = m_area ? m_area->viewport()->height() : 0;
    int filled = 0;
    while (m_nextGroup < m_groups.size() && (filled == 0 || filled < wanted))
        filled += qMax(1, showNextGroup());
    if (m_nextGroup < m_groups.size())
        m_showTimer.start();
}

void LibraryListPage::showSome()
{
    m_showTimer.stop();
    // A page out of view shows nothing: its show event starts the pass again.
    if (!isVisible())
        return;
    QElapsedTimer t;
    t.start();
    while (m_nextGroup < m_groups.size()) {
        showNextGroup();
        if (t.elapsed() >= kBatchMs && m_nextGroup < m_groups.size()) {
            m_showTimer.start(); // one pass at a time
            return;
        }
    }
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
    m_bigButton->setEnabled(!big);
    m_smallButton->setEnabled(big);
    // The rows made so far change in batches from the top; the rows still to
    // be made take the size as they are made.
    m_nextHeightRow = 0;
    resizeSome();
}

void LibraryListPage::resizeSome()
{
    m_heightTimer.stop();
    QElapsedTimer t;
    t.start();
    while (m_nextHeightRow < m_barList.size()) {
        LibraryRow* row = m_barList[m_nextHeightRow++];
        if (row->barHeightMax() != m_bigDisplay)
            row->setBarHeightMAX(m_bigDisplay);
        if (t.elapsed() >= kBatchMs && m_nextHeightRow < m_barList.size()) {
            m_heightTimer.start();
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Rows out

void LibraryListPage::rowsRemoved(const QVector<int>& indexes)
{
    QSet<LibraryRow*> gone;
    for (int k = indexes.size() - 1; k >= 0; --k) {
        const int i = indexes[k];
        if (i >= m_barList.size())
            continue; // its row was not made yet
        gone.insert(m_barList.takeAt(i));
    }
    if (gone.isEmpty())
        return;
    // A pass that changes row heights goes over the rows left from the top
    // again (the rows it did are passed over at once).
    if (m_heightTimer.isActive())
        m_nextHeightRow = 0;
    forgetRows(gone);
    m_showBarList.erase(std::remove_if(m_showBarList.begin(), m_showBarList.end(),
                                       [&gone](LibraryRow* r) { return gone.contains(r); }),
                        m_showBarList.end());
    // The rows leave their groups and the view at once; the widgets are
    // deleted in batches from the event loop (a group left empty after them).
    // Hiding a row costs an event for each of its parts, which for hundreds
    // of rows would hold the window: a row that goes is taken out of its
    // layout and moved out of sight instead (its group clips it), and it is
    // hidden as it is deleted, batch by batch. A group left empty goes out
    // of the list the same way.
    for (int g = m_groups.size() - 1; g >= 0; --g) {
        Group* group = m_groups[g];
        bool any = false;
        for (int k = group->rows.size() - 1; k >= 0; --k) {
            LibraryRow* row = group->rows[k];
            if (gone.contains(row)) {
                group->rows.removeAt(k);
                putAway(row);
                row->disconnect(this);
                m_doomedRows.append(row);
            } else {
                any = any || !row->isHidden();
            }
        }
        if (group->rows.isEmpty()) {
            putAway(group->widget);
            m_doomedGroups.append(group->widget);
            m_groups.removeAt(g);
            delete group;
        } else if (!any && !group->widget->isHidden()) {
            group->widget->hide();
        }
    }
    if (m_nextGroup < m_groups.size() || m_showTimer.isActive()) {
        // A pass that was showing rows starts again over the groups as they are now.
        m_nextGroup = 0;
        m_nextIndex = 0;
    } else {
        m_nextGroup = m_groups.size();
    }
    scheduleDeletion();
}

void LibraryListPage::putAway(QWidget* w)
{
    if (QWidget* holder = w->parentWidget()) {
        if (QLayout* layout = holder->layout())
            layout->removeWidget(w);
    }
    if (!w->isHidden())
        w->move(w->x(), -w->height() - 1);
}

void LibraryListPage::scheduleDeletion()
{
    if (!m_deleteQueued && (!m_doomedRows.isEmpty() || !m_doomedGroups.isEmpty())) {
        m_deleteQueued = true;
        QTimer::singleShot(kBatchPauseMs, this, &LibraryListPage::deleteSome);
    }
}

void LibraryListPage::deleteSome()
{
    m_deleteQueued = false;
    QElapsedTimer t;
    t.start();
    while (!m_doomedRows.isEmpty() && t.elapsed() < kBatchMs)
        delete m_doomedRows.takeLast();
    if (m_doomedRows.isEmpty()) {
        qDeleteAll(m_doomedGroups);
        m_doomedGroups.clear();
    }
    scheduleDeletion();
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

void LibraryListPage::openFolderOf(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void LibraryListPage::centreMessage()
{
    LibraryPageLook::centreIn(m_message, m_listWidget);
}

void LibraryListPage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    scheduleFill();
    if (!e->spontaneous()) {
        // The groups come into view from the top, those that fill the list
        // area now (the page never shows empty), the rest from the event loop.
        m_nextGroup = 0;
        m_nextIndex = 0;
        showInView();
    }
}

void LibraryListPage::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (e->spontaneous())
        return;
    // Hidden with the page, a group costs nothing here; shown again, the
    // page shows it in its batches.
    for (Group* group : qAsConst(m_groups)) {
        if (!group->widget->isHidden())
            group->widget->hide();
    }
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
    LibraryPageLook::paintFooter(this, m_footPixmap, m_searchPixmap);
}

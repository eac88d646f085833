// The browser's tab strip as a user drives it: new tabs, selection, the
// arrows, closing the selected tab and another, the tab menu's Close and
// Refresh, and how the tabs share the strip when they overflow it.
#include "testenv.h"

#include "mywebview.h"
#include "onlineheadtabwidget.h"
#include "onlineheadtoolwidget.h"
#include "onlinewebwidget.h"
#include "onlingtabbutton.h"
#include "qimagebutton.h"
#include "qmessagedlg.h"
#include "qovanutil.h"

#include <QApplication>
#include <QMap>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

class OnlineTabsTest : public QObject
{
    Q_OBJECT
private slots:
    void scenario_data();
    void scenario();
    void tabsShareTheStrip_data();
    void tabsShareTheStrip();
    void titleOnlyInTheTooltip();
    void stripHoldsAtMost100Tabs();
};

void OnlineTabsTest::scenario_data()
{
    // Steps, separated by ";":
    //   page X      a new tab for page X (as the host opens one)
    //   plus        the "+" button
    //   press N     left press on tab N        rpress N   right press on tab N
    //   close N     tab N's close button       left/right the arrows
    //   menuclose   the menu's Close           menurefresh the menu's Refresh
    // Expected: the tabs by their pages ("-" for an empty tab), the selected
    // tab, the arrows ("hidden", or Left and Right enabled as "10"), what the
    // host heard ("+X" a page to show, "+-" the start page, "xX" a page to
    // delete) and the pages refreshed.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("tabs");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("arrows");
    QTest::addColumn<QString>("heard");
    QTest::addColumn<QString>("refreshed");
    QTest::newRow("start") << "" << "-" << 0 << "hidden" << "" << "";
    QTest::newRow("plus") << "plus" << "- -" << 1 << "10" << "+-" << "";
    QTest::newRow("pages") << "page A; page B" << "- A B" << 2 << "10" << "+A +B" << "";
    QTest::newRow("press another") << "page A; page B; press 1" << "- A B" << 1 << "11" << "+A +B +A" << "";
    QTest::newRow("press the selected") << "page A; press 1" << "- A" << 1 << "10" << "+A" << "";
    QTest::newRow("arrows") << "page A; page B; left; left; right" << "- A B" << 1 << "11" << "+A +B +A +- +A" << "";
    QTest::newRow("close selected in the middle") << "page A; page B; press 1; close 1" << "- B" << 0 << "01" << "+A +B +A +- xA" << "";
    QTest::newRow("close selected first") << "page A; page B; press 0; close 0" << "A B" << 0 << "01" << "+A +B +- +A x-" << "";
    QTest::newRow("close selected last") << "page A; page B; close 2" << "- A" << 1 << "10" << "+A +B +A xB" << "";
    QTest::newRow("close another") << "page A; page B; close 1" << "- B" << 1 << "10" << "+A +B xA" << "";
    QTest::newRow("close the only empty tab") << "close 0" << "-" << 0 << "hidden" << "" << "";
    QTest::newRow("close the only tab with a page") << "page A; close 0; close 0" << "-" << 0 << "hidden" << "+A x- xA" << "";
    QTest::newRow("menu on another tab") << "page A; page B; rpress 1" << "- A B" << 2 << "10" << "+A +B" << "";
    QTest::newRow("menu close of another tab") << "page A; page B; rpress 1; menuclose" << "- B" << 1 << "10" << "+A +B xA" << "";
    QTest::newRow("menu refresh of another tab") << "page A; page B; rpress 1; menurefresh" << "- A B" << 2 << "10" << "+A +B" << "A";
    QTest::newRow("menu refresh of an empty tab") << "page A; rpress 0; menurefresh" << "- A" << 1 << "10" << "+A" << "";
}

void OnlineTabsTest::scenario()
{
    QFETCH(QString, steps);
    QFETCH(QString, tabs);
    QFETCH(int, selected);
    QFETCH(QString, arrows);
    QFETCH(QString, heard);
    QFETCH(QString, refreshed);

    QWidget host;
    host.resize(900, 30);
    auto* strip = new OnlineHeadTabWidget(&host);
    strip->resize(900, 30);
    host.show();
    QMap<QWidget*, QString> names;
    QStringList events;
    connect(strip, &OnlineHeadTabWidget::emitTabChange, &host, [&](QWidget* p) { events << QLatin1Char('+') + names.value(p, QStringLiteral("-")); });
    connect(strip, &OnlineHeadTabWidget::emitTabClose, &host, [&](QWidget* p) { events << QLatin1Char('x') + names.value(p, QStringLiteral("-")); });
    QMap<QString, OnlineWebWidget*> pages;
    auto* left = strip->findChild<QImageButton*>(QStringLiteral("m_btnLeft"));
    auto* right = strip->findChild<QImageButton*>(QStringLiteral("m_btnRight"));
    auto* plus = strip->findChild<QImageButton*>(QStringLiteral("m_btnNewTab"));

    for (const QString& raw : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList step = raw.simplified().split(QLatin1Char(' '));
        const QString verb = step.value(0);
        const int n = step.value(1).toInt();
        if (verb == QLatin1String("page")) {
            auto* page = new OnlineWebWidget(&host);
            page->hide();
            page->webView()->StopTimer();
            pages.insert(step.value(1), page);
            names.insert(page, step.value(1));
            strip->addNewTab(QUrl(), page);
        } else if (verb == QLatin1String("plus")) {
            QTest::mouseClick(plus, Qt::LeftButton);
        } else if (verb == QLatin1String("press")) {
            QTest::mousePress(strip->tabAt(n), Qt::LeftButton);
        } else if (verb == QLatin1String("rpress")) {
            QTest::mousePress(strip->tabAt(n), Qt::RightButton);
            if (auto* menu = strip->findChild<QMenu*>())
                menu->hide();
        } else if (verb == QLatin1String("close")) {
            QTest::mouseClick(strip->tabAt(n)->findChild<QImageButton*>(QStringLiteral("m_btnTabClose")), Qt::LeftButton);
        } else if (verb == QLatin1String("left")) {
            QTest::mouseClick(left, Qt::LeftButton);
        } else if (verb == QLatin1String("right")) {
            QTest::mouseClick(right, Qt::LeftButton);
        } else if (verb == QLatin1String("menuclose")) {
            QMetaObject::invokeMethod(strip, "OnActionClose");
        } else if (verb == QLatin1String("menurefresh")) {
            QMetaObject::invokeMethod(strip, "OnActionRefresh");
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + raw));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStringList shown;
    for (int i = 0; i < strip->tabCount(); ++i)
        shown << names.value(strip->tabAt(i)->getWidget(), QStringLiteral("-"));
    QCOMPARE(shown.join(QLatin1Char(' ')), tabs);
    QCOMPARE(strip->getBtnWebTab(), strip->tabAt(selected));
    for (int i = 0; i < strip->tabCount(); ++i)
        QCOMPARE(strip->tabAt(i)->getBtnState(), i == selected ? QlingTabBtnSelected : QlingTabBtnNormal);
    if (arrows == QLatin1String("hidden")) {
        QVERIFY(left->isHidden());
        QVERIFY(right->isHidden());
    } else {
        QVERIFY(!left->isHidden() && !right->isHidden());
        QCOMPARE(QString::number(int(left->isEnabled())) + QString::number(int(right->isEnabled())), arrows);
    }
    QCOMPARE(events.join(QLatin1Char(' ')), heard);
    QStringList polled;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        if (it.value()->webView()->isPolling())
            polled << it.key();
    }
    QCOMPARE(polled.join(QLatin1Char(' ')), refreshed);
    // Every tab shows "New Tab"; no tab draws the unused fourth frame.
    for (int i = 0; i < strip->tabCount(); ++i)
        QCOMPARE(strip->tabAt(i)->getCaption(), QStringLiteral("New Tab"));
}

void OnlineTabsTest::tabsShareTheStrip_data()
{
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("width");
    for (int n : {1, 2, 3, 4, 6, 12, 30})
        QTest::newRow(qPrintable(QStringLiteral("%1 tabs").arg(n))) << n << 666;
    QTest::newRow("narrow strip") << 8 << 300;
}

void OnlineTabsTest::tabsShareTheStrip()
{
    QFETCH(int, tabs);
    QFETCH(int, width);
    QWidget host;
    auto* strip = new OnlineHeadTabWidget(&host);
    strip->resize(width, 30);
    host.resize(width, 30);
    host.show();
    for (int i = 1; i < tabs; ++i)
        QTest::mouseClick(strip->findChild<QImageButton*>(QStringLiteral("m_btnNewTab")), Qt::LeftButton);
    QCOMPARE(strip->tabCount(), tabs);

    auto* area = strip->findChild<QWidget*>(QStringLiteral("m_btnwidget"));
    auto* left = strip->findChild<QImageButton*>(QStringLiteral("m_btnLeft"));
    auto* right = strip->findChild<QImageButton*>(QStringLiteral("m_btnRight"));
    auto* plus = strip->findChild<QImageButton*>(QStringLiteral("m_btnNewTab"));
    const int fw = QPixmap(QOvanUtil::getResourcePath() + QStringLiteral("/image/tab_btn.png")).width() / 4;
    QVERIFY(fw > 0);
    const int avail = width - 1 - 2 * left->width() - plus->width();
    const int expected = tabs * (fw + 1) < avail ? tabs * fw + 1 : avail;
    QCOMPARE(area->width(), expected);
    QCOMPARE(area->height(), 28);
    // "+" always inside the strip, right after the right arrow (or the tabs).
    QVERIFY(plus->geometry().right() <= strip->width() - 1);
    if (tabs >= 2) {
        QCOMPARE(area->pos(), QPoint(left->width() + 1, 2));
        QCOMPARE(right->x(), area->geometry().right());
        QCOMPARE(plus->x(), right->geometry().right());
    } else {
        QCOMPARE(area->pos(), QPoint(1, 2));
        QCOMPARE(plus->x(), area->geometry().right());
    }
    // Overflowing tabs are narrowed to share the area, never wider than a frame.
    for (int i = 0; i < tabs; ++i) {
        QVERIFY(strip->tabAt(i)->width() <= fw);
        QVERIFY(strip->tabAt(i)->geometry().right() <= area->width() - 1);
    }

    // A narrower window keeps "+" in sight.
    strip->resize(width / 2, 30);
    QVERIFY(plus->geometry().right() <= strip->width() - 1);
}

void OnlineTabsTest::titleOnlyInTheTooltip()
{
    QWidget host;
    auto* strip = new OnlineHeadTabWidget(&host);
    OnlineWebWidget page(&host);
    strip->addNewTab(QUrl(), &page);
    OnlingTabButton* tab = strip->getBtnWebTab();
    QVERIFY(tab->toolTip().isEmpty());
    emit page.emitWebTitle(QStringLiteral("<b>Bold</b> & <i>site</i>"));
    QCOMPARE(tab->getTitle(), QStringLiteral("<b>Bold</b> & <i>site</i>"));
    QCOMPARE(tab->getCaption(), QStringLiteral("New Tab"));
    // Shown as the plain text it is, never as markup.
    QVERIFY(tab->toolTip().contains(QStringLiteral("&lt;b&gt;Bold&lt;/b&gt;")));
    emit page.emitWebTitle(QString());
    QVERIFY(tab->toolTip().isEmpty());
}

void OnlineTabsTest::stripHoldsAtMost100Tabs()
{
    QWidget host;
    auto* strip = new OnlineHeadTabWidget(&host);
    strip->resize(900, 30);
    host.show();
    auto* plus = strip->findChild<QImageButton*>(QStringLiteral("m_btnNewTab"));
    for (int i = 1; i < OnlineHeadTabWidget::kMaxTabs; ++i)
        QTest::mouseClick(plus, Qt::LeftButton);
    QCOMPARE(strip->tabCount(), 100);

    // One more: no tab, and the user is told why.
    QStringList told;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageDlg*>(QApplication::activeModalWidget())) {
            told << box->message();
            box->OnBtnOk();
        }
    });
    closer.start(20);
    QSignalSpy changes(strip, &OnlineHeadTabWidget::emitTabChange);
    QTest::mouseClick(plus, Qt::LeftButton);
    QCOMPARE(strip->tabCount(), 100);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(QLatin1String("100 tabs")), qPrintable(told.first()));
    // A host asks before it opens a page in a new tab.
    QVERIFY(!strip->roomForTab());
    QCOMPARE(told.size(), 2);
    // Closing one makes room again.
    strip->tabAt(5)->OnClose();
    QVERIFY(strip->roomForTab());
    QTest::mouseClick(plus, Qt::LeftButton);
    QCOMPARE(strip->tabCount(), 100);
    QCOMPARE(told.size(), 2);
}

REELKIT_TEST_MAIN(OnlineTabsTest)
#include "tst_online_tabs.moc"

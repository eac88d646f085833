// The browser's tab strip: the first empty tab, selection and the order of
// close, the only tab, and pages deleted under their tabs.

#include "testenv.h"

#include "onlineheadtabwidget.h"
#include "onlineheadtoolwidget.h"
#include "onlinewebwidget.h"
#include "onlingtabbutton.h"
#include "qimagebutton.h"

#include <QMenu>
#include <QSignalSpy>

class OnlineTabStripTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void tabStripStartsWithOneEmptyTab();
    void tabStripSelectionAndCloseOrder();
    void tabStripClosingTheOnlyTab();
    void tabStripCopesWithDeletedPages();
};

void OnlineTabStripTest::init()
{
    TestEnv::freshResources();
}

void OnlineTabStripTest::tabStripStartsWithOneEmptyTab()
{
    OnlineHeadToolWidget::GetToolWidget(nullptr)->setLineEditUrl(QStringLiteral("https://left.over/"));
    QWidget host;
    auto* strip = new OnlineHeadTabWidget(&host);
    QCOMPARE(strip->tabCount(), 1);
    OnlingTabButton* tab = strip->getBtnWebTab();
    QVERIFY(tab);
    QCOMPARE(tab, strip->tabAt(0));
    QCOMPARE(tab->getCaption(), QStringLiteral("New Tab"));
    QCOMPARE(tab->getBtnState(), QlingTabBtnSelected);
    QVERIFY(!tab->getWidget());
    QVERIFY(OnlineHeadToolWidget::GetToolWidget(nullptr)->GetLineEditUrl().isEmpty());
    host.resize(666, 30);
    strip->resize(666, 30);
    host.show();
    QVERIFY(strip->findChild<QImageButton*>(QStringLiteral("m_btnLeft"))->isHidden());
    QVERIFY(strip->findChild<QImageButton*>(QStringLiteral("m_btnRight"))->isHidden());
}

void OnlineTabStripTest::tabStripSelectionAndCloseOrder()
{
    QWidget host;
    auto* strip = new OnlineHeadTabWidget(&host);
    QWidget pageA, pageB, pageC;
    QList<QPair<QString, QWidget*>> events;
    connect(strip, &OnlineHeadTabWidget::emitTabChange, this, [&](QWidget* p) { events.append({QStringLiteral("change"), p}); });
    connect(strip, &OnlineHeadTabWidget::emitTabClose, this, [&](QWidget* p) { events.append({QStringLiteral("close"), p}); });

    // New tabs are selected and announced with their pages; "+" with null.
    strip->addNewTab(QUrl(QStringLiteral("https://a.example/")), &pageA);
    strip->addNewTab(QUrl(QStringLiteral("https://b.example/")), &pageB);
    QTest::mouseClick(strip->findChild<QImageButton*>(QStringLiteral("m_btnNewTab")), Qt::LeftButton);
    strip->addNewTab(QUrl(QStringLiteral("https://c.example/")), &pageC);
    QCOMPARE(strip->tabCount(), 5);
    QCOMPARE(events, (QList<QPair<QString, QWidget*>>{{"change", &pageA}, {"change", &pageB}, {"change", nullptr}, {"change", &pageC}}));
    QCOMPARE(strip->getBtnWebTab(), strip->tabAt(4));
    QVERIFY(!strip->findChild<QImageButton*>(QStringLiteral("m_btnRight"))->isEnabled());
    QVERIFY(strip->findChild<QImageButton*>(QStringLiteral("m_btnLeft"))->isEnabled());

    // A left press on another tab selects it; on the selected one it sends nothing.
    events.clear();
    QTest::mousePress(strip->tabAt(1), Qt::LeftButton);
    QTest::mousePress(strip->tabAt(1), Qt::LeftButton);
    QCOMPARE(events, (QList<QPair<QString, QWidget*>>{{"change", &pageA}}));
    QCOMPARE(strip->getBtnWebTab(), strip->tabAt(1));
    QCOMPARE(strip->tabAt(4)->getBtnState(), QlingTabBtnNormal);

    // Closing the selected tab selects its left neighbour; the host hears of
    // the new page before the close.
    events.clear();
    OnlingTabButton* closing = strip->tabAt(1);
    QTest::mouseClick(closing->findChild<QImageButton*>(QStringLiteral("m_btnTabClose")), Qt::LeftButton);
    QCOMPARE(events, (QList<QPair<QString, QWidget*>>{{"change", nullptr}, {"close", &pageA}}));
    QCOMPARE(strip->tabCount(), 4);
    QCOMPARE(strip->getBtnWebTab(), strip->tabAt(0));
    QVERIFY(!closing->getWidget());

    // At position 0 the right neighbour takes over.
    events.clear();
    strip->tabAt(0)->OnClose();
    QCOMPARE(events, (QList<QPair<QString, QWidget*>>{{"change", &pageB}, {"close", nullptr}}));
    QCOMPARE(strip->getBtnWebTab(), strip->tabAt(0));

    // Closing a tab that is not selected keeps the selection.
    events.clear();
    strip->tabAt(2)->OnClose();
    QCOMPARE(events, (QList<QPair<QString, QWidget*>>{{"close", &pageC}}));
    QCOMPARE(strip->tabCount(), 2);
    QCOMPARE(strip->getBtnWebTab(), strip->tabAt(0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void OnlineTabStripTest::tabStripClosingTheOnlyTab()
{
    QWidget host;
    auto* strip = new OnlineHeadTabWidget(&host);
    QSignalSpy changes(strip, &OnlineHeadTabWidget::emitTabChange);
    QSignalSpy closes(strip, &OnlineHeadTabWidget::emitTabClose);

    // The only tab, empty: closing it does nothing.
    strip->getBtnWebTab()->OnClose();
    QCOMPARE(strip->tabCount(), 1);
    QCOMPARE(closes.count(), 0);

    // The only tab with a page: the tab stays, selected and empty.
    QWidget page;
    OnlingTabButton* tab = strip->getBtnWebTab();
    tab->setWebWidget(&page);
    tab->TitleChange(QStringLiteral("A <b>site</b>"));
    tab->OnClose();
    QCOMPARE(strip->tabCount(), 1);
    QCOMPARE(strip->getBtnWebTab(), tab);
    QCOMPARE(tab->getBtnState(), QlingTabBtnSelected);
    QCOMPARE(closes.count(), 1);
    QCOMPARE(closes.at(0).at(0).value<QWidget*>(), &page);
    QVERIFY(!tab->getWidget());
    QCOMPARE(tab->getTitle(), QStringLiteral("New Tab"));
    QCOMPARE(tab->getCaption(), QStringLiteral("New Tab"));
    QCOMPARE(changes.count(), 0);
}

void OnlineTabStripTest::tabStripCopesWithDeletedPages()
{
    QWidget host;
    auto* strip = new OnlineHeadTabWidget(&host);
    auto* pageA = new OnlineWebWidget(&host);
    auto* pageB = new QWidget(&host);
    strip->addNewTab(QUrl(QStringLiteral("https://a.example/")), pageA);
    strip->addNewTab(QUrl(QStringLiteral("https://b.example/")), pageB);
    OnlingTabButton* tabA = strip->tabAt(1);
    OnlingTabButton* tabB = strip->tabAt(2);

    // The host deletes pages (as at exit) while their tabs remain.
    delete pageA;
    delete pageB;
    QVERIFY(!tabA->getWidget());
    QVERIFY(!tabB->getWidget());

    QSignalSpy changes(strip, &OnlineHeadTabWidget::emitTabChange);
    QSignalSpy closes(strip, &OnlineHeadTabWidget::emitTabClose);
    QTest::mousePress(tabA, Qt::LeftButton);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).value<QWidget*>(), static_cast<QWidget*>(nullptr));

    // The menu's Refresh on such a tab does nothing.
    QTest::mousePress(tabB, Qt::RightButton);
    QMetaObject::invokeMethod(strip, "OnActionRefresh");
    QMetaObject::invokeMethod(strip, "OnActionClose");
    if (auto* menu = strip->findChild<QMenu*>())
        menu->close();
    QCOMPARE(closes.count(), 1);
    QCOMPARE(closes.at(0).at(0).value<QWidget*>(), static_cast<QWidget*>(nullptr));
    QCOMPARE(strip->tabCount(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A tab bound to no page at all behaves as an empty tab.
    strip->addNewTab(QUrl(), nullptr);
    QVERIFY(!strip->getBtnWebTab()->getWidget());
    QCOMPARE(changes.last().at(0).value<QWidget*>(), static_cast<QWidget*>(nullptr));
}

REELKIT_TEST_MAIN(OnlineTabStripTest)
#include "tst_online_tabstrip.moc"

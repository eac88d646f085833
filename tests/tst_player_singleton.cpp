// The player window as the application shell reaches it: one hidden,
// parentless window behind PlayerWidget::GetPlayer(), made anew after deletion.

#include "testenv.h"

#include "playerwidget.h"
#include "playlistwidget.h"
#include "ui_playerwidget.h"

#include <QPointer>
#include <QTemporaryDir>

namespace {

QString makeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content = QByteArray("media"))
{
    const QString path = dir.filePath(name);
    TestEnv::writeAll(path, content);
    return path;
}

} // namespace

class PlayerSingletonTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void playerIsOneHiddenParentlessWindow();
    void playerDeletionLeavesNoDanglingPointer();

private:
    QTemporaryDir m_media;
};

void PlayerSingletonTest::init()
{
    TestEnv::freshResources();
}

void PlayerSingletonTest::playerIsOneHiddenParentlessWindow()
{
    PlayerWidget* player = PlayerWidget::GetPlayer();
    QVERIFY(player);
    QCOMPARE(PlayerWidget::GetPlayer(), player);
    QVERIFY(!player->parentWidget());
    QVERIFY(player->isWindow());
    QVERIFY(player->isHidden());

    // Handing a file over lists it once and does not show the window.
    const QString a = makeFile(m_media, QStringLiteral("clip-a.mp4"));
    const QString b = makeFile(m_media, QStringLiteral("clip-b.mp4"));
    player->StartPlayVideo(a);
    player->StartPlayVideo(b);
    player->StartPlayVideo(a);
    // The files are not media: nothing plays, but the list keeps them once.
    auto* list = player->form()->m_playListWidget;
    QVERIFY(list);
    QCOMPARE(list->currentPath(), a);
    QCOMPARE(list->items().size(), 2);
    QVERIFY(player->isHidden());
}

void PlayerSingletonTest::playerDeletionLeavesNoDanglingPointer()
{
    PlayerWidget* first = PlayerWidget::GetPlayer();
    first->StartPlayVideo(makeFile(m_media, QStringLiteral("clip-c.mp4")));
    QPointer<PlayerWidget> guard(first);
    delete first;
    QVERIFY(guard.isNull());

    // A later request gets a live, fresh window, never the deleted one.
    PlayerWidget* again = PlayerWidget::GetPlayer();
    QVERIFY(again);
    QVERIFY(again->currentFile().isEmpty());
    QVERIFY(again->isHidden());
    QCOMPARE(PlayerWidget::GetPlayer(), again);
}

REELKIT_TEST_MAIN(PlayerSingletonTest)
#include "tst_player_singleton.moc"

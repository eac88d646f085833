#ifndef MYWEBVIEW_H
#define MYWEBVIEW_H

#include <QPoint>
#include <QRect>
#include <QWebElement>
#include <QWebView>

class QTimer;

// The web view of a browser page. Every 2000 ms it looks for the video
// site's player on a watch page and tells its page whether the pointer is
// over the player (or just above it), and where the player's top-right corner
// is, so the page can show or hide its Download tip.
class MyWebView : public QWebView
{
    Q_OBJECT
public:
    explicit MyWebView(QWidget* parent = nullptr);
    ~MyWebView() override;

    // Looks for the player of a watch page; its rectangle in document
    // coordinates (inclusive edges), or an empty one that nothing can hit.
    QRect GetPlayerRect();
    QRect playerRect() const { return m_playerRect; }
    bool isPolling() const;

    // Among e and its following siblings, the first whose id is the given one
    // (ids compared exactly); a null element when there is none.
    static QWebElement firstWithId(QWebElement e, const QString& id);

signals:
    void emitShowDownTip(bool show, QPoint corner);

public slots:
    void UpdateTimer();
    void StartTimer();
    void StopTimer();

private:
    bool pointerOverPage() const;

    QRect m_playerRect;
    QTimer* m_timer = nullptr;
    bool m_tipShown = false; // what the last tip signal said
};

#endif

// Test helpers of the Downloading page: answering its modal dialogs the way a
// user would, and waiting for files.
#ifndef REELKIT_DOWNLOADING_SUPPORT_H
#define REELKIT_DOWNLOADING_SUPPORT_H

#include "deletetipdialog.h"
#include "loginyoutubedialog.h"
#include "qimagebutton.h"
#include "qmessagedlg.h"
#include "videoresourcedialog.h"

#include "paddedvideo.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

// Watches for modal dialogs and answers each as configured. Every dialog it
// met is recorded (class name, and the text of message boxes).
class ModalAnswerer : public QObject
{
public:
    enum LoginAnswer { LoginOk, LoginCancel, LoginClose, LoginLeaveOpen };

    // The choice dialog: accept with this folder (empty: keep the shown one),
    // or close it.
    QString folder;
    bool acceptChoice = true;
    // The login dialog.
    LoginAnswer login = LoginOk;
    QString user = QStringLiteral("user");
    QString password = QStringLiteral("secret");
    // Message boxes: OK/Yes, or Cancel/No.
    bool messageYes = true;
    // Delete confirmations.
    bool deleteYes = true;

    QStringList seen;
    QStringList messages;

    ModalAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() { look(); });
        m_timer.start(15);
    }

    int count(const char* className) const { return seen.count(QLatin1String(className)); }

private:
    bool handled(QWidget* w) const
    {
        for (const QPointer<QWidget>& p : m_handled)
            if (p == w)
                return true;
        return false;
    }

    void look()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || handled(w))
            return;
        m_handled.append(w);
        QPointer<QWidget> target(w);
        // Answer from a fresh call, as a user's click would come.
        QTimer::singleShot(30, this, [this, target]() {
            if (target)
                answer(target);
        });
    }

    static void click(QWidget* dialog, const char* name)
    {
        QPushButton* b = dialog->findChild<QPushButton*>(QLatin1String(name));
        QVERIFY2(b, name);
        b->click();
    }

    void answer(QWidget* w)
    {
        seen << QLatin1String(w->metaObject()->className());
        if (auto* d = qobject_cast<VideoResourceDialog*>(w)) {
            if (!acceptChoice) {
                click(d, "m_btnClose");
                return;
            }
            if (!folder.isEmpty())
                d->findChild<QLineEdit*>(QStringLiteral("m_labDownPath"))->setText(folder);
            click(d, "m_btnDown");
        } else if (auto* d = qobject_cast<LoginYouTuBeDialog*>(w)) {
            switch (login) {
            case LoginOk:
                d->findChild<QLineEdit*>(QStringLiteral("m_lineEditName"))->setText(user);
                d->findChild<QLineEdit*>(QStringLiteral("m_lineEditPassword"))->setText(password);
                click(d, "m_btnOK");
                break;
            case LoginCancel:
                d->findChild<QLineEdit*>(QStringLiteral("m_lineEditName"))->setText(user);
                click(d, "m_btnCancel");
                break;
            case LoginClose:
                click(d, "m_btnClose");
                break;
            case LoginLeaveOpen:
                break;
            }
        } else if (auto* d = qobject_cast<QMessageDlg*>(w)) {
            messages << d->message();
            click(d, messageYes ? "m_btnOk" : "m_btnCancel");
        } else if (auto* d = qobject_cast<DeleteTipDialog*>(w)) {
            click(d, deleteYes ? "m_btnOK" : "m_btnCancel");
        } else if (auto* d = qobject_cast<QDialog*>(w)) {
            d->reject();
        }
    }

    QTimer m_timer;
    QList<QPointer<QWidget>> m_handled;
};

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

#endif

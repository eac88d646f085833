#ifndef RETRACTLABEL_H
#define RETRACTLABEL_H

#include <QLabel>

class QLineEdit;

// A label that shortens its text with "..." until it fits its height when
// wrapped, shows the whole text as tooltip, and offers an in-place editor to
// rename a file (base name only; the extension is kept). Texts are shown as
// plain text.
class RetractLabel : public QLabel
{
    Q_OBJECT
public:
    explicit RetractLabel(QWidget* parent = nullptr);
    ~RetractLabel() override;

    void setTextEx(const QString& text);
    // Width of the shown text at the last setTextEx (-1 before).
    int getTextWidth();
    QString getName();
    // Opens the rename editor over the label (the argument is not used).
    void setCanEditText(bool canEdit);

    QLineEdit* editor() const { return m_editor; }

    // The name up to its last ".", or the whole name without one.
    static QString baseName(const QString& name);
    // The last "." and what follows, or nothing.
    static QString extension(const QString& name);
    // Whether a typed base name holds a character a file name may not contain.
    static bool hasForbiddenCharacter(const QString& text);
    // Whether a base name may be used at all (not empty or blank, not "." or
    // "..", and the whole name within 255 bytes).
    static bool isAcceptableBase(const QString& base, const QString& extension);

signals:
    void emitChangeName();

public slots:
    void RenameOK();
    void NameChange(QString text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_fullText;
    QLineEdit* m_editor = nullptr;
    QString m_editBase;
    bool m_editing = false; // an edit is open and not yet ended
    int m_textWidth = -1;
};

#endif

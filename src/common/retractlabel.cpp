#include "retractlabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextDocument>

namespace {

QRect measure(const QFontMetrics& fm, int width, const QString& text)
{
    return fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWrapAnywhere, text);
}

// A tooltip that shows the text as written, markup and all.
QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<span style=\"white-space:pre-wrap\">%1</span>").arg(text.toHtmlEscaped());
}

} // namespace

RetractLabel::RetractLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    installEventFilter(this);
    setContextMenuPolicy(Qt::NoContextMenu);
}

RetractLabel::~RetractLabel() = default;

void RetractLabel::setTextEx(const QString& text)
{
    m_fullText = text;
    const QFontMetrics fm(font());
    const int W = width();
    const int limit = height() + 2;

    QRect r = measure(fm, W, text);
    if (r.height() <= limit) {
        setText(text);
        setToolTip(QString());
        m_textWidth = qMin(r.width(), W);
        return;
    }

    // The longest head of the text that fits with "..." after it; "..." alone
    // when nothing fits. (More characters never take fewer lines, so the
    // search halves the range each step.)
    const QString dots = QStringLiteral("...");
    int lo = 0;                   // kept characters known to fit (or 0)
    int hi = text.size() - 1;     // most characters worth trying
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (measure(fm, W, text.left(mid) + dots).height() <= limit)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QString shown = text.left(lo) + dots;
    r = measure(fm, W, shown);
    setText(shown);
    setToolTip(plainToolTip(text));
    m_textWidth = qMin(r.width(), W);
}

int RetractLabel::getTextWidth()
{
    return m_textWidth;
}

QString RetractLabel::getName()
{
    return m_fullText;
}

QString RetractLabel::baseName(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString RetractLabel::extension(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

bool RetractLabel::hasForbiddenCharacter(const QString& text)
{
    static const QRegularExpression forbidden(QStringLiteral("[/:*\"<>|\\\\\\x00-\\x1f\\x7f]"));
    return text.contains(forbidden);
}

bool RetractLabel::isAcceptableBase(const QString& base, const QString& extension)
{
    if (base.trimmed().isEmpty())
        return false;
    if (base == QLatin1String(".") || base == QLatin1String(".."))
        return false;
    if (hasForbiddenCharacter(base))
        return false;
    return (base + extension).toUtf8().size() <= 255;
}

void RetractLabel::setCanEditText(bool)
{
    if (!m_editor) {
        m_editor = new QLineEdit(this);
        connect(m_editor, SIGNAL(returnPressed()), this, SLOT(RenameOK()));
        connect(m_editor, SIGNAL(editingFinished()), this, SLOT(RenameOK()));
        connect(m_editor, SIGNAL(textChanged(QString)), this, SLOT(NameChange(QString)));
    }
    const QString base = baseName(m_fullText);
    m_editBase = base;
    m_editor->setText(base);
    m_editing = true;
    // As wide as the shown text, but never narrower than the smallest line
    // edit that still shows a character inside its frame.
    m_editor->setGeometry(0, 0, qMax(m_textWidth + 2, m_editor->minimumSizeHint().width()), height());
    m_editor->show();
    m_editor->selectAll();
    m_editor->setFocus();
}

void RetractLabel::NameChange(QString text)
{
    if (!m_editor)
        return;
    if (hasForbiddenCharacter(text))
        m_editor->setText(m_editBase); // the keystroke is refused silently
    else
        m_editBase = text;
}

void RetractLabel::RenameOK()
{
    // Return fires returnPressed and editingFinished, and hiding the editor can
    // fire editingFinished once more: only the first of them ends the edit.
    // (Comparing with the new name instead would take a typed "notes.txt" for
    // the base "notes" of the renamed file and append ".txt" a second time.)
    if (!m_editor || !m_editing)
        return;
    m_editing = false;
    m_editor->hide();
    const QString base = baseName(m_fullText);
    const QString typed = m_editor->text();
    if (typed == base)
        return;
    const QString ext = extension(m_fullText);
    if (!isAcceptableBase(typed, ext)) {
        // An empty name, "." or ".." renames nothing; the old name stays.
        m_editor->setText(base);
        return;
    }
    m_fullText = typed + ext;
    emit emitChangeName();
}

bool RetractLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::WindowDeactivate) {
        // The editor hides. If it had the focus, the focus leaving it ends
        // the edit (editingFinished), and what was typed is taken.
        if (m_editor)
            m_editor->hide();
        return true;
    }
    return QLabel::eventFilter(watched, event);
}

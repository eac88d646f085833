/*
 * Builds the tab strip and keeps track of which tab is active, using the button's enabled state as
 * the marker: the active tab is the disabled one. A click goes through activateTab, which moves
 * that marker, and then emitShowWindow tells the owner to pick a page by asking
 * getNotEnableBtnName and getFileCount. Those two work with untranslated object names as keys, so
 * switching the language does not disturb them. Counts come in from outside through the setters,
 * which store the number and show it on the button.
 */
#include "downloadheadwidget.h"
#include "apppaths.h"

#include "ui_downloadheadwidget.h"

#include "csingleuserlog.h"
#include "qimagebutton.h"
#include "qmessagedlg.h"
#include "qovanutil.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QPainter>
#include <QUrl>

namespace {
const char* const kDownloading = "Downloading";
const char* const kDownloaded = "Downloaded";
const char* const kConverted = "Converted";
// The form's nominal height, used when the background picture cannot be read
// so that the buttons never vanish.
const int kFallbackHeight = 40;
}

// setupUi has to run first because the three helpers work on the form's buttons. Equal minimum and
// maximum heights fix the strip's height to the picture's, so only its width can vary.
DownloadHeadWidget::DownloadHeadWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::DownloadHeadWidget)
{
    ui->setupUi(this);
    setMouseTracking(true);

    m_imageBg.load(AppPaths::resource(QStringLiteral("/image/btn_bg.png")));
    const int height = m_imageBg.isNull() ? kFallbackHeight : m_imageBg.height();
    setMinimumHeight(height);
    setMaximumHeight(height);

    InitBtn();
    InitConncet();
    updateWidgetText();
}

DownloadHeadWidget::~DownloadHeadWidget()
{
    // The button belongs to the widget tree, so the pointer is dropped without deleting. Deleting
    // ui frees the struct of pointers; the buttons go with this widget.
    m_notEnableBtn = nullptr;
    delete ui;
}

void DownloadHeadWidget::InitBtn()
{
    struct Tab {
        QTextImageButton* button;
        const char* picture;
        int count;
        int x;
        const char* key;
    };
    // The counts are read here while they still have their initial value of 0, so each tab starts
    // out showing 0.
    const Tab tabs[] = {
        {ui->m_btnConverted, "/image/button_count_converted.png", m_convertCount, 123, kConverted},
        {ui->m_btnDownLoaded, "/image/button_count_downloaded.png", m_downedCount, 112, kDownloaded},
        {ui->m_btnDownLoading, "/image/button_count_downloading.png", m_downingCount, 117, kDownloading},
    };
    for (const Tab& tab : tabs) {
        tab.button->setBtnImageAndText(AppPaths::resource(QLatin1String(tab.picture)), QString::number(tab.count));
        tab.button->setTextPOS(tab.x, -2);
        // The object name doubles as the tab's key and replaces the name set by the form. It must
        // stay untranslated and in step with the texts compared in
        // MainSelectWidget::ChanceShowDownWidget.
        tab.button->setObjectName(QLatin1String(tab.key));
    }
    // Downloading starts as the active tab. The button state and m_notEnableBtn must change
    // together, since activateTab re-enables whatever the pointer names.
    ui->m_btnDownLoading->setEnabled(false);
    m_notEnableBtn = ui->m_btnDownLoading;
    ui->m_btnPasteUrl->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_count_PasteURL.png")));
}

// These connections are matched by text at run time, so renaming a slot without changing its
// string still compiles and leaves the button dead with just a warning.
void DownloadHeadWidget::InitConncet()
{
    connect(ui->m_btnConverted, SIGNAL(clicked()), this, SLOT(OnConverted()));
    connect(ui->m_btnDownLoaded, SIGNAL(clicked()), this, SLOT(OnDownloaded()));
    connect(ui->m_btnDownLoading, SIGNAL(clicked()), this, SLOT(OnDownloading()));
    connect(ui->m_btnPasteUrl, SIGNAL(clicked()), this, SLOT(OnPasteURL()));
}

// Runs at construction and again on a language change. It sets captions but no counts or keys, so
// it can be repeated at any time.
void DownloadHeadWidget::updateWidgetText()
{
    ui->m_btnPasteUrl->setBtnText(tr("Paste URL"));
    ui->m_btnPasteUrl->setFontWeight(QFont::DemiBold);
    ui->m_btnPasteUrl->setTextPOS(5, 0);
    ui->m_btnDownLoading->setBtnText(tr("Downloading"));
    ui->m_btnDownLoaded->setBtnText(tr("Downloaded"));
    ui->m_btnConverted->setBtnText(tr("Converted"));
}

QString DownloadHeadWidget::getNotEnableBtnName()
{
    for (QTextImageButton* tab : {ui->m_btnDownLoaded, ui->m_btnDownLoading, ui->m_btnConverted}) {
        // Disabled by the bar itself, not merely because an ancestor is.
        if (!tab->isEnabledTo(this))
            return tab->objectName();
    }
    return QString();
}

// An empty key, meaning no active tab, matches no button and gives -1 rather than 0. Callers that
// test for an empty list must check for that case separately.
int DownloadHeadWidget::getFileCount(QString key)
{
    if (key == ui->m_btnDownLoaded->objectName())
        return m_downedCount;
    if (key == ui->m_btnDownLoading->objectName())
        return m_downingCount;
    if (key == ui->m_btnConverted->objectName())
        return m_convertCount;
    return -1;
}

void DownloadHeadWidget::setDowningCount(int count)
{
    m_downingCount = count;
    ui->m_btnDownLoading->setCountText(QString::number(count));
}

void DownloadHeadWidget::setDownedCount(int count)
{
    m_downedCount = count;
    ui->m_btnDownLoaded->setCountText(QString::number(count));
}

void DownloadHeadWidget::setConvertCount(int count)
{
    m_convertCount = count;
    ui->m_btnConverted->setCountText(QString::number(count));
}

void DownloadHeadWidget::setDownloadBtnEnable(bool)
{
    // Nothing is re-enabled when Downloaded is already active, so its button does not switch on
    // and off again.
    if (m_notEnableBtn && m_notEnableBtn != ui->m_btnDownLoaded)
        m_notEnableBtn->setEnabled(true);
    m_notEnableBtn = ui->m_btnDownLoaded;
    m_notEnableBtn->setEnabled(false);
}

QImageButton* DownloadHeadWidget::pasteButton() const
{
    return ui->m_btnPasteUrl;
}

QTextImageButton* DownloadHeadWidget::tabButton(const QString& key) const
{
    for (QTextImageButton* tab : {ui->m_btnDownLoading, ui->m_btnDownLoaded, ui->m_btnConverted}) {
        if (tab->objectName() == key)
            return tab;
    }
    return nullptr;
}

// The old tab is enabled before the new one is disabled. With the same tab on both sides, as when
// a link is pasted while Downloading is active, the reverse order would leave it enabled and no
// tab active. The tab must not be null.
void DownloadHeadWidget::activateTab(QTextImageButton* tab)
{
    if (m_notEnableBtn)
        m_notEnableBtn->setEnabled(true);
    m_notEnableBtn = tab;
    m_notEnableBtn->setEnabled(false);
}

void DownloadHeadWidget::OnPasteURL()
{
    CSingleUserLog::getInstance()->AddUserLog(14001, false, 0, nullptr);
    // The clipboard object belongs to QApplication and must not be deleted here.
    m_clipboard = QApplication::clipboard();
    // The text goes to the Downloading page without the blanks around it; the
    // page decides what it takes (web pages and RTMP streams) and
    // says so when it refuses. Only an empty clipboard is refused here.
    const QString text = m_clipboard->text(QClipboard::Clipboard).trimmed();
    if (text.isEmpty()) {
        ShowMessage(tr("Please copy a link from the browser address bar and click \"Paste URL\" to add new download item."),
                    tr("No links found in the clipboard"), MSG_STYLE_ICON | MSG_ICON_WARNING);
        return;
    }
    // The text is handed over before the page switch, because the owner picks the page by count. A
    // count that is updated during this call is already in place when emitShowWindow is handled.
    emit emitAddDowningBar(text);
    activateTab(ui->m_btnDownLoading);
    emit emitShowWindow();
}

void DownloadHeadWidget::OnDownloading()
{
    activateTab(ui->m_btnDownLoading);
    emit emitShowWindow();
}

void DownloadHeadWidget::OnDownloaded()
{
    activateTab(ui->m_btnDownLoaded);
    emit emitShowWindow();
}

void DownloadHeadWidget::OnConverted()
{
    activateTab(ui->m_btnConverted);
    emit emitShowWindow();
}

void DownloadHeadWidget::enterEvent(QEvent* event)
{
    // An explicit arrow stops the strip from inheriting a cursor set on a parent window.
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(event);
}

void DownloadHeadWidget::paintEvent(QPaintEvent*)
{
    if (m_imageBg.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QRect(0, 0, width(), height()), m_imageBg, QRect(0, 0, m_imageBg.width(), m_imageBg.height()));
}

void DownloadHeadWidget::changeEvent(QEvent* event)
{
    // New captions are all this strip needs on a language change; other changes go on to QWidget.
    if (event->type() == QEvent::LanguageChange) {
        updateWidgetText();
        return;
    }
    QWidget::changeEvent(event);
}

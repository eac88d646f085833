/*
 * Fills a page with a stretched background picture, hints on how to start a download and a context
 * menu in which only Import can be chosen. setBackgroundImage() picks the picture by a page key
 * and shows the hints only for the downloading page. Import leads from the menu through a file
 * dialog to importFiles(), which remembers the folder and passes the paths on by signal; this
 * widget does not open the files itself. When its size changes, the hints are moved in proportion,
 * so they keep their place over the stretched picture.
 */
#include "pasteurlwidget.h"
#include "apppaths.h"
#include "ui_pasteurlwidget.h"

#include "picturecache.h"
#include "qovanutil.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

namespace {
// x scaled in single precision, rounded to the nearest integer, halves up.
int scaled(int value, float factor)
{
    // 101 at a factor of 1.5 gives 151.5, which becomes 152. floor() matters below zero: -1.25
    // plus 0.5 is -0.75 and goes to -1, where the cast alone would give 0.
    return static_cast<int>(std::floor(static_cast<float>(value) * factor + 0.5f));
}
}

PasteURLWidget::PasteURLWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::PasteURLWidget)
{
    ui->setupUi(this);
    setLayout(ui->m_verticalLayout);
    ui->verticalLayoutWidget->hide();
    setMouseTracking(true);
    m_bgImagePath = downloadingBackground();
    // The actions must exist before updateWidgetText() sets their texts.
    InitMenu();
    updateWidgetText();
}

PasteURLWidget::~PasteURLWidget()
{
    // The menu and actions are children of this widget; deleting them here takes them off its
    // list, so they are not deleted twice.
    delete m_menu;
    for (QAction* action : {m_actionPlay, m_actionConvert, m_actionRename, m_actionDelete, m_actionDeleteAll,
                            m_actionCopyUrl, m_actionGoToSource, m_actionOpenFolder, m_actionImport, m_actionClearInvalid})
        delete action;
    delete ui;
}

QString PasteURLWidget::downloadingBackground()
{
    return AppPaths::resource(QStringLiteral("/image/bg_main_downloading.png"));
}

QLabel* PasteURLWidget::headingLabel() const { return ui->m_labTwoWay; }
QLabel* PasteURLWidget::pasteHintLabel() const { return ui->m_labClickPaste; }
QLabel* PasteURLWidget::downloadHintLabel() const { return ui->m_labClickDownload; }

void PasteURLWidget::InitMenu()
{
    m_actionPlay = new QAction(this);
    m_actionConvert = new QAction(this);
    m_actionRename = new QAction(this);
    m_actionDelete = new QAction(this);
    m_actionDeleteAll = new QAction(this);
    m_actionCopyUrl = new QAction(this);
    m_actionGoToSource = new QAction(this);
    m_actionOpenFolder = new QAction(this);
    m_actionImport = new QAction(this);
    m_actionClearInvalid = new QAction(this);

    m_menu = new QMenu(this);
    m_menu->addAction(m_actionPlay);
    m_menu->addAction(m_actionConvert);
    m_menu->addAction(m_actionRename);
    m_menu->addSeparator();
    m_menu->addAction(m_actionDelete);
    m_menu->addAction(m_actionDeleteAll);
    m_menu->addSeparator();
    m_menu->addAction(m_actionCopyUrl);
    m_menu->addAction(m_actionGoToSource);
    m_menu->addAction(m_actionOpenFolder);
    m_menu->addSeparator();
    m_menu->addAction(m_actionImport);
    m_menu->addAction(m_actionClearInvalid);
    m_menu->addSeparator();

    // Import is missing from this list on purpose of use: the other entries need a file or a row
    // to act on, and this page has none.
    for (QAction* action : {m_actionPlay, m_actionConvert, m_actionRename, m_actionDelete, m_actionDeleteAll,
                            m_actionCopyUrl, m_actionGoToSource, m_actionOpenFolder, m_actionClearInvalid})
        action->setEnabled(false);
    // This connection is looked up by name at run time. If the slot is renamed, the code still
    // compiles and the menu entry stops working with only a warning.
    connect(m_actionImport, SIGNAL(triggered()), this, SLOT(OnACtionImport()));
}

void PasteURLWidget::updateWidgetText()
{
    m_actionPlay->setText(tr("Play"));
    m_actionConvert->setText(tr("Convert"));
    m_actionRename->setText(tr("Rename"));
    m_actionDelete->setText(tr("Delete"));
    m_actionDeleteAll->setText(tr("Delete ALL"));
    m_actionCopyUrl->setText(tr("Copy URL"));
    m_actionGoToSource->setText(tr("Go to Source Page"));
    m_actionOpenFolder->setText(tr("Open the downloaded folder"));
    m_actionImport->setText(tr("Import"));
    m_actionClearInvalid->setText(tr("Clear invalid files"));

    ui->m_labClickPaste->setText(tr("Copy the video URL and then click \"Paste URL\" button"));
    ui->m_labClickDownload->setText(tr("Click \"Download\" button beside the video area"));
    // The markup is part of the translated string, so a translation has to carry the tags and
    // colours too.
    ui->m_labTwoWay->setText(tr("<body style='font-family: Tahoma;'><h2><span style='color: rgb(227, 55, 136);'>Two ways</span>"
                                "<span style='color: rgb(63, 188, 215)'> to download videos</span></h2></body>"));
}

// An empty key means the downloading page. The comparison is case-sensitive, and an unknown key
// leaves both picture and hints as they were.
void PasteURLWidget::setBackgroundImage(QString key)
{
    if (key.isEmpty() || key == QLatin1String("Downloading")) {
        m_bgImagePath = downloadingBackground();
        setHiddenCenterLabel(false);
    } else if (key == QLatin1String("Downloaded")) {
        m_bgImagePath = AppPaths::resource(QStringLiteral("/image/bg_downloaded.png"));
        setHiddenCenterLabel(true);
    } else if (key == QLatin1String("Converted")) {
        m_bgImagePath = AppPaths::resource(QStringLiteral("/image/bg_Converted.png"));
        setHiddenCenterLabel(true);
    }
    // repaint() draws at once, while update() would wait for the event loop.
    repaint();
}

// Hidden labels are still moved by resizeEvent(), so they are in the right place when they show
// again.
void PasteURLWidget::setHiddenCenterLabel(bool hide)
{
    ui->m_labTwoWay->setHidden(hide);
    ui->m_labClickPaste->setHidden(hide);
    ui->m_labClickDownload->setHidden(hide);
}

QString PasteURLWidget::importFilter()
{
    // One filter with many patterns, separated by spaces. It only narrows what the dialog lists;
    // importFiles() does not check extensions.
    return QStringLiteral("*.mp4 *.avi *.wmv *.flv *.mov *.3gp *.3gp2 *.ts *.dv *.f4v *.mpg *.mkv *.m4v *.vob *.asf *.divx "
                          "*.flac *.mka *.mp3 *.swf *.trp *.vimeo *.vivaz *.vivid *.wav *.wii *.wma");
}

void PasteURLWidget::OnACtionImport()
{
    // The dialog starts in the folder of the last import. Cancelling gives an empty list, for
    // which importFiles() does nothing.
    const QStringList files = QFileDialog::getOpenFileNames(this, QString(), QOvanUtil::getInstance()->LastOpenPath(),
                                                            importFilter(), nullptr, QFileDialog::DontUseNativeDialog);
    importFiles(files);
}

void PasteURLWidget::importFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    // Qt's paths use forward slashes, so they are converted before the search for the platform's
    // separator. On Windows "C:/Videos/a.mp4" is cut at index 9, which leaves "C:\Videos". A name
    // without a separator stores an empty path.
    const QString first = QDir::toNativeSeparators(files.first());
    const int cut = first.lastIndexOf(QDir::separator());
    QOvanUtil::getInstance()->UpdateLastOpenPath(cut >= 0 ? first.left(cut) : QString());
    // The list goes out as it came in, without the conversion made above for the folder.
    emit emitAddFiles(files);
}

void PasteURLWidget::mousePressEvent(QMouseEvent* event)
{
    // Other buttons do nothing. The event stays accepted because the base class is not called, so
    // a press here is not passed to the parent and does not start a drag of the window.
    if (event->button() == Qt::RightButton)
        m_menu->popup(QCursor::pos());
}

void PasteURLWidget::enterEvent(QEvent* event)
{
    // Without a cursor of its own, the page would show the resize cursor that its parent window
    // may have set at the edge.
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(event);
}

void PasteURLWidget::paintEvent(QPaintEvent*)
{
    const QImage picture = PictureCache::image(m_bgImagePath);
    // Without a picture nothing is painted, and the labels remain usable.
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QRect(0, 0, width(), height()), picture);
}

void PasteURLWidget::resizeEvent(QResizeEvent* event)
{
    const QSize now = event->size();
    const QSize before = event->oldSize();
    // The first resize event has an old size of -1 by -1, so the labels keep the form's positions
    // then. The test also prevents a division by zero.
    if (now.width() > 0 && now.height() > 0 && before.width() > 0 && before.height() > 0) {
        const float sx = static_cast<float>(static_cast<double>(now.width()) / before.width());
        const float sy = static_cast<float>(static_cast<double>(now.height()) / before.height());
        QLabel* heading = ui->m_labTwoWay;
        // Growing from 800 by 600 to 1000 by 600 gives factors 1.25 and 1, so a heading at x = 200
        // moves to 250 and keeps its y.
        heading->move(scaled(heading->x(), sx), scaled(heading->y(), sy));
        for (QLabel* hint : {ui->m_labClickPaste, ui->m_labClickDownload}) {
            // Hints also grow in width, from 320 to 400 in the same example, while their height
            // stays fixed.
            hint->setGeometry(scaled(hint->x(), sx), scaled(hint->y(), sy), scaled(hint->width(), sx), hint->height());
        }
    }
    QWidget::resizeEvent(event);
}

void PasteURLWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        updateWidgetText();
        return;
    }
    QWidget::changeEvent(event);
}

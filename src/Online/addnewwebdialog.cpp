/*
 * Builds the form for adding a favourite site and holds what was typed until the caller collects
 * it. The constructor wires the buttons to slots that either copy both boxes into the result
 * fields or empty boxes and fields alike, and then hide the dialog. No slot sets a dialog result
 * code, so the stored address is what tells a caller whether something was entered.
 */
#include "addnewwebdialog.h"
#include "ui_addnewwebdialog.h"

#include "apppaths.h"
#include "qimagebutton.h"

#include <QPainter>

AddNewWebDialog::AddNewWebDialog(QWidget* parent)
    : QImageDialog(parent)
    , ui(new Ui::AddNewWebDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Decoded once; the base class paints it.
    SetImageBackgroud(AppPaths::resource(QStringLiteral("/image/bg_add_new_website.png")));

    const QColor teal(36, 134, 147);
    // Both boxes get the palette taken from the address box, with just the text colour changed.
    QPalette text = ui->m_textEditUrl->palette();
    text.setColor(QPalette::Text, QColor(0, 55, 66));
    ui->m_textEditUrl->setPalette(text);
    ui->m_editTitle->setPalette(text);

    ui->m_btnOK->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_default.png")));
    ui->m_btnOK->setBtnText(tr("OK"));
    ui->m_btnCancel->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_default_light.png")));
    ui->m_btnCancel->setBtnText(tr("Cancel"));
    ui->m_btnCancel->setTextColor(teal);
    ui->m_btnClose->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_close.png")));
    ui->m_btnClose->move(10, 8);

    connect(ui->m_btnOK, &QPushButton::clicked, this, &AddNewWebDialog::OnBtnOK);
    connect(ui->m_btnCancel, &QPushButton::clicked, this, &AddNewWebDialog::OnBtnCancel);
    connect(ui->m_btnClose, &QPushButton::clicked, this, &AddNewWebDialog::OnbtnClose);

    ui->m_title->setText(tr("Add New Website"));
    ui->label->setText(tr("Enter the URL"));
    ui->label_2->setText(tr("Enter a title"));
    // Centres the label's box rather than its text: a dialog 400 wide with a label 100 wide gives
    // x = 150. The y from the form is kept.
    ui->m_title->move((width() - ui->m_title->width()) / 2, ui->m_title->y());
    ui->m_textEditUrl->setFocus();
}

AddNewWebDialog::~AddNewWebDialog()
{
    delete ui;
}

void AddNewWebDialog::OnBtnOK()
{
    // Hiding ends a modal exec() loop, but exec() returns only after this slot has finished, so
    // the two fields are filled before the caller can read them.
    hide();
    m_title = ui->m_editTitle->text();
    m_url = ui->m_textEditUrl->toPlainText();
}

void AddNewWebDialog::OnBtnCancel()
{
    ui->m_textEditUrl->clear();
    ui->m_editTitle->clear();
    m_url.clear();
    m_title.clear();
    hide();
}

void AddNewWebDialog::OnbtnClose()
{
    OnBtnCancel();
}

void AddNewWebDialog::paintEvent(QPaintEvent* e)
{
    // The base class goes first because its background would otherwise cover the fields. Child
    // widgets paint after their parent, so the typed text lands on top.
    QImageDialog::paintEvent(e);
    // The two boxes are see-through: a light field behind each shows where to type.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(196, 210, 212));
    p.setBrush(Qt::white);
    // The casts give the braced list a single element type. A box at (50, 40) sized 100 x 20 grows
    // to (44, 37) sized 112 x 26; the half-pixel inset then centres the one-pixel outline on whole
    // pixels.
    for (const QWidget* box : {static_cast<QWidget*>(ui->m_textEditUrl), static_cast<QWidget*>(ui->m_editTitle)})
        p.drawRoundedRect(QRectF(box->geometry().adjusted(-6, -3, 6, 3)).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

/*
 * Turns the rows of a plain-text picture table into images drawn with QPainter. parseTable reads
 * and checks the rows; paintRow cuts a row's width into equal frames and pastes the result of
 * paintFrame for each one side by side. paintFrame draws the background that the row's look asks
 * for, usually lays a symbol from drawGlyph over it, and adds the text last. Colours come from the
 * row's options through option(), with a small palette as the fallback. Images and painters are
 * local to each call, which lets the splash look call paintFrame again for its logo.
 */
#include "painter.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <QtMath>

namespace {

// Palette used when a row names no colour of its own, so a change here shows in such rows across
// several looks.
const QColor kTeal(36, 134, 147);
const QColor kTealLight(64, 170, 184);
const QColor kTealDark(24, 98, 108);
const QColor kGrey(190, 196, 198);
const QColor kInk(70, 78, 82);

// Looks up a colour by option name. A missing key, an empty value and text that QColor cannot
// parse all end in the fallback, so a mistyped colour in a table shows as the default and raises
// no error.
QColor option(const PictureRow& row, const char* key, const QColor& fallback)
{
    const QString v = row.options.value(QLatin1String(key));
    if (v.isEmpty())
        return fallback;
    QColor c(v);
    return c.isValid() ? c : fallback;
}

// State colours of a four-frame sprite: normal, hover, pressed, disabled.
QColor stateColor(const QColor& base, int frame)
{
    // lighter() and darker() scale the HSV brightness by a percentage: for the default teal, with
    // a brightness of 147, hover gives about 173 and pressed about 118. Disabled ignores the base
    // colour. Frame numbers outside 1 to 3 get the base unchanged.
    switch (frame) {
    case 1: return base.lighter(118);
    case 2: return base.darker(125);
    case 3: return QColor(kGrey);
    default: return base;
    }
}

// Strokes an open chevron centred in r. At angle 0 it points up, and since y grows downwards a
// positive angle turns it clockwise: 90 points right, 180 down, -90 left. The painter's transform,
// pen and brush are put back at the end, so callers can go on drawing with their own.
void arrow(QPainter& p, const QRectF& r, qreal angleDeg, const QColor& c)
{
    p.save();
    p.translate(r.center());
    p.rotate(angleDeg);
    // Sizes follow the shorter side. In a 24 by 24 rectangle s is 7.68, so the chevron is about
    // 15.4 wide and 7.7 high with a stroke of about 2.7; the lower limit of 1.5 keeps the stroke
    // visible in tiny pictures.
    const qreal s = qMin(r.width(), r.height()) * 0.32;
    QPainterPath path;
    path.moveTo(-s, s * 0.5);
    path.lineTo(0, -s * 0.5);
    path.lineTo(s, s * 0.5);
    p.setPen(QPen(c, qMax(1.5, s * 0.35), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

// Fills a triangle pointing right. Unlike arrow() it leaves the painter with no pen and the fill
// brush set, so a caller that strokes afterwards must set its pen again or restore a saved state.
void triangle(QPainter& p, const QRectF& r, const QColor& c)
{
    const qreal s = qMin(r.width(), r.height()) * 0.30;
    const QPointF o = r.center();
    QPolygonF poly(QVector<QPointF>{QPointF(o.x() - s * 0.8, o.y() - s), QPointF(o.x() - s * 0.8, o.y() + s), QPointF(o.x() + s, o.y())});
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(poly);
}

} // namespace

// Draws a named symbol centred in r.
static void drawGlyph(QPainter& p, const QString& name, const QRectF& r, const QColor& c)
{
    // An empty name draws nothing, which is how a button without a symbol stays plain. A name that
    // is not known takes the last branch below and gets a ring.
    if (name.isEmpty())
        return;
    // Branches change pen, brush, font and transform freely because the restore at the end undoes
    // it all. A branch that returned early would leave the painter's state stack unbalanced.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal s = qMin(r.width(), r.height());
    const qreal w = qMax(1.5, s * 0.09);
    const QPointF o = r.center();
    // Half the extent of most strokes, measured from the centre o. For a 32 by 32 rectangle s is
    // 32, k is 8.96 and the stroke width is 2.88, so a cross covers a little over half of the side
    // and leaves a margin.
    const qreal k = s * 0.28;
    // Outline drawing is the starting state. Branches that draw solid shapes switch to no pen and
    // a brush of the same colour.
    QPen pen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (name == QLatin1String("close") || name == QLatin1String("delete")) {
        p.drawLine(QPointF(o.x() - k, o.y() - k), QPointF(o.x() + k, o.y() + k));
        p.drawLine(QPointF(o.x() + k, o.y() - k), QPointF(o.x() - k, o.y() + k));
    } else if (name == QLatin1String("min")) {
        p.drawLine(QPointF(o.x() - k, o.y() + k * 0.4), QPointF(o.x() + k, o.y() + k * 0.4));
    } else if (name == QLatin1String("max")) {
        p.drawRect(QRectF(o.x() - k, o.y() - k, 2 * k, 2 * k));
    } else if (name == QLatin1String("restore")) {
        // The front window is a full square in the lower left. The polyline after it traces just
        // those edges of the rear window that stick out behind it, so no hidden line crosses the
        // front one.
        p.drawRect(QRectF(o.x() - k, o.y() - k * 0.5, 1.5 * k, 1.5 * k));
        p.drawPolyline(QPolygonF(QVector<QPointF>{QPointF(o.x() - k * 0.5, o.y() - k * 0.5), QPointF(o.x() - k * 0.5, o.y() - k),
                                 QPointF(o.x() + k, o.y() - k), QPointF(o.x() + k, o.y() + k * 0.5),
                                 QPointF(o.x() + k * 0.5, o.y() + k * 0.5)}));
    } else if (name == QLatin1String("menu") || name == QLatin1String("list")) {
        for (int i = -1; i <= 1; ++i)
            p.drawLine(QPointF(o.x() - k, o.y() + i * k * 0.7), QPointF(o.x() + k, o.y() + i * k * 0.7));
    } else if (name == QLatin1String("play")) {
        triangle(p, r, c);
    } else if (name == QLatin1String("pause")) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(o.x() - k * 0.8, o.y() - k, k * 0.55, 2 * k));
        p.drawRect(QRectF(o.x() + k * 0.25, o.y() - k, k * 0.55, 2 * k));
    } else if (name == QLatin1String("stop")) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(o.x() - k * 0.8, o.y() - k * 0.8, k * 1.6, k * 1.6));
    } else if (name == QLatin1String("prev") || name == QLatin1String("next")) {
        // A second save keeps the mirroring below to this symbol.
        p.save();
        if (name == QLatin1String("prev")) {
            // Moves the origin to the centre, flips x and moves back, so a point at x lands at 2 *
            // o.x() - x. The code for "next" then serves "prev" too, with the bar on the left and
            // the triangle pointing left.
            p.translate(o);
            p.scale(-1, 1);
            p.translate(-o);
        }
        // The triangle is shifted left by a fifth of k to make room for the bar. With s = 32 its
        // tip ends about 7.8 right of the centre and the bar spans 6.7 to 9.4, so the two meet
        // without a gap.
        triangle(p, r.translated(-k * 0.2, 0), c);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(o.x() + k * 0.75, o.y() - k, k * 0.3, 2 * k));
        p.restore();
    } else if (name == QLatin1String("up")) {
        arrow(p, r, 0, c);
    } else if (name == QLatin1String("down")) {
        arrow(p, r, 180, c);
    } else if (name == QLatin1String("left") || name == QLatin1String("back")) {
        arrow(p, r, -90, c);
    } else if (name == QLatin1String("right") || name == QLatin1String("forward")) {
        arrow(p, r, 90, c);
    } else if (name == QLatin1String("add")) {
        p.drawLine(QPointF(o.x() - k, o.y()), QPointF(o.x() + k, o.y()));
        p.drawLine(QPointF(o.x(), o.y() - k), QPointF(o.x(), o.y() + k));
    } else if (name == QLatin1String("check") || name == QLatin1String("success")) {
        p.drawPolyline(QPolygonF(QVector<QPointF>{QPointF(o.x() - k, o.y()), QPointF(o.x() - k * 0.25, o.y() + k * 0.75),
                                 QPointF(o.x() + k, o.y() - k * 0.7)}));
    } else if (name == QLatin1String("search")) {
        p.drawEllipse(QPointF(o.x() - k * 0.2, o.y() - k * 0.2), k * 0.65, k * 0.65);
        p.drawLine(QPointF(o.x() + k * 0.3, o.y() + k * 0.3), QPointF(o.x() + k, o.y() + k));
    } else if (name == QLatin1String("refresh")) {
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // arc runs from 30 to 310 degrees and leaves an 80 degree gap on the right, where the
        // arrow head sits near the upper end.
        p.drawArc(QRectF(o.x() - k, o.y() - k, 2 * k, 2 * k), 30 * 16, 280 * 16);
        arrow(p, QRectF(o.x() + k * 0.3, o.y() - k * 1.5, k * 1.4, k * 1.4), 100, c);
    } else if (name == QLatin1String("folder")) {
        QPainterPath path;
        path.moveTo(o.x() - k, o.y() + k * 0.8);
        path.lineTo(o.x() - k, o.y() - k * 0.8);
        path.lineTo(o.x() - k * 0.2, o.y() - k * 0.8);
        path.lineTo(o.x(), o.y() - k * 0.5);
        path.lineTo(o.x() + k, o.y() - k * 0.5);
        path.lineTo(o.x() + k, o.y() + k * 0.8);
        path.closeSubpath();
        p.drawPath(path);
    } else if (name == QLatin1String("home")) {
        p.drawPolyline(QPolygonF(QVector<QPointF>{QPointF(o.x() - k, o.y()), QPointF(o.x(), o.y() - k), QPointF(o.x() + k, o.y())}));
        p.drawRect(QRectF(o.x() - k * 0.65, o.y(), k * 1.3, k));
    } else if (name == QLatin1String("download")) {
        p.drawLine(QPointF(o.x(), o.y() - k), QPointF(o.x(), o.y() + k * 0.4));
        arrow(p, QRectF(o.x() - k, o.y() - k * 0.3, 2 * k, 2 * k * 0.7), 180, c);
        p.drawLine(QPointF(o.x() - k, o.y() + k), QPointF(o.x() + k, o.y() + k));
    } else if (name == QLatin1String("convert")) {
        // Two arcs of 140 degrees, from 20 to 160 and from 200 to 340, leave gaps of 40 degrees at
        // the left and right.
        p.drawArc(QRectF(o.x() - k, o.y() - k, 2 * k, 2 * k), 20 * 16, 140 * 16);
        p.drawArc(QRectF(o.x() - k, o.y() - k, 2 * k, 2 * k), 200 * 16, 140 * 16);
    } else if (name == QLatin1String("info") || name == QLatin1String("warning") || name == QLatin1String("error")
               || name == QLatin1String("question") || name == QLatin1String("notice")) {
        // Error and warning have fixed colours and ignore c, so a grey passed in for a disabled
        // frame does not reach them. The other three names use c for the disc.
        const QColor fill = name == QLatin1String("error") ? QColor(214, 69, 65)
            : name == QLatin1String("warning") ? QColor(232, 160, 32) : c;
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(o, s * 0.42, s * 0.42);
        QFont f(QStringLiteral("Liberation Sans"));
        f.setBold(true);
        // The letter is a little over half the side and the disc 0.84 of it across: for s = 32
        // that is a 17 pixel letter in a disc about 27 wide. The letter is white whatever the
        // fill, so c needs to be dark enough to carry it.
        f.setPixelSize(int(s * 0.55));
        p.setFont(f);
        p.setPen(Qt::white);
        const QString t = name == QLatin1String("question") ? QStringLiteral("?")
            : name == QLatin1String("info") || name == QLatin1String("notice") ? QStringLiteral("i") : QStringLiteral("!");
        p.drawText(r, Qt::AlignCenter, t);
    } else if (name == QLatin1String("volume") || name == QLatin1String("mute")) {
        QPolygonF body(QVector<QPointF>{QPointF(o.x() - k, o.y() - k * 0.35), QPointF(o.x() - k * 0.5, o.y() - k * 0.35),
                       QPointF(o.x(), o.y() - k), QPointF(o.x(), o.y() + k), QPointF(o.x() - k * 0.5, o.y() + k * 0.35),
                       QPointF(o.x() - k, o.y() + k * 0.35)});
        p.setBrush(c);
        p.drawPolygon(body);
        p.setBrush(Qt::NoBrush);
        if (name == QLatin1String("mute")) {
            p.drawLine(QPointF(o.x() + k * 0.35, o.y() - k * 0.4), QPointF(o.x() + k, o.y() + k * 0.4));
            p.drawLine(QPointF(o.x() + k, o.y() - k * 0.4), QPointF(o.x() + k * 0.35, o.y() + k * 0.4));
        } else {
            // A single sound wave, from -50 to 50 degrees, so it bulges to the right, away from
            // the speaker.
            p.drawArc(QRectF(o.x() - k * 0.5, o.y() - k * 0.7, k * 1.4, k * 1.4), -50 * 16, 100 * 16);
        }
    } else if (name == QLatin1String("fullscreen")) {
        const qreal a = k * 0.45;
        // sx and sy pick one of the four corners. Subtracting sx * a or sy * a leads back towards
        // the centre, so one pair of lines yields all four brackets.
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                const QPointF corner(o.x() + sx * k, o.y() + sy * k);
                p.drawLine(corner, QPointF(corner.x() - sx * a, corner.y()));
                p.drawLine(corner, QPointF(corner.x(), corner.y() - sy * a));
            }
    } else if (name == QLatin1String("snapshot")) {
        p.drawRoundedRect(QRectF(o.x() - k, o.y() - k * 0.6, 2 * k, k * 1.5), k * 0.2, k * 0.2);
        p.drawEllipse(QPointF(o.x(), o.y() + k * 0.15), k * 0.4, k * 0.4);
    } else if (name == QLatin1String("link")) {
        p.drawRoundedRect(QRectF(o.x() - k, o.y() - k * 0.35, k * 1.2, k * 0.7), k * 0.35, k * 0.35);
        p.drawRoundedRect(QRectF(o.x() - k * 0.2, o.y() - k * 0.35, k * 1.2, k * 0.7), k * 0.35, k * 0.35);
    } else if (name == QLatin1String("star")) {
        QPolygonF star;
        // Ten points, 36 degrees apart, alternate between the outer radius k and the inner radius
        // 0.45 k. Starting at -90 degrees puts the first point at the top, since y grows
        // downwards: i = 0 gives (o.x, o.y - k), and i = 1 is an inner point at -54 degrees.
        for (int i = 0; i < 10; ++i) {
            const qreal rad = (i % 2 ? k * 0.45 : k) ;
            const qreal a = qDegreesToRadians(-90.0 + i * 36.0);
            star << QPointF(o.x() + rad * qCos(a), o.y() + rad * qSin(a));
        }
        p.setBrush(c);
        p.drawPolygon(star);
    } else if (name == QLatin1String("edit")) {
        p.drawLine(QPointF(o.x() - k, o.y() + k), QPointF(o.x() + k * 0.7, o.y() - k * 0.7));
        p.drawLine(QPointF(o.x() - k, o.y() + k), QPointF(o.x() - k * 0.6, o.y() + k * 0.2));
    } else if (name == QLatin1String("dot")) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(o, k * 0.5, k * 0.5);
    } else if (name == QLatin1String("film")) {
        p.drawRoundedRect(QRectF(o.x() - k * 1.2, o.y() - k, k * 2.4, 2 * k), k * 0.2, k * 0.2);
        triangle(p, r, c);
    } else {
        // Unknown symbol: a ring, so that the picture still shows something.
        p.drawEllipse(o, k, k);
    }
    p.restore();
}

// Reads a whole table and stops at the first bad row, with file and line number in *error. Rows
// are appended, so several tables can be gathered in one list; after a failure the rows read
// before the bad one are still in it. *error is written on failure alone. Both pointers must be
// valid.
bool parseTable(const QString& file, QList<PictureRow>* rows, QString* error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("%1: cannot open").arg(file);
        return false;
    }
    QTextStream in(&f);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNo;
        const QString trimmed = line.trimmed();
        // A comment takes a whole line. A '#' further along belongs to the row, which is what
        // allows values such as color=#204060.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = trimmed.split(QRegExp(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        PictureRow row;
        row.table = file;
        row.line = lineNo;
        // The flags start out false, so a row with fewer than five fields fails the same check as
        // one with a number that does not parse.
        bool okW = false, okH = false, okF = false;
        if (parts.size() >= 5) {
            row.path = parts[0];
            row.width = parts[1].toInt(&okW);
            row.height = parts[2].toInt(&okH);
            row.frames = parts[3].toInt(&okF);
            row.look = parts[4];
        }
        if (!okW || !okH || !okF || row.width <= 0 || row.height <= 0 || row.frames <= 0) {
            *error = QStringLiteral("%1:%2: expected 'path width height frames look [key=value...]'").arg(file).arg(lineNo);
            return false;
        }
        // paintRow divides in whole pixels: a width of 100 with 3 frames would give 33 each and
        // leave one column blank. An "anim" row is let through.
        if (row.look != QLatin1String("anim") && row.width % row.frames != 0) {
            *error = QStringLiteral("%1:%2: width %3 is not divisible by %4 frames").arg(file).arg(lineNo).arg(row.width).arg(row.frames);
            return false;
        }
        for (int i = 5; i < parts.size(); ++i) {
            // Splits at the first '=', so a value may hold more of them. Words without '=' or with
            // nothing before it are skipped silently, and a repeated key keeps its last value.
            // Fields are separated by white space, so underscores stand for spaces: text=Save_all
            // is stored as "Save all", and a real underscore cannot be written in a value.
            const int eq = parts[i].indexOf(QLatin1Char('='));
            if (eq > 0)
                row.options.insert(parts[i].left(eq), parts[i].mid(eq + 1).replace(QLatin1Char('_'), QLatin1Char(' ')));
        }
        rows->append(row);
    }
    return true;
}

// Paints one frame of the given width; row.width is not read here, but the height comes from the
// row. The frame number picks a sprite state or turns the spinner, and has no other effect.
QImage paintFrame(const PictureRow& row, int frame, int fw)
{
    const int h = row.height;
    QImage img(fw, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this the areas outside the drawn shape would
    // show rubbish.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(0, 0, fw, h);
    const QString look = row.look;
    const QString glyph = row.options.value(QStringLiteral("glyph"));
    // Corner radius in pixels, 3 by default. Text that is not a number gives 0, hence square
    // corners.
    const qreal radius = row.options.value(QStringLiteral("radius"), QStringLiteral("3")).toDouble();
    // States apply to rows of exactly four frames. With any other count each frame is drawn in its
    // normal state, so apart from "anim" the frames come out alike.
    const bool sprite = row.frames == 4;
    const int state = sprite ? frame : 0;

    if (look == QLatin1String("button")) {
        const QColor base = option(row, "color", kTeal);
        const QColor fill = stateColor(base, state);
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, fill.lighter(108));
        g.setColorAt(1, fill.darker(106));
        p.setPen(QPen(fill.darker(118), 1));
        p.setBrush(g);
        // A pen one pixel wide straddles its path. Moving the edge in by half a pixel makes it
        // cover whole pixels, the outermost ones: in a frame 30 wide the outline runs from 0.5 to
        // 29.5 and fills columns 0 and 29. The same inset serves the other outlined looks.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        drawGlyph(p, glyph, r, option(row, "glyphcolor", Qt::white));
    } else if (look == QLatin1String("light")) {
        // A pale button that darkens under the pointer.
        const QColor base = option(row, "color", QColor(246, 248, 248));
        // The "color" option reaches the normal frame alone; hover, pressed and disabled have
        // fixed tints.
        const QColor fill = state == 1 ? QColor(230, 242, 244) : state == 2 ? QColor(208, 230, 234) : state == 3 ? QColor(238, 238, 238) : base;
        p.setPen(QPen(state == 3 ? kGrey : QColor(196, 210, 212), 1));
        p.setBrush(fill);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        drawGlyph(p, glyph, r, state == 3 ? kGrey : option(row, "glyphcolor", kTeal));
    } else if (look == QLatin1String("flat")) {
        const QColor base = option(row, "color", kInk);
        QColor c = base;
        // The normal and disabled frames have no background at all. Hover and pressed lay a faint
        // veil, alpha 40 of 255, over transparency, so the surface beneath the picture shines
        // through.
        if (state == 1) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 40));
            p.drawRoundedRect(r, radius, radius);
            c = base.lighter(130);
        } else if (state == 2) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 40));
            p.drawRoundedRect(r, radius, radius);
            c = base.darker(120);
        } else if (state == 3) {
            c = kGrey;
        }
        drawGlyph(p, glyph, r, c);
    } else if (look == QLatin1String("tab")) {
        // Tab sprite: normal, hover, selected (pressed), disabled.
        const QColor base = option(row, "color", kTeal);
        // Some tab bars show the active tab through the disabled frame: "disabled" colours it.
        QColor fill = state == 0 ? base.darker(115) : state == 1 ? base : state == 2 ? QColor(250, 250, 250)
                                                                                    : option(row, "disabled", kGrey);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // The shape reaches past the bottom edge by the radius, so its lower rounded corners fall
        // outside the image and the tab ends square there. With a height of 30 and a radius of 3
        // it would end at 33.
        p.drawRoundedRect(r.adjusted(0, 0, 0, radius), radius, radius);
        // The selected tab is nearly white, so its symbol takes the base colour; a white one would
        // vanish.
        drawGlyph(p, glyph, r, state == 2 ? base : state == 3 ? option(row, "glyph3color", Qt::white) : QColor(Qt::white));
    } else if (look == QLatin1String("star")) {
        // A favourite mark: off, off under the pointer, on, disabled.
        const QColor c = state == 2 ? option(row, "oncolor", QColor(240, 176, 32)) : state == 1 ? kTeal
            : state == 3 ? kGrey : QColor(190, 200, 202);
        drawGlyph(p, QStringLiteral("star"), r, c);
    } else if (look == QLatin1String("check")) {
        // Check box / radio: unticked frames then ticked frames, or one frame per state.
        const bool ticked = row.options.value(QStringLiteral("ticked")) == QLatin1String("1");
        const bool round = row.options.value(QStringLiteral("shape")) == QLatin1String("round");
        // The largest centred square, less 1.5 on each side for the pen. For a frame 20 wide and
        // 16 high the side is 16; the box spans 1.5 to 14.5 both ways and then moves right by 2,
        // to 3.5 to 16.5. Dividing by 2.0 keeps half pixels.
        const QRectF box = QRectF(0, 0, qMin(fw, h), qMin(fw, h)).adjusted(1.5, 1.5, -1.5, -1.5).translated((fw - qMin(fw, h)) / 2.0, (h - qMin(fw, h)) / 2.0);
        p.setPen(QPen(state == 3 ? kGrey : kTeal, 1.5));
        p.setBrush(state == 1 ? QColor(230, 242, 244) : Qt::white);
        if (round)
            p.drawEllipse(box);
        else
            p.drawRoundedRect(box, 2, 2);
        if (ticked) {
            if (round) {
                p.setPen(Qt::NoPen);
                p.setBrush(kTeal);
                p.drawEllipse(box.center(), box.width() * 0.25, box.height() * 0.25);
            } else {
                drawGlyph(p, QStringLiteral("check"), box, kTeal);
            }
        }
    } else if (look == QLatin1String("panel")) {
        const QColor body = option(row, "color", QColor(250, 251, 251));
        // Height in pixels of a title band along the top. Zero, a negative number or unreadable
        // text means no band.
        const int band = row.options.value(QStringLiteral("band"), QStringLiteral("0")).toInt();
        p.setPen(QPen(option(row, "border", QColor(180, 196, 198)), 1));
        p.setBrush(body);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        if (band > 0) {
            QPainterPath clip;
            clip.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
            // Keeps the band inside the rounded outline; a plain fillRect would square off the top
            // corners. The clip stays set, so text drawn further down is limited to the panel as
            // well.
            p.setClipPath(clip);
            QLinearGradient g(0, 0, 0, band);
            g.setColorAt(0, option(row, "bandcolor", kTeal).lighter(110));
            g.setColorAt(1, option(row, "bandcolor", kTeal));
            p.fillRect(QRectF(0, 0, fw, band), g);
        }
    } else if (look == QLatin1String("fill")) {
        p.fillRect(r, option(row, "color", kTeal));
    } else if (look == QLatin1String("gradient")) {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, option(row, "color", kTealLight));
        g.setColorAt(1, option(row, "color2", kTealDark));
        p.fillRect(r, g);
    } else if (look == QLatin1String("icon")) {
        const QColor bg = option(row, "bg", Qt::transparent);
        // A disc is drawn for a background with any opacity. The symbol's default colour below
        // follows the same test: white on a disc, teal without one.
        if (bg.alpha() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawEllipse(r.adjusted(1, 1, -1, -1));
        }
        drawGlyph(p, glyph, r, option(row, "color", bg.alpha() > 0 ? QColor(Qt::white) : kTeal));
    } else if (look == QLatin1String("track")) {
        const QColor c = option(row, "color", QColor(200, 206, 208));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // A radius of half the height gives a wide track semicircular ends.
        p.drawRoundedRect(r, h / 2.0, h / 2.0);
    } else if (look == QLatin1String("knob")) {
        const QColor c = stateColor(option(row, "color", kTeal), state);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(c);
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
    } else if (look == QLatin1String("logo")) {
        QLinearGradient g(0, 0, fw, h);
        g.setColorAt(0, kTealLight);
        g.setColorAt(1, kTealDark);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), fw * 0.22, h * 0.22);
        drawGlyph(p, QStringLiteral("film"), r.adjusted(fw * 0.1, h * 0.1, -fw * 0.1, -h * 0.1), Qt::white);
    } else if (look == QLatin1String("anim")) {
        // A spinner: an arc that turns one step per frame.
        const qreal side = qMin(fw, h) * 0.7;
        const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        p.setPen(QPen(QColor(220, 230, 232), side * 0.12));
        p.drawEllipse(box);
        p.setPen(QPen(option(row, "color", kTeal), side * 0.12, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree and negative ones go clockwise. Frame 3 of 12
        // starts at -90 degrees, or -1440, at six o'clock. The last frame, 11, starts at -330, one
        // step before frame 0, so the loop runs on without a repeated picture. The leading -360.0
        // keeps the division in floating point.
        p.drawArc(box, int(-360.0 * frame / row.frames * 16), 90 * 16);
    } else if (look == QLatin1String("splash")) {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, kTealLight);
        g.setColorAt(1, kTealDark);
        p.fillRect(r, g);
        const qreal side = qMin(fw, h) * 0.35;
        // Paints the logo through this same function. The copy must have its look changed, or the
        // call would recurse without end, and its height set, since the height is read from the
        // row. For 600 by 400 the side is 140 and the logo lands at x = 230, y = 72.
        PictureRow logo = row;
        logo.look = QStringLiteral("logo");
        logo.width = logo.height = int(side);
        p.drawImage(QPointF((fw - side) / 2, h * 0.18), paintFrame(logo, 0, int(side)));
    } else {
        // Unknown look: a plain frame of the palette colour.
        p.setPen(QPen(kTeal, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    const QString text = row.options.value(QStringLiteral("text"));
    if (!text.isEmpty()) {
        QFont f(QStringLiteral("Liberation Sans"));
        // A third of the height, but at least 9 pixels: a height of 36 gives 12, a height of 20
        // gives 9 where a third would be 6. The text is centred like the symbol, so a row with
        // both gets one on top of the other.
        f.setPixelSize(qMax(9, h / 3));
        f.setBold(true);
        p.setFont(f);
        p.setPen(option(row, "textcolor", Qt::white));
        p.drawText(r, Qt::AlignCenter, text);
    }
    // Painting must be finished before the image is handed out.
    p.end();
    return img;
}

// Needs frames to be at least 1, since it divides by it; parseTable turns away anything less. A
// row 120 wide with 4 frames gives frames of 30, placed at x = 0, 30, 60 and 90.
QImage paintRow(const PictureRow& row)
{
    const int fw = row.width / row.frames;
    QImage img(row.width, row.height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    for (int i = 0; i < row.frames; ++i)
        p.drawImage(i * fw, 0, paintFrame(row, i, fw));
    p.end();
    return img;
}

// Paints every picture listed in the given tables into the resources folder.
#include "painter.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

// Turns each table into rows and writes one image file per row under the output folder. Rows whose
// look is "anim" go through writeAnimation, which paints the frames as PNGs and has ImageMagick's
// convert join them; other rows are painted and saved directly. A table that cannot be parsed ends
// the run at once, while a failed or repeated row is reported and counted and the rest still get
// painted.
static bool writeAnimation(const PictureRow& row, const QString& target)
{
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return false;
    const int fw = row.width;
    // These settings must come before the frame files, as convert applies them to images read
    // after them. The default delay of 8 hundredths gives 80 ms a frame, and loop 0 repeats
    // forever.
    QStringList args{QStringLiteral("-delay"), row.options.value(QStringLiteral("delay"), QStringLiteral("8")),
                     QStringLiteral("-loop"), QStringLiteral("0"), QStringLiteral("-dispose"), QStringLiteral("background")};
    for (int i = 0; i < row.frames; ++i) {
        const QString f = tmp.filePath(QStringLiteral("f%1.png").arg(i, 3, 10, QLatin1Char('0')));
        if (!paintFrame(row, i, fw).save(f))
            return false;
        args << f;
    }
    args << target;
    // Blocks until convert exits, so the frames outlive their use; a failed start or a crash gives
    // a negative result and counts as failure too.
    return QProcess::execute(QStringLiteral("convert"), args) == 0;
}

int main(int argc, char** argv)
{
    // Must be set before the application object, which picks its platform plugin when constructed;
    // no display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString out;
    QStringList tables;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else
            tables << args[i];
    }
    if (out.isEmpty()) {
        std::fprintf(stderr, "usage: reelkit_paint --out RESOURCES_DIR TABLE...\n");
        return 2;
    }
    int failures = 0;
    // Kept across tables, so a path repeated in a later table is caught as well.
    QMap<QString, QString> seen;
    for (const QString& table : tables) {
        QList<PictureRow> rows;
        QString error;
        if (!parseTable(table, &rows, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        for (const PictureRow& row : rows) {
            const QString where = QStringLiteral("%1:%2").arg(row.table).arg(row.line);
            if (seen.contains(row.path) ) {
                std::fprintf(stderr, "%s: %s already painted by %s\n", qPrintable(where),
                             qPrintable(row.path), qPrintable(seen.value(row.path)));
                ++failures;
                continue;
            }
            // Recorded before painting, so a path stays claimed even if its write fails.
            seen.insert(row.path, where);
            const QString target = QDir(out).filePath(row.path);
            QDir().mkpath(QFileInfo(target).path());
            bool ok;
            if (row.look == QLatin1String("anim"))
                ok = writeAnimation(row, target);
            else
                ok = paintRow(row).save(target);
            if (!ok) {
                std::fprintf(stderr, "%s: cannot write %s\n", qPrintable(where), qPrintable(target));
                ++failures;
            }
        }
    }
    return failures ? 1 : 0;
}

#ifndef REELKIT_PAINTER_H
#define REELKIT_PAINTER_H

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

// One row of a picture table:
//   path  width  height  frames  look  [key=value ...]
// path is relative to the resources folder; width is the whole picture's width
// (all frames side by side); frames is 1 or the number of horizontal frames
// (four-frame sprites: normal, hover, pressed, disabled); an animation ("anim")
// is written as a GIF of that many frames.
struct PictureRow {
    QString table;
    int line = 0;
    QString path;
    int width = 0;
    int height = 0;
    int frames = 1;
    QString look;
    QMap<QString, QString> options;
};

bool parseTable(const QString& file, QList<PictureRow>* rows, QString* error);
// Paints one frame (index 0..frames-1) of a row.
QImage paintFrame(const PictureRow& row, int frame, int frameWidth);
// Paints the whole row (frames side by side).
QImage paintRow(const PictureRow& row);

#endif

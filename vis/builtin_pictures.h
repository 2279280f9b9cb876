#pragma once
// The pictures the visualiser carries without files: the beam and lens shapes, the ring layers of
// multi-ring lenses, the room's wall and plain colours and the watermark, each drawn on first use under the
// resource name the texture table gives it.
#include <QImage>
#include <QString>

namespace Vis {

// The drawn picture for a built-in name (":/HiResSpot.png" ...); a null image for any other name.
QImage builtin_picture(const QString& name);
// The picture at a path: a built-in one when the name is one, else the file read.
QImage load_picture(const QString& path);

}  // namespace Vis

#pragma once
// What the soft-button painting steps share: the face colours of a colour index, rectangles given
// by both edges, and the pictures a face names. The picture of a face is found the same way for
// encoders and fader buttons.
#include <QColor>
#include <QRect>
#include <QString>

#include "console/windows/soft_button.h"

class QPainter;
struct IconEntry;

struct FaceColours {
    QColor face, text;
};
// Index 1 alert, 2 light, 3 accent (not on fader buttons), 5 orange (fader buttons only), else the
// window background.
FaceColours face_colours_of_index(int index, bool fader_button);

// A rectangle (l, t, r, b) with both edges inside.
inline QRect edges(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); }
inline QString line_text(const char* line) { return QString::fromUtf8(line); }

inline constexpr uint16_t encoder_style_swatch = 0x800;
// Image ids of show bitmaps (the bitmap's number is id + 49152).
inline bool is_show_bitmap_image(int image) { return image >= -49152 && image <= -32769; }
inline int show_bitmap_of_image(int image) { return image + 49152; }
// The media picture of a face: the file of the media item the encoder face's image names, when
// that file exists (no picture for a colour swatch).
QString face_media_picture(const EncoderFace& e);
// A movie's first frame or a picture file scaled into the rectangle.
void draw_media_picture(QPainter& painter, const QString& path, const QRect& rect);

// The cached icon an image id names, null for none.
IconEntry* face_icon(int image);
// A cached icon at 32 x 32 or 64 x 64, in its selected form unless the background is black.
void draw_face_icon(QPainter& painter, IconEntry* icon, int x, int y, int size);
// The outline of (l, t, r, b), both edges included.
void draw_outline(QPainter& painter, int l, int t, int r, int b);

// The contents of an encoder and of a fader button inside their filled face.
void draw_encoder_contents(QPainter& painter, const SoftButton& button, QRect rect, const ButtonFace& x,
                           const EncoderFace& e, const QString& media_picture);
void draw_fader_contents(QPainter& painter, QRect rect, const ButtonFace& x, const EncoderFace& e,
                         const FaceColours& colours, const QString& media_picture);

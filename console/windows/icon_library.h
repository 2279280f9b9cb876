#pragma once
// Icon entries with their pictures: moving an entry between its icon file and memory, the derived
// selected and disabled pictures, and draw_icon, through which every window, soft button and
// dialog paints icons. The file format itself is the core's (core/files/icon_files.h).
#include <cstdint>

#include <QByteArray>
#include <QIcon>
#include <QString>

class QPainter;
class QPoint;

struct IconEntry {
    uint32_t id = 0;
    uint32_t last_used = 0;   // engine tick when last touched or filled from a text icon file
    bool disc = false;
    bool keep_colours = false;
    QString name;
    QIcon icon;
    QIcon selected_icon;               // null when the entry has none
    bool loaded_from_picture = false;  // made from a picture file; not stored in icon files
};

// Fills the entry from an icon data block; with_pixels also reads the pictures. A refused block
// (see read_icon_data of the core) or pictures that do not read leave the entry as it was.
bool read_icon_data(IconEntry& entry, const QByteArray& data, bool with_pixels);
// The entry's icon data block: version 3, scrambled, the selected picture only when it has one.
QByteArray serialize_icon_entry(const IconEntry& entry);

// Adds the darkened Disabled-mode pictures, unless the icon has some already.
void add_disabled_icon_variants(QIcon& icon);

class IconLibrary {
public:
    // From the entry's icon data file, else its text icon file; then the derived pictures.
    static void loadIcon(IconEntry& entry, bool with_pixels);
    // To folder/icon%08x.mc2, or the show folder's icon file when folder is empty.
    static bool writeIcon(const IconEntry& entry, const QString& folder);
};

class QImage;
// A picture made for an icon (a visualiser's snapshot) written as that icon's file in the show
// folder, its folder made when missing.
void write_picture_icon(uint32_t icon, const QImage& picture);
// A console icon's picture for a visualiser texture (a gobo, a form's face), 512 x 512, read
// afresh from its icon file into an entry of its own, so a render thread never touches the GUI
// thread's icon cache; null when the icon has no picture.
QImage icon_texture_picture(uint32_t icon);

// The setup option "Icon size": 1 Small ... 6 Auto no group / snapshot; 0 draws no icon.
uint16_t icon_size_setting();

// Paints the entry into the width x height rectangle at origin. 0 when icons are off ("Icon
// size" 0), the entry is null or its id 0; 1 otherwise, also when it has no picture to paint.
int draw_icon(QPainter& painter, const QPoint& origin, int width, int height, IconEntry* entry, bool selected,
              bool styled, bool disabled);

#pragma once
// One line of the media index file index.csv: nine comma-separated fields, nothing quoted.
//   library,element,thumbnail file,name,width,height,length,frame rate,media file
#include <QString>

struct IndexLine {
    unsigned library = 0;
    unsigned element = 0;
    QString thumbnailFile;
    QString name;
    unsigned width = 0;
    unsigned height = 0;
    unsigned length = 0;
    unsigned frameRate = 0;   // whole frames per second; fractions are cut toward zero
    QString mediaFile;
};

enum class IndexLineKind { entry, skipped, badFileName };

// Reads one line (without its line end). Comments ("#...") and lines of fewer than nine fields are
// skipped; fields past the ninth are ignored. A file field that is not one plain file name (empty,
// "." or "..", a separator, a control character) makes the line badFileName, so no entry can
// point outside its folder.
IndexLineKind parse_index_line(const QString& text, IndexLine* line);
// The line's text with a line feed (the rate a whole number); names pass through index_safe_name so
// that no field can split.
QString format_index_line(const IndexLine& line);
// A plain file name that the index writer would write back unchanged.
bool is_index_file_name(const QString& name);

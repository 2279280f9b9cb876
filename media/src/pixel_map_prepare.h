#pragma once
// Decodes the pixel maps' pictures, movies and animated GIFs beside the engine: the engine's picture
// requests (event 144) are queued to a worker thread, which reads the show folder's file with Qt's
// image readers (movies with the media decoder) and hands the frames to the engine's picture queue. A file that is missing or
// cannot be decoded is logged once and handed over as a failure.
#include <cstdint>

#include <QString>

// Picture index as the engine asks for it: below 1024 "bitmaps/bitmapBBB-NNN.bmp" (or ".jpg"),
// 1024-2044 "movies/movieBBB-NNN.*" (any file the media decoder opens), 2045-2048 the font
// pictures "bitmaps/smalltext5.bmp", "smalltext.bmp", "arial11.bmp", "courier11.bmp", above 2048
// "movies/gifBBB-NNN.gif". The path, or empty for an index this side does not read.
QString pixel_picture_path(const QString& show_folder, uint32_t index);
// Decodes index from show_folder and hands it (or its failure) over; on the calling thread.
void prepare_pixel_picture(const QString& show_folder, uint32_t index);

// The worker: started once, stopped at shut-down; requests queue while it runs.
void start_pixel_picture_preparation();
void stop_pixel_picture_preparation();
// GUI thread, from the engine's event 144: queues a load; frees what the engine gave back.
void queue_pixel_picture_request(uint32_t index, uint32_t media_id, uint16_t mode);

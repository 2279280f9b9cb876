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
struct ShowBitmap;
// GUI thread: the engine's own copy of a picture of the show's picture table (a bitmap movie's
// frames in memory and which movie frames they are, or a picture drawn here).
void hand_over_show_bitmap(const ShowBitmap& bitmap, uint32_t index);
// A movie index's bitmap movie, "movies/movieBBB-NNN.vzf"; empty for other indexes.
QString bitmap_movie_path(const QString& show_folder, uint32_t index);
// GUI thread: a request for a movie index met by its bitmap movie, which the show's picture table
// holds: a load reads its first buffered frames, a frames request refills one half of the buffer,
// a free drops it; each change is handed to the engine. False when the bitmap movie is not this
// request's to handle (no such file for a load, or not a movie index).
bool handle_bitmap_movie_request(const QString& show_folder, uint32_t index, uint16_t mode, uint32_t first_frame,
                                 bool second_half);
// GUI thread, from the engine's event 144: bitmap movies are read here; other loads are queued for
// the worker; frees what the engine gave back.
void queue_pixel_picture_request(uint32_t index, uint32_t media_id, uint16_t mode, uint32_t first_frame = 0,
                                 bool second_half = false);

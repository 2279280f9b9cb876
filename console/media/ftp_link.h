#pragma once
// Robe DS servers (type 9) keep one folder of PNG thumbnails per media bank on their FTP server,
// /media/NNN/thumbnails/ with files NNN.png; the console fetches a bank's pictures, keeps them as
// "thumb<bank>_<item>.bmp" and indexes what it then has. Manual servers (type 10) have no link:
// the operator places the thumbnails in the folder and the refresh indexes them. Media thread.
#include <string>
#include <vector>

int ftp_fetch_media(int server);
int manual_fetch_media(int server);

// The thumbnails of a bank folder listing: names of three digits and ".png", as item numbers
// 0-255, at most 256 of them; every other name is passed over.
std::vector<int> ftp_thumbnail_items(const std::string& listing);

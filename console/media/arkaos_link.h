#pragma once
// The link to media servers of type 2 ("Arkaos pre v3.6"): visual counts and preview pictures
// asked with text commands on TCP 14019, turned into thumbnails and the server's index. Categories
// 0 to 3 are banks 0, 32, 64 and 96; categories 127 to 255 are banks of the same number.
int arkaos_connect(int server);
void arkaos_close(int server);
int arkaos_fetch_media(int server);
void arkaos_reset_all();

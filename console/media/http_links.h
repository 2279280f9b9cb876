#pragma once
// The links to media servers that publish their media over HTTP: type 6 ("Catalyst", TCP 8080,
// the file page /catws/files.html and /catws/Images/FFF_III.jpg) and type 7 ("Mbox", TCP 80,
// /Mbox/MbE_Media_List.txt and the thumbnails it names). Each list becomes the server's index,
// then the thumbnails of one bank or of all banks are fetched. One socket per server, blocking
// after connect (every wait is bounded by a poll); runs on the media thread.
#include <QString>

int catalyst_connect(int server);
void catalyst_close(int server);
// Reads the answer to the request just sent and stores its body in the file at path: 1 when it
// did, -1 when the body came but could not be stored, 0 when none came. Closes the connection.
int catalyst_get(int server, const QString& path);
int catalyst_fetch_media(int server);

int mbox_connect(int server);
void mbox_close(int server);
// Reads one answer into the file at path; 1 when the whole body came within 0.6 s and was stored.
int mbox_get(int server, const QString& path);
int mbox_fetch_media(int server);

// The per-folder counts of both links are forgotten (a closed link, core start).
void http_links_clear_counts(int server);

#pragma once
// The links to media servers that publish their media over HTTP: type 6 ("Catalyst", TCP 8080,
// the file page /catws/files.html and /catws/Images/FFF_III.jpg) and type 7 ("Mbox", TCP 80,
// /Mbox/MbE_Media_List.txt and the thumbnails it names). Each list becomes the server's index,
// then the thumbnails of one bank or of all banks are fetched. Runs on the media thread.
#include <cstdint>

#include <QByteArray>
#include <QString>

int catalyst_fetch_media(int server);
int mbox_fetch_media(int server);

// What a server's answers must be beyond a 200 status: a Content-Length header, and the whole
// body within a time from the first bytes (0: no limit but the one without progress).
struct HttpNeeds {
    bool length = false;
    int complete_ms = 0;
};
// How far an answer came: its announced length (-1 none) and the body bytes received.
struct HttpProgress {
    qint64 length = -1, received = 0;
    bool late = false;   // it did not complete in the time needed
};
// One HTTP GET of http://address:port/path (3 s without progress and 4 MB at most): the body of a
// 200 answer, or false with nothing.
bool http_get(uint32_t address, uint16_t port, const QString& path, QByteArray* body, const HttpNeeds& needs = {},
              HttpProgress* progress = nullptr);

#include "console/shell/tests/url_open_recorder.h"

UrlOpenRecorder::UrlOpenRecorder(const QString& scheme) : scheme_(scheme) {
    QDesktopServices::setUrlHandler(scheme_, this, "open");
}

UrlOpenRecorder::~UrlOpenRecorder() { QDesktopServices::unsetUrlHandler(scheme_); }

void UrlOpenRecorder::open(const QUrl& url) { opened << url; }

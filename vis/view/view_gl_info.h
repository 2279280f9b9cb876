#pragma once
// The OpenGL information a 3D view gathers while it starts: the format it asked for, the surface
// it got, the driver's strings and limits. It goes into the visualiser log and the About box.
#include <QString>
#include <QSurfaceFormat>

namespace Vis {

QString requested_format_text(const QSurfaceFormat& f);
QString surface_format_text(const QSurfaceFormat& f);
// Read from the current context: the version, shading language, vendor and renderer strings.
QString context_strings_text();
// Read from the current context: the buffer, clip and uniform limits the renderers depend on.
QString context_limits_text();
// The longest wait for the GPU the 3.3 core context allows.
QString server_wait_timeout_text();
// For one log line: the text without its line breaks.
QByteArray log_form(const QString& text);

}  // namespace Vis

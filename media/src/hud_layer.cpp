#include "media/src/hud_layer.h"

#include "media/src/decoded_frame.h"
#include "media/src/dmx_personality.h"
#include "media/src/file_utils.h"
#include "media/src/media_log.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace {

struct Tile {
    int column, y, w, h;
};
constexpr Tile tiles[10] = {{0, 0, 50, 50},  {1, 0, 50, 50},  {2, 0, 50, 50},  {3, 0, 50, 50},  {0, 55, 50, 50},
                            {1, 55, 50, 50}, {2, 55, 50, 50}, {3, 55, 50, 50}, {4, 27, 50, 50}, {5, 17, 70, 70}};
// The size search ends here: below it the panel text is no longer readable.
constexpr int smallest_font = 6;

// An outline or a filled fraction: horizontal from the left, vertical from the bottom.
void draw_bar(QPainter& p, const QRect& r, float v, const QColor& outline, const QColor& fill, bool vertical) {
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    if (!(v >= 0 && v <= 1)) return;
    const QRect inside = r.adjusted(1, 1, 0, 0);
    if (vertical) {
        const int top = int(float(r.top()) + 1 + (1 - v) * float(r.height() - 1));
        p.fillRect(QRect(QPoint(inside.left(), top), inside.bottomRight()), fill);
    } else {
        p.fillRect(QRect(inside.left(), inside.top(), int(v * float(inside.width())), inside.height()), fill);
    }
}

float fraction(const HUDProgress& h) { return h.total ? float(h.done) / float(h.total) : -1.0f; }

}  // namespace

HUDLayer::HUDLayer(const LayerContext& context)
    : Overlay(context, false), colour_bars_(":/img/SMPTE_Color_bar_160_120.png"), in_marker_(":/img/YellowDown.png"),
      out_marker_(":/img/BlueDown.png"), position_marker_(":/img/RedUp.png"), logo_(":img/Stelmar_200x58_green.png"),
      no_audio_(":/img/no_audio.png") {
    header_ = QString("%1 %2 %3 %4 %5")
                  .arg("Param", 10)
                  .arg("Raw", 8)
                  .arg("Range   ", 10)
                  .arg("Deflt", -5)
                  .arg("Value", -10);
    font_ = QFont("Courier");
    font_.setStyleHint(QFont::TypeWriter);
    for (int size = 19; size >= smallest_font; --size) {
        font_.setPixelSize(size);
        const QFontMetrics m(font_);
        const QRect r = m.boundingRect(QRect(0, 0, 10000, 1000), Qt::AlignLeft | Qt::AlignTop, header_);
        lh_ = r.height();
        if (bw_ > 405) {
            tw_ = r.width();
            bw_ = tw_ + 10;
        }
        chars_ = m.averageCharWidth() > 0 ? tw_ / m.averageCharWidth() : 0;
        if (media_log_enabled(LogCategory::M))
            media_log(LogCategory::M, "Font %d, tw=%d, bw=%d bgChars=%d, dmxH=%d, dmxLimit=%d", size, tw_, bw_, chars_,
                      31 * lh_ + 9, 530 - lh_);
        if (bw_ <= 405 && 31 * lh_ + 9 <= 530 - lh_) break;
    }
    const int extra = tw_ - 356;
    const int gap = std::max(extra / 5, 2);
    const int rest = extra - 5 * gap;
    for (int i = 0; i < 10; ++i) {
        const int c = tiles[i].column;
        tile_x_[size_t(i)] = c == 0 ? 0 : c * 56 + c * gap + (c == 5 ? rest : 0);
        layers_[size_t(i)].index = i;
    }
    updateEnabled();
}

void HUDLayer::setPlaybackStatus(LayerIndex layer, const PlaybackStatus& s, float level) {
    if (layer < 0 || layer > 9) return;
    HUDLayerInfo& l = layers_[size_t(layer)];
    l.name = s.name;
    l.in = s.start;
    l.current = s.current;
    l.out = s.end;
    l.count = s.count;
    l.level = level;
}

void HUDLayer::setAudioLevel(LayerIndex layer, bool present, float left, float right) {
    if (layer < 0 || layer > 9) return;
    HUDLayerInfo& l = layers_[size_t(layer)];
    l.audio = present;
    l.left = std::min(left, 1.0f);
    l.right = std::min(right, 1.0f);
}

void HUDLayer::setMediaMode(LayerIndex layer, int mode) {
    if (layer >= 0 && layer <= 9) layers_[size_t(layer)].mediaMode = mode;
}

void HUDLayer::setThumbnail(const QImage& picture, LayerIndex layer) {
    if (layer >= 0 && layer <= 9) layers_[size_t(layer)].thumbnail = picture;
}

void HUDLayer::setInfoLine(int index, const QString& text) {
    if (index >= 0 && index < 4) info_[size_t(index)] = text;
}

void HUDLayer::setProgress(const QString& status, bool alert, const HUDProgress& first, const HUDProgress& second) {
    progress_status_ = status;
    alert_ = alert;
    progress_[0] = first;
    progress_[1] = second;
}

void HUDLayer::setClock(const QString& text, int frameRate) {
    clock_ = text;
    frame_rate_ = frameRate;
}

bool HUDLayer::selectLayer(int index) {
    const bool ok = index >= 0 && index <= 9;
    selected_ = ok ? index : no_layer_selected;
    return ok;
}

void HUDLayer::clearParameters() {
    title_.clear();
    rows_.clear();
}

void HUDLayer::showParameters(LayerPersonality* personality) {
    clearParameters();
    if (!personality) return;
    dmx_value_group& root = personality->root();
    title_ = QString::fromUtf8(root.name());
    QList<IDMXValue*> values;
    root.appendValues(values);
    for (IDMXValue* v : values) {
        if (rows_.size() >= 29) break;
        if (v->reserved()) continue;
        const QString name = QString::fromUtf8(v->name());
        if (name == "Blend" || name == "Transition") continue;
        const QString lo = v->minText();
        Row r;
        r.text = QString("%1 %2 %3%4%5 %6 %7")
                     .arg(name, 10)
                     .arg(v->dmxText(), 8)
                     .arg(lo, 1)
                     .arg(lo.isEmpty() ? " " : "-")
                     .arg(v->maxText(), -8)
                     .arg(v->defaultText(), -5)
                     .arg(v->valueText(), -10);
        r.unchanged = v->framesUnchanged();
        r.valid = v->valid();
        rows_.push_back(r);
    }
}

void HUDLayer::updateEnabled() {
    const bool on = position_ != 0 || pixel_map_view_;
    const bool was = isEnabled();
    setEnabled(on);
    if (on == was) return;
    if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, on ? "HUD on" : "HUD off");
    if (on) clock_ = QTime::currentTime().toString("hh:mm:ss");
}

void HUDLayer::setPixmaps(const std::vector<Pixmap>& pixmaps) {
    pixmap_rects_.clear();
    for (const Pixmap& p : pixmaps) pixmap_rects_.emplace_back(p.area.left, p.area.top, p.area.width, p.area.height);
}

QString HUDLayer::statusText() const {
    const int n = chars_;
    const QString fps = QString("FPS:%1").arg(frame_rate_, 2);
    if (selected_ >= 0 && selected_ <= 7 && !layers_[size_t(selected_)].name.isEmpty()) {
        const HUDLayerInfo& l = layers_[size_t(selected_)];
        QString tc;
        if (l.mediaMode == AUDIO_ONLY)
            tc = QString("[%1-%2-%3]").arg(l.in / 25.0, 0, 'f', 2).arg(l.current / 25.0, 0, 'f', 2).arg(l.out / 25.0, 0, 'f', 2);
        else
            tc = QString("[%1-%2-%3]").arg(l.in).arg(l.current).arg(l.out);
        const int rest = n - int(clock_.size()) - int(fps.size()) - int(tc.size());
        const QString text = QString("%1%2%3")
                                 .arg(clock_)
                                 .arg(fps, int(fps.size()) + rest / 2)
                                 .arg(tc, int(tc.size()) + rest / 2 + rest % 2);
        if (text.size() > n && media_log_enabled(LogCategory::E))
            media_log(LogCategory::E, "Too long : %d>%d rem was %d", int(text.size()), n, rest);
        return text;
    }
    return QString("%1%2").arg(clock_).arg(fps, n / 2 + int(fps.size()) - int(fps.size()) / 2 - int(clock_.size()));
}

void HUDLayer::paint(QPainter& painter) { paintInto(painter, image().width(), image().height()); }

void HUDLayer::paintInto(QPainter& p, int w, int h) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(0, 0, w, h, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (pixel_map_view_) {
        p.setPen(Qt::yellow);
        p.setBrush(Qt::NoBrush);
        for (const QRectF& r : pixmap_rects_) {
            const int x = int(std::floor(float(w) * float(r.left()) + 0.5f)), y = int(std::floor(float(h) * float(r.top()) + 0.5f));
            const int rw = int(std::floor(float(w) * float(r.width()) + 0.5f));
            const int rh = int(std::floor(float(h) * float(r.height()) + 0.5f));
            p.drawRect(QRect(QPoint(x, y), QPoint(x + rw - 2, y + rh - 2)));
        }
    }
    if (position_ == 0) return;
    const int x0 = position_ == 2 ? (w - bw_) / 2 : position_ == 3 ? w - bw_ : 0;
    p.setOpacity(0.666);
    p.fillRect(QRect(x0, 0, bw_, h), Qt::black);
    p.setOpacity(1);
    const QRect panel = QRect(x0, 0, bw_, h).adjusted(5, 5, -5, -5);
    const int a = panel.left();
    p.setFont(font_);
    paintParameters(p, a, panel.top());
    int y = panel.bottom() - 58;
    const bool progress = progress_[0].total || progress_[1].total;
    p.setOpacity(progress ? 0.2 : 1);
    if (!logo_.isNull()) p.drawImage(QRect(a, y, 200, 58), logo_);
    p.setPen(Qt::green);
    for (int i = 0; i < 4; ++i)
        p.drawText(QRect(a + 210, y + 1 + i * (lh_ - 2), tw_ - 210, lh_), Qt::AlignLeft | Qt::AlignTop, info_[size_t(i)]);
    p.setOpacity(1);
    if (progress) paintProgress(p, a, y);
    y = y - lh_ - 5;
    paintStatusLine(p, a, y);
    y -= 55;
    const int c = tw_ - 80;
    if (selected_ >= 0 && selected_ <= 7 && !layers_[size_t(selected_)].name.isEmpty()) paintLayerBar(p, a, y, c);
    if (!colour_bars_.isNull()) p.drawImage(QRect(a + c + 5, y, 75, 50), colour_bars_);
    p.setPen(Qt::green);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(a + c + 5, y), QPoint(a + c + 78, y + 49)));
    y -= 110;
    paintTiles(p, a, y);
    p.setPen(Qt::green);
    p.drawRect(QRect(QPoint(0, 0), QPoint(w - 2, h - 2)));
}

void HUDLayer::paintParameters(QPainter& p, int a, int y) {
    if (rows_.empty()) return;
    const int flags = Qt::AlignLeft | Qt::AlignTop;
    p.setPen(Qt::green);
    p.drawText(QRect(a, y, tw_, lh_), flags, title_);
    y += lh_ + 3;
    p.drawText(QRect(a, y, tw_, lh_), flags, header_);
    y += lh_;
    auto separator = [&] {
        p.setPen(Qt::green);
        p.drawLine(a, y + 1, a + tw_ - 1, y + 1);
        y += 3;
    };
    separator();
    for (const Row& r : rows_) {
        if (r.unchanged <= 99) {
            const double o = 1.0 - double(r.unchanged) / 100.0;
            p.setOpacity(o * o);
            p.fillRect(QRect(QPoint(a - 2, y), QPoint(a + tw_ + 1, y + lh_ - 1)), r.valid ? Qt::darkGreen : Qt::darkRed);
            p.setOpacity(1);
        }
        p.setPen(r.valid ? Qt::green : Qt::red);
        p.drawText(QRect(a, y, tw_, lh_), flags, r.text);
        y += lh_;
    }
    separator();
}

void HUDLayer::paintStatusLine(QPainter& p, int a, int y) {
    QString text;
    if (!progress_status_.isEmpty())
        text = clock_ + " " + elide_text(progress_status_, chars_ - int(clock_.size()) - 1);
    else
        text = statusText();
    const QRect r(a, y, tw_, lh_);
    p.fillRect(r, alert_ ? Qt::darkRed : Qt::green);
    p.setPen(alert_ ? Qt::red : Qt::black);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
}

void HUDLayer::paintProgress(QPainter& p, int a, int y) {
    p.setPen(Qt::green);
    p.drawText(QRect(a + 25, y, tw_ - 50, lh_), Qt::AlignCenter, progress_[0].text);
    const QRect first(QPoint(a + 25, y + lh_ + 2), QPoint(a + tw_ - 26, y + lh_ + 5));
    draw_bar(p, first, fraction(progress_[0]), Qt::green, Qt::green, false);
    if (fraction(progress_[0]) == 1.0f) return;
    QString second = progress_[1].text;
    const int measured = QFontMetrics(font_).horizontalAdvance(second);
    if (measured > tw_ - 50 && measured > 0) second = elide_text(second, (tw_ - 50) * int(second.size()) / measured);
    p.setPen(Qt::green);
    p.drawText(QRect(a + 25, y + lh_ + 11, tw_ - 50, lh_), Qt::AlignCenter, second);
    draw_bar(p, first.translated(0, lh_ + 11), fraction(progress_[1]), Qt::green, Qt::green, false);
}

void HUDLayer::paintTiles(QPainter& p, int a, int y) {
    for (int i = 0; i < 10; ++i) {
        const HUDLayerInfo& l = layers_[size_t(i)];
        const QRect r(a + tile_x_[size_t(i)], y + tiles[i].y, tiles[i].w, tiles[i].h);
        const bool selected = i == selected_;
        if (!l.thumbnail.isNull())
            p.drawImage(r, l.thumbnail);
        else
            p.fillRect(r, Qt::black);
        p.setPen(selected ? Qt::red : Qt::green);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        const QColor bar = selected ? Qt::darkRed : Qt::darkGreen;
        draw_bar(p, QRect(QPoint(r.right() + 3, r.top()), QPoint(r.right() + 5, r.bottom())), l.level, bar, bar, true);
        if (!l.audio) continue;
        if (l.left != -1 && l.right != -1) {
            const bool loud = l.left > 0.95f || l.right > 0.95f;
            p.setPen(loud ? (selected ? Qt::yellow : Qt::white) : (selected ? Qt::darkYellow : Qt::black));
            const int span = r.height() - 2;
            p.drawLine(r.right() + 4, r.bottom(), r.right() + 4, int(float(r.top()) + 1 + float(span) * (1 - l.left)));
            p.drawLine(r.right() + 5, r.bottom(), r.right() + 5, int(float(r.top()) + 1 + float(span) * (1 - l.right)));
        } else if (!no_audio_.isNull()) {
            p.drawImage(r, no_audio_);
        }
    }
}

void HUDLayer::paintLayerBar(QPainter& p, int a, int y, int c) {
    const HUDLayerInfo& l = layers_[size_t(selected_)];
    if (l.count == 0) return;
    const int pw = in_marker_.width(), ph = in_marker_.height();
    p.setPen(Qt::green);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(a + pw / 2, y + ph + 1), QPoint(a + pw / 2 + c - pw - 1, y + ph + 3)));
    const double g = std::max<double>(double(l.count) - 1, 1), L = c - pw;
    auto offset = [&](unsigned v) { return int(L * double(v) / g); };
    int in_y = y;
    if (offset(l.out) - offset(l.in) < 4) in_y = y + offset(l.out) - offset(l.in) - 3;
    if (!in_marker_.isNull()) p.drawImage(a + offset(l.in), in_y, in_marker_);
    if (!out_marker_.isNull()) p.drawImage(a + offset(l.out), y, out_marker_);
    if (!position_marker_.isNull()) p.drawImage(a + offset(l.current), y + ph + 6, position_marker_);
    p.setPen(Qt::green);
    p.drawText(QRect(a, y + 2 * ph + 7, c, lh_), Qt::AlignHCenter | Qt::AlignTop, l.name);
}

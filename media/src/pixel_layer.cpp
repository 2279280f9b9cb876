/*
 * Draws decoded FFmpeg pictures as a textured quad with fader, colour, mask and physical effects.
 * newFrame keeps the textures while size and pixel format stay the same, and otherwise has setUp
 * choose textures, decode mode and upload step before the pixels are loaded. The setters for
 * colour, intensity and effects just store values, which setUniforms later passes to the shader.
 * Where there is no picture to show, a one-pixel blank takes its place.
 */
#include "media/src/pixel_layer.h"

#include "media/src/gl_checks.h"
#include "media/src/media_log.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace {

// In 255ths; empirical, rising from 0 to 255 and linear below 11.
const float fader_table[256] = {
    0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.5, 13.0, 14.0, 15.0, 16.0,
    17.0, 18.0, 19.0, 20.5, 22.0, 23.0, 24.0, 25.0, 26.5, 28.0, 29.0, 30.0, 31.5, 33.0, 34.0, 35.0,
    36.5, 38.0, 39.0, 40.0, 41.5, 43.0, 44.5, 46.0, 47.0, 48.5, 50.0, 51.0, 52.5, 54.0, 55.5, 57.0,
    58.0, 59.5, 61.0, 62.5, 64.0, 65.5, 67.0, 68.5, 70.0, 71.5, 73.0, 74.5, 76.0, 77.5, 79.0, 80.0,
    81.5, 83.0, 84.5, 86.0, 87.5, 89.0, 90.5, 92.5, 94.0, 95.5, 97.0, 98.5, 100.0, 101.0, 102.5, 104.5,
    106.0, 107.0, 108.5, 110.0, 111.5, 113.0, 114.0, 115.5, 117.0, 118.0, 119.5, 121.5, 123.0, 124.0, 125.5, 127.5,
    129.0, 130.0, 131.0, 132.0, 133.5, 135.0, 136.0, 137.0, 138.0, 139.5, 141.0, 142.0, 143.5, 145.0, 145.5, 146.5,
    148.0, 149.0, 150.5, 152.0, 153.0, 154.0, 155.0, 156.0, 157.0, 158.0, 159.5, 161.0, 161.5, 162.5, 164.0, 165.0,
    166.0, 167.0, 168.0, 169.0, 170.0, 171.0, 172.0, 173.0, 174.0, 175.0, 176.0, 176.5, 177.5, 179.0, 179.5, 180.5,
    182.0, 182.5, 183.0, 184.0, 185.0, 185.5, 186.5, 188.0, 188.5, 189.0, 190.0, 191.0, 191.5, 192.5, 194.0, 194.5,
    195.0, 196.0, 197.0, 197.5, 198.0, 199.0, 200.0, 201.0, 201.5, 202.0, 203.0, 204.0, 204.5, 205.0, 206.0, 207.0,
    207.5, 208.0, 209.0, 209.5, 210.0, 211.0, 212.0, 212.5, 213.0, 214.0, 215.0, 215.5, 216.0, 216.5, 217.0, 218.0,
    219.0, 219.5, 220.0, 220.5, 221.0, 222.0, 222.5, 223.0, 224.0, 224.5, 225.0, 226.0, 226.5, 227.0, 227.5, 228.0,
    229.0, 230.0, 230.5, 231.0, 231.5, 232.0, 232.5, 233.0, 233.5, 234.0, 235.0, 236.0, 236.5, 237.0, 237.5, 238.0,
    238.5, 239.0, 239.5, 240.0, 240.5, 241.0, 241.5, 242.0, 243.0, 244.0, 244.5, 245.0, 245.5, 246.0, 246.5, 247.0,
    247.5, 248.0, 248.5, 249.0, 249.5, 250.0, 250.5, 251.0, 251.5, 252.0, 252.5, 253.0, 253.5, 254.0, 254.5, 255.0,
};

// The second field names the byte order in memory, so GL itself puts red and blue right for BGR
// data and RGB24 and BGR24 can share one decode mode.
const TextureFormat format_rgb24{GL_RGBA8, GL_RGB, GL_UNSIGNED_BYTE, 0.0f};
const TextureFormat format_bgr24{GL_RGBA8, GL_BGR, GL_UNSIGNED_BYTE, 0.0f};
const TextureFormat format_rgba32{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0.0f};
const TextureFormat format_bgra32{GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 0.0f};

bool same_format(const TextureFormat& a, const TextureFormat& b) {
    return a.internalFormat == b.internalFormat && a.pixelFormat == b.pixelFormat && a.pixelType == b.pixelType &&
           a.border == b.border;
}

}  // namespace

// Levels outside 0 to 255 give 0. Level 11 gives 11.5/255, about 0.045; level 128 gives 166/255,
// about 0.65.
float fader_curve(int level) { return level >= 0 && level <= 255 ? fader_table[level] / 255.0f : 0.0f; }

PixelLayer::PixelLayer(const LayerContext& context)
    : Shader(context, "layer", ":/glsl/PixelLayer.vert", ":/glsl/PixelLayer.frag"),
      in_position_(program_, "in_Position", ShaderVariable::ATTRIBUTE),
      in_lum_texture_(program_, "in_LumTexture", ShaderVariable::ATTRIBUTE),
      in_mask_texture_(program_, "in_MaskTexture", ShaderVariable::ATTRIBUTE),
      image_intensity_(program_, "imageIntensity", 1.0f), mask_intensity_(program_, "maskIntensity", 1.0f),
      invert_mask_(program_, "invertMask", 0), red_scale_(program_, "redScale", 1.0f),
      green_scale_(program_, "greenScale", 1.0f), blue_scale_(program_, "blueScale", 1.0f),
      colour_fx_(program_, "colourFx", 0), param1_(program_, "param1", 255), param2_(program_, "param2", 255),
      param3_(program_, "param3", 255), decode_(program_, "decode", 0), full_range_(program_, "fullRange", 0),
      y_flip_(program_, "yFlip", 0), u_flip_(program_, "uFlip", 0), v_flip_(program_, "vFlip", 0),
      lum_scale_(program_, "lumScale", 1.0f), physical_fx_(program_, "physicalFx", 0),
      phys_param1_(program_, "physParam1", 0.0f), phys_param2_(program_, "physParam2", 0.0f),
      phys_param3_(program_, "physParam3", 0.0f), tile_(program_, "tile", 0),
      physical_(&phys_param1_, &phys_param2_, &phys_param3_) {
    // An unusable shader leaves the textures unmade; setMask and newFrame test for that before
    // touching them.
    if (!usable()) return;
    mask_matrix_location_ = program_->uniformLocation("maskMatrix");
    // Texture units 0 to 2 belong to the planes and 3 to the mask; setYFormat makes the first
    // plane anew on the same unit 0.
    mask_ = std::make_unique<Texture>(context_, "Layer mask", texture_format_rgba, true, true, program_, "mask", 3);
    planes_[0] = std::make_unique<Texture>(context_, "Y", texture_format_luma, false, true, program_, "y", 0);
    planes_[1] = std::make_unique<Texture>(context_, "U", texture_format_chroma, false, true, program_, "u", 1);
    planes_[2] = std::make_unique<Texture>(context_, "V", texture_format_chroma, false, true, program_, "v", 2);
    program_->release();
    CHECK_GL(100);
    mask_->clear();
    showBlank();
}

PixelLayer::~PixelLayer() = default;

void PixelLayer::render(const QMatrix4x4& matrix, SequenceNumber sequence) {
    // The shake stands on the right, so it moves the picture before the layer's own matrix places
    // it. Its random numbers are drawn at each call, so two renders of one frame differ while a
    // shake is on.
    Shader::render(matrix * physical_.shakeMatrix(), sequence);
}

// setUniforms applies exactly this list: a new uniform variable must be added here, or its setter
// changes nothing on screen.
std::vector<const ShaderVariable*> PixelLayer::uniforms() const {
    return {&image_intensity_, &mask_intensity_, &invert_mask_, &red_scale_, &green_scale_, &blue_scale_, &colour_fx_,
            &param1_, &param2_, &param3_, &decode_, &full_range_, &y_flip_, &u_flip_, &v_flip_, &lum_scale_,
            &physical_fx_, &phys_param1_, &phys_param2_, &phys_param3_, &tile_};
}

void PixelLayer::setMask(const QString& path) {
    if (mask_) mask_->loadFromFile(path, false);
}

void PixelLayer::setImageIntensity(float x) {
    // The product is truncated: 0.5 gives 127 and, through the curve, 165/255, about 0.65. A level
    // outside the range leaves the last intensity standing.
    const int v = int(x * 255);
    if (v >= 0 && v <= 255) image_intensity_.f = fader_curve(v);
}

void PixelLayer::setMaskIntensity(float x) {
    const int v = int(x * 255);
    // The fader curve mirrored, 1 minus the curve of the remaining level: 0.5 gives 127, then 1 -
    // 166/255, about 0.35. Unlike the image intensity, a level out of range gives 0.
    mask_intensity_.f = v >= 0 && v <= 255 ? 1.0f - fader_curve(255 - v) : 0.0f;
}

void PixelLayer::setColourFx(float red, float green, float blue, int fx, int p1, int p2, int p3) {
    red_scale_.f = red;
    green_scale_.f = green;
    blue_scale_.f = blue;
    colour_fx_.i = fx;
    param1_.i = p1;
    param2_.i = p2;
    param3_.i = p3;
}

void PixelLayer::setPhysicalFx(int fx, int p1, int p2, int p3) {
    physical_.set(fx, p1, p2, p3);
    physical_fx_.i = fx;
}

void PixelLayer::setUniforms() {
    if (mask_matrix_location_ != -1) program_->setUniformValue(mask_matrix_location_, mask_matrix_);
    for (const ShaderVariable* v : uniforms()) v->apply();
    // All three planes are bound whatever the format, so U and V must exist even while an RGB
    // picture is shown.
    for (auto& p : planes_) p->bind();
    mask_->bind();
    blend_.apply();
}

// A plane as it is read: from its lowest address, rows a positive stride apart, and whether the
// rows run bottom-up. The frame itself is shared with the layer's queue and never changed.
PixelLayer::PlaneView PixelLayer::planeView(const AVFrame& frame, int n, int rows) const {
    const int stride = frame.linesize[n];
    if (stride >= 0) return {frame.data[n], stride, false};
    // With a negative stride data points at the top row, which lies last in memory. For 4 rows and
    // a stride of -16 the view starts 48 bytes earlier and has stride 16. rows must be the plane's
    // own count, which for U and V is the chroma height.
    return {frame.data[n] + ptrdiff_t(rows - 1) * stride, -stride, true};
}

void PixelLayer::newFrame(const Frame& frame) {
    if (!usable()) return;
    AVFrame* picture = frame.picture.get();
    if (media_log_enabled(LogCategory::t))
        media_log_tagged(LogCategory::t, context_.letter, "PixelLayer::newFrame() %p", static_cast<void*>(picture));
    if (context_.render) context_.render->makeCurrent();
    if (frame.type != VIDEO || !picture) {
        ensureBlank();
        return;
    }
    // Setup is repeated when the size or format changes or no picture is set up, so a steady
    // stream costs uploads alone.
    bool ready = upload_ != NONE && upload_ != BLANK && picture->width == width_ && picture->height == height_ &&
                 picture->format == pixel_format_;
    if (!ready) ready = setUp(*picture);
    if (ready) upload(*picture);
    CHECK_GL(130);
    if (media_log_enabled(LogCategory::t)) media_log_tagged(LogCategory::t, context_.letter, "PixelLayer::newFrame() done");
}

bool PixelLayer::setUp(const AVFrame& frame) {
    // Tested before any state changes: a picture without its first plane leaves the earlier setup
    // and image in place.
    if (frame.linesize[0] == 0 || !frame.data[0]) {
        media_log(LogCategory::F, "Missing Y data for YUV pixel format: %d, %p", frame.linesize[0],
                  static_cast<void*>(frame.data[0]));
        return false;
    }
    width_ = frame.width;
    height_ = frame.height;
    pixel_format_ = frame.format;
    // Cleared until a case succeeds, so after a failure further down the next frame goes through
    // setUp again instead of matching the size and format just stored.
    upload_ = NONE;
    // Full-range pictures come as the J formats or, from newer decoders, as the plain formats
    // marked with the full range; a full-range 4:2:2 picture is what the J form names.
    const bool full_range = frame.color_range == AVCOL_RANGE_JPEG || frame.format == AV_PIX_FMT_YUVJ420P ||
                            frame.format == AV_PIX_FMT_YUVJ422P || frame.format == AV_PIX_FMT_YUVJ444P;
    const int format = frame.format == AV_PIX_FMT_YUV422P && full_range ? int(AV_PIX_FMT_YUVJ422P) : frame.format;
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUV411P:
    case AV_PIX_FMT_YUVJ444P:
        if (frame.linesize[1] == 0 || frame.linesize[2] == 0 || !frame.data[1] || !frame.data[2]) {
            media_log(LogCategory::F, "Missing U or V data for YUV pixel format: %d, %d, %p, %p", frame.linesize[1],
                      frame.linesize[2], static_cast<void*>(frame.data[1]), static_cast<void*>(frame.data[2]));
            return false;
        }
        setupYuv(frame, full_range);
        upload_ = YUV;
        return true;
    case AV_PIX_FMT_RGB24: setupRgb(frame, format_rgb24, DECODE_AS_RGB); break;
    case AV_PIX_FMT_BGR24: setupRgb(frame, format_bgr24, DECODE_AS_RGB); break;
    case AV_PIX_FMT_RGBA: setupRgb(frame, format_rgba32, DECODE_AS_RGBA); break;
    // The bytes are loaded as if they were RGBA, and the decode mode tells the shader their real
    // order. BGRA needs no mode of its own, as GL_BGRA orders it on loading.
    case AV_PIX_FMT_ABGR: setupRgb(frame, format_rgba32, DECODE_AS_ABGR); break;
    case AV_PIX_FMT_BGRA: setupRgb(frame, format_bgra32, DECODE_AS_RGBA); break;
    case AV_PIX_FMT_PAL8:
        if (!frame.data[1]) {
            media_log(LogCategory::F, "Missing pallet data for pixel format: %d", frame.format);
            return false;
        }
        // FFmpeg's palette entries are 32-bit ARGB values in the machine's byte order, so B, G, R,
        // A in memory on a little-endian machine. They are loaded as RGBA and the decode mode
        // leaves the reordering to the shader.
        setupRgb(frame, format_rgba32, DECODE_AS_PALETTE_BGRA);
        palette_pixels_.resize(size_t(width_) * height_);
        upload_ = PALETTE;
        return true;
    default:
        media_log(LogCategory::F, "Layer %c unknown pixel format %d. Please contact customer support.", context_.letter,
                  frame.format);
        ensureBlank();
        return false;
    }
    upload_ = RGB;
    return true;
}

void PixelLayer::setupYuv(const AVFrame& frame, bool fullRange) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    // Rounded up, so an odd size keeps its last chroma sample: 4:2:0 at 1921 by 1081 gets 961 by
    // 541. 4:1:1 shifts the width by 2, so 720 gives 180.
    const int chromaWidth = AV_CEIL_RSHIFT(width_, d->log2_chroma_w);
    chroma_height_ = AV_CEIL_RSHIFT(height_, d->log2_chroma_h);
    decode_.i = DECODE_AS_YUV;
    full_range_.i = fullRange;
    setYFormat(texture_format_luma);
    planes_[0]->resize(width_, height_);
    planes_[1]->resize(chromaWidth, chroma_height_);
    planes_[2]->resize(chromaWidth, chroma_height_);
    setupQuad();
}

void PixelLayer::setupRgb(const AVFrame&, const TextureFormat& format, int decode) {
    decode_.i = decode;
    full_range_.i = 0;
    chroma_height_ = height_;
    setYFormat(format);
    planes_[0]->resize(width_, height_);
    setupQuad();
}

void PixelLayer::setYFormat(const TextureFormat& format) {
    // Another format means a new texture object, without the old one's size and pixels; the
    // callers therefore resize it right after this call and load it later.
    if (same_format(planes_[0]->format(), format)) return;
    program_->bind();
    planes_[0] = std::make_unique<Texture>(context_, "Y", format, false, true, program_, "y", 0);
    program_->release();
    CHECK_GL(120);
}

void PixelLayer::setupQuad() {
    // Textures are as wide as the picture (rows are read with their line size as stride), so the
    // picture spans the whole texture.
    lum_scale_.f = 1.0f;
    const float s = lum_scale_.f;
    // Six floats a vertex: position, picture coordinate and mask coordinate, at offsets 0, 2 and
    // 4. The corners run bottom left, top left, bottom right, top right, the order a strip needs
    // to make two triangles covering the square.
    const float quad[24] = {-1, -1, 0, 0, 0, 0, -1, 1, 0, 1, 0, 1, 1, -1, s, 0, 1, 0, 1, 1, s, 1, 1, 1};
    glBindVertexArray(vertexArray());
    glBindBuffer(GL_ARRAY_BUFFER, buffer(0));
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    setAttribute(in_position_.location(), 2, 6, 0);
    setAttribute(in_lum_texture_.location(), 2, 6, 2);
    setAttribute(in_mask_texture_.location(), 2, 6, 4);
    glBindVertexArray(0);
    setDrawRange(4, GL_TRIANGLE_STRIP);
    CHECK_GL(110);
}

void PixelLayer::showBlank() {
    static const uint8_t black[4] = {0, 0, 0, 0};
    width_ = height_ = 1;
    pixel_format_ = -1;
    // Decoded as RGB the zeros are black; as YUV, zero chroma would come out green.
    decode_.i = DECODE_AS_RGB;
    full_range_.i = 0;
    y_flip_.i = u_flip_.i = v_flip_.i = 0;
    setYFormat(format_rgb24);
    for (auto& p : planes_) {
        p->resize(1, 1);
        p->upload(black);
    }
    setupQuad();
    upload_ = BLANK;
}

void PixelLayer::ensureBlank() {
    // A run of frames without a picture builds the blank once, not each time.
    if (upload_ != BLANK) showBlank();
}

// The upload step chosen for the picture's geometry and format.
void PixelLayer::upload(const AVFrame& frame) {
    if (frame.linesize[0] == 0) return;
    switch (upload_) {
    case YUV: uploadYuv(frame); break;
    case RGB: uploadRgb(frame); break;
    case PALETTE: uploadPalette(frame); break;
    default: break;
    }
}

void PixelLayer::uploadYuv(const AVFrame& frame) {
    // setUp tests the planes just when it runs; a later picture of the same size may lack one, and
    // then the last image stays.
    if (!frame.data[0] || !frame.data[1] || !frame.data[2] || frame.linesize[1] == 0 || frame.linesize[2] == 0) return;
    const PlaneView y = planeView(frame, 0, height_);
    const PlaneView u = planeView(frame, 1, chroma_height_), v = planeView(frame, 2, chroma_height_);
    // Set for each picture, as the sign of a stride can change while size and format do not, and
    // each plane has its own stride.
    y_flip_.i = y.bottomUp;
    u_flip_.i = u.bottomUp;
    v_flip_.i = v.bottomUp;
    planes_[0]->upload(y.data, y.stride);
    planes_[1]->upload(u.data, u.stride);
    planes_[2]->upload(v.data, v.stride);
}

void PixelLayer::uploadRgb(const AVFrame& frame) {
    if (!frame.data[0]) return;
    const PlaneView y = planeView(frame, 0, height_);
    y_flip_.i = y.bottomUp;
    planes_[0]->upload(y.data, y.stride);
}

// Each index byte becomes the 32-bit palette entry it selects (plane 1 holds 256 of them).
void PixelLayer::uploadPalette(const AVFrame& frame) {
    if (!frame.data[0] || !frame.data[1]) return;
    const PlaneView y = planeView(frame, 0, height_);
    y_flip_.i = y.bottomUp;
    const auto* palette = reinterpret_cast<const uint32_t*>(frame.data[1]);
    for (int row = 0; row < height_; ++row) {
        const uint8_t* index = y.data + ptrdiff_t(row) * y.stride;
        // Output rows are packed without padding, so the upload needs no stride: with width 4 and
        // stride 8, row 1 is read from byte 8 and written from entry 4. An index byte cannot pass
        // 255, the palette's last entry.
        uint32_t* out = palette_pixels_.data() + size_t(row) * width_;
        for (int x = 0; x < width_; ++x) out[x] = palette[index[x]];
    }
    planes_[0]->upload(palette_pixels_.data());
}

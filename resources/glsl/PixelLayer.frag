#version 150
// Turns a media layer's uploaded planes into colour and applies the layer's effects, mask and
// intensity.
in vec2 lumCoord;
in vec2 lumCoordFlipped;
in vec2 maskCoord;
uniform sampler2D y;
uniform sampler2D u;
uniform sampler2D v;
uniform sampler2D mask;
uniform float imageIntensity;
uniform float maskIntensity;
uniform bool invertMask;
uniform float redScale;
uniform float greenScale;
uniform float blueScale;
uniform int colourFx;
uniform int param1;
uniform int param2;
uniform int param3;
uniform int decode;
uniform bool fullRange;
uniform bool yFlip;
uniform bool uFlip;
uniform bool vFlip;
uniform float lumScale;
uniform int physicalFx;
uniform float physParam1;
uniform float physParam2;
uniform float physParam3;
uniform int tile;
out vec4 fragColour;

vec3 rgb_to_hsv(vec3 c) {
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float d = mx - mn;
    float h = 0.0;
    if (d > 0.0) {
        if (mx == c.r) h = mod((c.g - c.b) / d, 6.0);
        else if (mx == c.g) h = (c.b - c.r) / d + 2.0;
        else h = (c.r - c.g) / d + 4.0;
        h /= 6.0;
    }
    return vec3(h, mx > 0.0 ? d / mx : 0.0, mx);
}

vec3 hsv_to_rgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

float select_channel(int which, vec3 c, float luma) {
    if (which == 1) return c.r;
    if (which == 2) return c.g;
    if (which == 3) return c.b;
    if (which == 4) return luma;
    if (which == 5) return 1.0 - c.r;
    if (which == 6) return 1.0 - c.g;
    if (which == 7) return 1.0 - c.b;
    if (which == 8) return 1.0 - luma;
    return 0.0;
}

float posterise(float c, int steps) {
    float s = float(steps == 0 ? 1 : steps);
    return float(int(c * (s + 1.0))) / s;
}

float hue_distance(float h, float target, float width) {
    float d = abs(h - target);
    d = min(d, 1.0 - d);
    return 6.0 * d / max(width, 1.0 / 255.0);
}

vec3 param_colour(int p2, float value) {
    if (p2 == 0) return vec3(0.0);
    if (p2 == 255) return vec3(1.0);
    return hsv_to_rgb(vec3(float(p2) / 255.0, 1.0, value));
}

void main() {
    float P1 = float(param1) / 255.0;
    float P2 = float(param2) / 255.0;
    float P3 = float(param3) / 255.0;

    vec2 cy = yFlip ? lumCoord : lumCoordFlipped;
    vec2 cu = uFlip ? lumCoord : lumCoordFlipped;
    vec2 cv = vFlip ? lumCoord : lumCoordFlipped;
    vec2 cm = maskCoord;

    if (physicalFx == 3 || physicalFx == 4) {
        float sx = (1.0 - physParam1) * lumScale;
        cy = vec2(fract(mod(cy.x + sx, lumScale)), fract(cy.y + physParam2));
        cu = vec2(fract(mod(cu.x + sx, lumScale)), fract(cu.y + physParam2));
        cv = vec2(fract(mod(cv.x + sx, lumScale)), fract(cv.y + physParam2));
    } else if (physicalFx == 5) {
        int nX = clamp(int(physParam1 * 255.0), 1, 255);
        int nY = clamp(int(physParam2 * 255.0), 1, 255);
        int flags = int(physParam3 * 255.0) / 64;
        bool oddX = (int(cy.x * float(nX) / lumScale) & 1) == 1;
        bool oddY = (int(cy.y * float(nY)) & 1) == 1;
        cy = vec2(mod(cy.x * float(nX), lumScale), fract(cy.y * float(nY)));
        cu = vec2(mod(cu.x * float(nX), lumScale), fract(cu.y * float(nY)));
        cv = vec2(mod(cv.x * float(nX), lumScale), fract(cv.y * float(nY)));
        cm = vec2(fract(cm.x * float(nX)), fract(cm.y * float(nY)));
        if (oddX && (flags & 1) != 0) {
            cy.x = lumScale - cy.x; cu.x = lumScale - cu.x; cv.x = lumScale - cv.x; cm.x = 1.0 - cm.x;
        }
        if (oddY && (flags & 2) != 0) {
            cy.y = 1.0 - cy.y; cu.y = 1.0 - cu.y; cv.y = 1.0 - cv.y; cm.y = 1.0 - cm.y;
        }
    } else {
        if ((tile & 4) != 0) {
            cy.x *= 2.0; cu.x *= 2.0; cv.x *= 2.0;
            if (cy.x > lumScale) { cy.x = 2.0 * lumScale - cy.x; cu.x = 2.0 * lumScale - cu.x; cv.x = 2.0 * lumScale - cv.x; }
        }
        if ((tile & 8) != 0) {
            cy.y *= 2.0; cu.y *= 2.0; cv.y *= 2.0;
            if (cy.y > 1.0) { cy.y = 2.0 - cy.y; cu.y = 2.0 - cu.y; cv.y = 2.0 - cv.y; }
        }
    }

    vec3 c;
    float a = 1.0;
    float luma;
    vec4 t = texture(y, cy);
    if (decode == 1) {
        // Bytes arrive as n / 255: video range is 16..235 (luma) and 16..240 (chroma). Each plane
        // is sampled once: a software rasteriser runs both sides of a branch, samples included.
        float su = texture(u, cu).r;
        float sv = texture(v, cv).r;
        float ly, cb, cr;
        if (fullRange) {
            ly = t.r;
            cb = su - 128.0 / 255.0;
            cr = sv - 128.0 / 255.0;
        } else {
            ly = (t.r * 255.0 - 16.0) / 219.0;
            cb = (su * 255.0 - 128.0) / 224.0;
            cr = (sv * 255.0 - 128.0) / 224.0;
        }
        c = vec3(ly + 1.402 * cr, ly - 0.344136 * cb - 0.714136 * cr, ly + 1.772 * cb);
        luma = ly;
    } else {
        if (decode == 0) c = t.rgb;
        else if (decode == 2) { c = t.rgb; a = t.a; }
        else if (decode == 3) { c = vec3(t.a, t.b, t.g); a = t.r; }
        else if (decode == 4) { c = vec3(t.a, t.r, t.g); a = t.b; }
        else if (decode == 5) { c = vec3(t.b, t.g, t.r); a = t.a; }
        else c = vec3(1.0);
        luma = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    }

    if (colourFx == 1) {
        c = vec3(luma);
    } else if (colourFx == 2) {
        c = vec3(select_channel(param1, c, luma), select_channel(param2, c, luma), select_channel(param3, c, luma));
    } else if (colourFx == 3) {
        c = vec3(posterise(c.r, param1), posterise(c.g, param2), posterise(c.b, param3));
    } else if (colourFx == 4) {
        c = vec3(luma * P1, luma * P2, luma * P3);
    } else if (colourFx == 5) {
        if (param1 == 1 || param1 == 3) c = vec3(1.0) - c;
        if (param1 == 2 || param1 == 3 || param1 == 6) a = luma;
        else if (param1 != 4) a = 1.0 - luma;
        if (param1 >= 4 && param1 <= 6) c = param_colour(param2, P3);
    } else if (colourFx == 6) {
        vec3 hsv = rgb_to_hsv(c);
        float purity = hsv.y * hsv.z;
        float dQ = clamp((1.0 - purity) * 4.0 / 3.0, 0.0, 1.0);
        float dH = hue_distance(hsv.x, P1, P2);
        float p = 1.0 - P3 * 0.99999;
        float distance = clamp(sqrt(dQ * dQ + dH * dH) / p + (1.0 - 1.0 / p), 0.0, 1.0);
        a *= distance;
        c = hsv_to_rgb(vec3(hsv.x, hsv.y, hsv.z * distance));
    } else if (colourFx == 7) {
        vec3 hsv = rgb_to_hsv(c);
        c = hsv_to_rgb(vec3(fract(hsv.x + P1), hsv.y, hsv.z));
    } else if (colourFx == 8) {
        vec3 hsv = rgb_to_hsv(c);
        float p = 1.0 - P3 * 0.99999;
        float dH = clamp(hue_distance(hsv.x, P1, P2) / p + (1.0 - 1.0 / p), 0.0, 1.0);
        c = hsv_to_rgb(vec3(hsv.x, hsv.y * (1.0 - dH), hsv.z));
    } else if (colourFx == 9) {
        c = vec3(1.0) - c;
    }

    float m = texture(mask, cm).a;
    if (invertMask) m = 1.0 - m;
    float layerAlpha = (1.0 - m * maskIntensity) * imageIntensity;
    fragColour = vec4(c.r * redScale, c.g * greenScale, c.b * blueScale, a * layerAlpha);
}

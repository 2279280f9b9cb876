#version 150
// The output-wide settings: physical effects, colour effects, colour scaling, the edge blend of
// two projectors side by side and the output intensity with its square-root dimmer curve.
in vec2 texCoord;
uniform sampler2D tex;
uniform float outputIntensity;
uniform float redScale;
uniform float greenScale;
uniform float blueScale;
uniform int colourFx;
uniform int param1;
uniform int param2;
uniform int param3;
uniform float proj;
uniform int physicalFx;
uniform float physParam1;
uniform float physParam2;
uniform float physParam3;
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

void main() {
    float P1 = float(param1) / 255.0;
    float P2 = float(param2) / 255.0;
    float P3 = float(param3) / 255.0;
    vec2 t = texCoord;
    if (physicalFx == 3 || physicalFx == 4) {
        t = fract(t + vec2(1.0 - physParam1, 1.0 - physParam2));
    } else if (physicalFx == 5) {
        int nX = clamp(int(physParam1 * 255.0), 1, 255);
        int nY = clamp(int(physParam2 * 255.0), 1, 255);
        int flags = int(physParam3 * 255.0) / 64;
        float x = t.x * float(nX);
        float y = t.y * float(nY);
        t = vec2(fract(x), fract(y));
        if ((int(x) & 1) == 1 && (flags & 1) != 0) t.x = 1.0 - t.x;
        if ((int(y) & 1) == 1 && (flags & 2) != 0) t.y = 1.0 - t.y;
    }
    vec4 c = texture(tex, t);
    float luma = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    if (colourFx == 1) {
        c.rgb = vec3(luma);
    } else if (colourFx == 2) {
        c.rgb = vec3(select_channel(param1, c.rgb, luma), select_channel(param2, c.rgb, luma),
                     select_channel(param3, c.rgb, luma));
    } else if (colourFx == 3) {
        c.rgb = vec3(posterise(c.r, param1), posterise(c.g, param2), posterise(c.b, param3));
    } else if (colourFx == 4) {
        c.rgb = vec3(luma * P1, luma * P2, luma * P3);
    } else if (colourFx == 7) {
        vec3 hsv = rgb_to_hsv(c.rgb);
        c.rgb = hsv_to_rgb(vec3(fract(hsv.x + P1), hsv.y, hsv.z));
    } else if (colourFx == 8) {
        vec3 hsv = rgb_to_hsv(c.rgb);
        float d = abs(hsv.x - P1);
        d = min(d, 1.0 - d);
        float p = 1.0 - P3 * 0.99999;
        float dH = clamp(6.0 * d / max(P2, 1.0 / 255.0) / p + (1.0 - 1.0 / p), 0.0, 1.0);
        c.rgb = hsv_to_rgb(vec3(hsv.x, hsv.y * (1.0 - dH), hsv.z));
    } else if (colourFx == 9) {
        c.rgb = vec3(1.0) - c.rgb;
    }
    c.rgb *= vec3(redScale, greenScale, blueScale);
    float i = 1.0;
    if (proj < 0.0) {
        float start = (1.0 + proj) / 2.0;
        float mid = 1.0 / (2.0 + proj);
        i = 1.0 - clamp((t.x - start) / (mid - start), 0.0, 1.0);
    } else if (proj > 0.0) {
        float mid = 1.0 - 1.0 / (2.0 - proj);
        float end = 1.0 - (1.0 - proj) / 2.0;
        i = clamp((t.x - mid) / (end - mid), 0.0, 1.0);
    }
    fragColour = c * sqrt(outputIntensity * i);
}

#pragma once
// One soft button, encoder, fader button or extra button on the panel: four button faces and four
// encoder faces, of which the SHIFT and CTRL modifiers pick the one shown and sent. The console
// core writes the faces by button id through soft_button_faces.h.
#include <QPushButton>
#include <cstdint>

#include "console/windows/window_widgets.h"

inline constexpr int soft_button_line_size = 20;   // 19 characters and the terminating zero

// Button kinds.
inline constexpr uint32_t soft_button_kind_bank = 0x1000;
inline constexpr uint32_t soft_button_kind_fader = 0x2000;
inline constexpr uint32_t soft_button_kind_encoder = 0x4000;
inline constexpr uint32_t soft_button_kind_extra = 0x8000;
inline constexpr uint32_t soft_button_kind_playback = 0x10000;

inline constexpr uint16_t button_state_pressed = 0x4;
inline constexpr uint16_t encoder_flag_slow = 0x20;

// Face slots: 0 normal, 1 SHIFT, 2 CTRL, 3 override.
inline constexpr int face_normal = 0;
inline constexpr int face_shift = 1;
inline constexpr int face_ctrl = 2;
inline constexpr int face_override = 3;

struct ButtonFace {
    uint16_t state;   // button_state_pressed, on face 0 only
    uint16_t style;   // low byte colour index, high bits drawing options
    int32_t window;   // receives the face's commands; 0 sends nothing
    uint32_t param;
    int32_t image;
    uint16_t level;
    char text[5][soft_button_line_size];
};

struct EncoderFace {
    uint16_t flags;   // encoder_flag_slow, on face 0 only
    uint16_t style;
    int32_t window;
    uint32_t param;
    int32_t image;
    char legend[3][soft_button_line_size];
};

// The hold detector of the encoders 400 up, once per pass of the periodic key task: a press older
// than 15 engine ticks becomes a hold.
void check_held_encoders();

// A panel key standing for a click on a screen button: a pointer press (press true) or release
// posted to the button, at x = parameter's low 16 bits and y = its high 16 bits on the button.
int press_screen_button(int button, bool press, int parameter);

// The physical position of an encoder id (0 is X, 1 is Y), -1 for ids without one.
int encoder_index_of(int button_id);
// The face slot the modifiers pick for a widget whose override faces are shown or not.
int chosen_face_index(bool override_active);

class SoftButton : public QPushButton, public WindowCommandTarget {
    Q_OBJECT
public:
    SoftButton(QWidget* parent, int button_id, uint32_t kind);

    int handleWindowMessage(int message, uint16_t code, int parameter) override;
    void setMonitor(int monitor) { this->monitor = monitor; }
    // The face slot the modifiers pick now.
    int faceIndex() const { return chosen_face_index(overrideActive != 0); }
    // Whether the per-pass encoder refresh has anything new to paint: the modifiers chose another
    // face since the last paint, or the face shows a media picture (a movie thumbnail moves on).
    // Texts, styles and icons repaint through their setters when they change.
    bool passRefreshNeeded() const;

public slots:
    // Sends the held command of the chosen face (queued from the hold check).
    void mouseHeld();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Sends what a release on an encoder sends other than the plain click; true for a plain click.
    bool encoderReleaseIsPlainClick(const QMouseEvent* event, const ButtonFace& face, int half);
    // 1 for a press or release in the lower (tall) or right (wide) half of an encoder, else 0.
    int halfFlag(QPoint at) const;
    // The pressed look, kept on face 0 only.
    void setPressed(bool pressed);

public:

    uint16_t overrideActive = 0;
    uint16_t encoderOverride = 0;
    ButtonFace faces[4] = {};
    int16_t encoderIndex = -1;
    uint16_t buttonId = 0;
    int32_t encoderSteps = 0;
    EncoderFace encoderFaces[4] = {};
    uint32_t pressTick = 0;
    uint32_t held = 0;
    uint32_t kind = 0;
    int32_t monitor = -1;
    uint32_t dragged = 0;
    int paintedFace = -1;   // the face the last paint showed
    int pressX = 0, pressY = 0;   // widget coordinates: a drag leaves the button, so they go negative
};

#pragma once
// Joins the colour picker's state to the programmer both ways: loading turns the selected heads'
// colour-mixing channels (programmer value, else output level) into one colour per colour cell
// plus how many cells each head has; saving writes every colour back head by head, cell by cell,
// as red/green/blue, cyan/magenta/yellow or hue/saturation.
#include <QObject>
#include <cstdint>

class ColourState;

// The byte a 16-bit colour value puts on one channel: the low byte on a fine channel, the high
// byte on the coarse byte of a pair, and on a lone coarse channel the high byte rounded by the
// low one (0x12C0 -> 0x13), never past 0xFF.
uint8_t colour_channel_byte(uint16_t value, bool fine, bool paired_coarse);

class ColourProgrammer : public QObject {
    Q_OBJECT
public:
    explicit ColourProgrammer(ColourState* state);
    void loadFromProgrammer();

public slots:
    void saveToProgrammer();

private:
    ColourState* state;
    bool loading = false;
};

// The program's one bridge, made by the first colour picker window; null before.
extern ColourProgrammer* colour_programmer;

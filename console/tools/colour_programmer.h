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

#include "console/tools/colour.h"

struct ChannelSlot;

// One head's colour-mixing channels gathered into a colour: attributes 16, 17 and 18 mean red,
// green and blue, hue and saturation, or cyan, magenta and yellow by the head type's mixing.
struct HeadColourGatherer {
    enum class Kind { Rgb, HueSat, Cmy } kind = Kind::Rgb;
    uint16_t acc[3] = {};
    int coarse = 0, fine = 0;
    void start(const ChannelSlot& first_of_head);
    void clear() { acc[0] = acc[1] = acc[2] = 0, coarse = fine = 0; }
    // False for a channel that is not one of the three.
    bool add(const ChannelSlot& s, uint8_t byte);
    // The colour once the group is complete: the bridge wants whole groups (no fine bytes or all
    // three, exactly two for hue and saturation); a palette takes whatever coarse bytes it has.
    Colour make(bool whole_groups_only) const;
};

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

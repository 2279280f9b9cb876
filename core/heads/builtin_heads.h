#pragma once
// Head types the console carries itself, registered without a head file: the generic dimmer
// (id 1) and a few plain fixtures used for tests, test shows and measurements.
#include <cstdint>

#include "core/heads/personality.h"

// Recomputes a head type's derived channel flags and attribute maps.
int finalise_personality_channels(Personality* p);

// "Generic_Dimmer": manufacturer "Generic", name "Dimmer", one HTP intensity channel.
Personality* generic_dimmer();
// "Generic_RGB": three colour-mixing channels (Cyan Red, Magenta Green, Yellow Blue), no intensity.
Personality* generic_rgb();
// "Generic_Spot_16ch": intensity, shutter with ranges, 16-bit pan and tilt, colour and gobo wheels
// with named ranges, focus, zoom, prism, control and spare channels: 16 channels.
Personality* generic_spot_16ch();

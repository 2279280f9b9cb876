#pragma once
// Test head types: channel attributes given as a list, where 64 + a stands for the fine channel of
// attribute a, paired with its coarse channel before it.
#include <initializer_list>

#include "core/heads/personality.h"

inline void set_test_channel_attributes(Personality* p, std::initializer_list<int> attributes) {
    int k = 0;
    for (int a : attributes) {
        PersonalityChannel& c = p->channels[k++];
        c.attribute = a >= 64 ? a - 64 : a;
        if (a < 64) continue;
        c.type |= channel_fine;
        for (int j = 0; j < k - 1; ++j)
            if (p->channels[j].attribute == a - 64) p->channels[j].type |= channel_coarse;
    }
}

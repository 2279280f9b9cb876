#pragma once
// Firmware images as the maker's tool writes them, for the tests: the header, then the image
// scrambled whole, its plain words summing to 0 (the last word makes it so).
#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<uint8_t> keldnet_test_image(uint16_t product, uint16_t version, uint32_t identity, std::vector<uint8_t> plain) {
    plain.resize((plain.size() + 3) / 4 * 4 + 4, 0);
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 < plain.size(); i += 4)
        sum += uint32_t(plain[i] | plain[i + 1] << 8 | plain[i + 2] << 16 | uint32_t(plain[i + 3]) << 24);
    const uint32_t last = 0u - sum;
    for (int k = 0; k < 4; ++k) plain[plain.size() - 4 + size_t(k)] = uint8_t(last >> (8 * k));
    // The transform the console undoes, run the other way: the same key bytes, the bytes moved back.
    std::vector<uint8_t> s(plain.size());
    uint8_t c = 0xA5;
    for (size_t i = 0; i + 4 <= plain.size(); i += 4) {
        uint8_t k = uint8_t(((c << 4) | (c >> 4)) ^ uint8_t(i) ^ uint8_t(i >> 8)) ^ uint8_t(identity);
        uint8_t moved[4];
        for (size_t j = 0; j < 4; ++j) {
            k = uint8_t(uint8_t(k + 0x3B) ^ uint8_t(i + j));
            moved[j] = plain[i + j] ^ k;
        }
        s[i + 2] = moved[0];
        s[i] = moved[1];
        s[i + 3] = moved[2];
        s[i + 1] = moved[3];
        c = uint8_t(uint8_t(identity >> 8) ^ uint8_t(k - 0x1D));
    }
    std::vector<uint8_t> file(16, 0);
    const uint32_t words[] = {uint32_t(product | version << 16), identity, uint32_t(s.size()), 16};
    for (int w = 0; w < 4; ++w)
        for (int k = 0; k < 4; ++k) file[size_t(w * 4 + k)] = uint8_t(words[w] >> (8 * k));
    file.insert(file.end(), s.begin(), s.end());
    return file;
}

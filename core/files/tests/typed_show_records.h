#pragma once
// A show's opening records typed out field by field, as another writer (an older console, a
// tool) leaves them, not as this console's writer does: a settings record that ends after its
// last line of fields, and show options in their field order.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The version record of a show of record format 0x55 on one universe.
inline std::string typed_version_record() { return "V,0055,\"Corvane 1\",01080005,0000,0000,;\n"; }

// A settings record of two universes without media servers or Keldnet devices, line by line
// from the show path to the RDMNet port and no further; the show path is empty.
inline std::string typed_settings_record() {
    std::string t = "T,\"\",0000,0000,0000,0000,\"\",\n"
                    "0046,0002,00000000,00000000,\n"
                    "00000000,0000,00000000,\"\",00000000,\n"
                    "0001,0008,\n";
    for (int i = 0; i < 8; ++i) t += "0008,0000,0000,0000,0000,0000,0000,\"\",\n";
    t += "00000000,00000000,00000000,0000,0000,\n"
         "0046,0046,0046,0046,0046,0046,0046,0046,\n"
         "\"\",\"\",\n"
         "0000,0000,0040,00000000,\n"
         "00000000,00000000,00000000,00000000,\n"
         "0000,0000,0000,0000,0032,0000,0000,\n"
         "0000,0000,0000,0000,\n"
         "0000,0000,0000,\n"
         "0000,\"\",\n"
         "0000,\n"
         "0000,\n"
         "0000,0000,0000,00000000,0001,\n"
         "001d,0000,\n"
         "0000,0004,\n";
    for (int i = 0; i < 4; ++i) t += "0,0,0000,0000,0000,\n";
    t += "0000,0000,0000,0000,0000,0000,\n"
         "0000,\"show\",\n"
         "0000,0000,0000,0000,1f90,\n"
         "0010,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,\n"
         "0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,\n"
         "0000,0000,0000,0000,0000,\n"
         "0000,0000,0000,0000,0000,00000000,\n"
         "\"\",0000,0000,0000,\n"
         "00000000,00000000,0000,1999,00000000,0000,0000,\n"
         "0000,0000,00a6,0063,\n"
         "0000,00000000,00000000,00000000,0000,\n"
         "00000000,00000000,0000,0000,\"\",\"\",0000,\n"
         "0000,0000,0000,0000,000a,0000,\n"
         "0.000000,0.000000,0.000000,\n"
         "0000,\n\n"
         "0008,0000,0000,0000,0000,0000,0000,0000,0000,\n"
         "0001,\n"
         "1,1,0258,0190,0000,\n"
         "00000000,00000000,00000000,00000000,00000000,00000000,\n"
         "00000000,00000000,\"\",00000000,\n"
         "00000000,\"\",00000000,\"\",\n"
         "0000,\n"
         "0000ffff,00000000,0.000000,0.000000,\n"
         "00000000,\n"
         "00000000,\n"
         "00000000,0000,0000,0000,\n"
         "\"show\",\n"
         "2328,1f40,00000000,\n"
         "\"\",\"\",\"\",\"\",00000000,00000000,0064,00000000,\n"
         "0000,00000000,00000000,0000,\n"
         ";\n";
    return t;
}

// The show options record of count 0xa1 (fields 2-162, then the engine-source rows): each field
// as values gives it, else 0, in the field's own width.
inline std::string typed_options_record(const std::map<int, uint32_t>& values) {
    auto width = [](int f) {
        for (int wide : {19, 20, 32, 33, 44, 60, 89, 90, 91, 103, 104, 136, 137, 145, 148, 161, 162})
            if (f == wide) return 8;
        return f == 154 ? 2 : 4;
    };
    std::string y = "Y,00a1,";
    for (int f = 2; f <= 162; ++f) {
        if (f == 98) {
            y += "\"\",";
            continue;
        }
        const auto it = values.find(f);
        char field[16];
        std::snprintf(field, sizeof field, "%0*x,", width(f), it == values.end() ? 0u : unsigned(it->second));
        y += field;
        if (f % 16 == 1) y += "\n";
    }
    y += "\n";
    for (int row = 0; row < 8; ++row) y += "0000,0000,0000,0000,0000,\n";
    for (int row = 0; row < 8; ++row) y += "0000,0000,\n";
    return y + ";\n\n";
}

// The fields of the first Y record in text, by field number (1 is the count; 0 holds nothing);
// empty when there is none.
inline std::vector<std::string> option_field_texts(const std::string& text) {
    std::vector<std::string> fields;
    const size_t start = text.rfind("Y,", 0) == 0 ? 0 : text.find("\nY,");
    if (start == std::string::npos) return fields;
    const size_t end = text.find(';', start);
    fields.push_back("");
    std::string field;
    for (size_t i = text.find(',', start) + 1; i < end; ++i) {
        const char c = text[i];
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c != '\n' && c != '\r') {
            field += c;
        }
    }
    return fields;
}

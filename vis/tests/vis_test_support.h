#pragma once
// What the visualiser tests share: head types made to order, a console log in a scratch data
// folder whose lines the tests read, and a console with a patch and a 3D layout whose DMX frame
// the test writes.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "core/heads/personality.h"
#include "core/show/tests/show_fixture.h"

struct ChannelSpec {
    int attribute;
    uint32_t type = 0;
    const char* name = "";
};
struct RangeSpec {
    uint16_t channel;
    uint8_t low, high;
    uint16_t type_code;
    const char* name = "";
    int32_t value = 0;
};

Personality* make_head_type(const char* short_name, std::initializer_list<ChannelSpec> channels,
                            std::initializer_list<RangeSpec> ranges = {}, uint32_t options = 0,
                            const char* maker = "Test");

// The console log of this test, in a scratch data folder.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::string text();
    bool has(const std::string& line) { return text().find(line) != std::string::npos; }

private:
    QTemporaryDir folder;
};

// A console of two universes with an empty layout; frame() is what the engine published.
class VisShowTest : public ShowTest {
protected:
    void SetUp() override;
    void TearDown() override;
    static std::vector<uint8_t>& frame();
    // A head item for the head patched at ch; its item id.
    static uint32_t place_head(uint32_t ch, float x = 0, float y = 5, float z = 0);
};

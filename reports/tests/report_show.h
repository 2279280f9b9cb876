#pragma once
// A small show for the report tests: head types (the generic dimmer is id 1), a patch over
// several universes and a 3D layout with trusses, built straight into the show tables.
#include <QString>
#include <QStringList>
#include <QList>
#include <QWidget>
#include <functional>
#include <string>

#include "core/show/layout_items.h"
#include "core/show/tests/show_fixture.h"
#include "reports/tests/report_test_tools.h"

class ReportShowTest : public ShowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A head type; "Generic Dimmer" gets id 1.
    static Personality* head_type(const char* file, const char* manufacturer, const char* name, const char* mode,
                                  int channels, float weight);
    // A head of the type at the channel with the head number and name; its first slot.
    static ChannelSlot& head(uint32_t ch, uint32_t number, Personality* p, const char* name = nullptr);
    // Layout items, appended in list order.
    static LayoutItem& layout_group(const char* name, uint32_t kind_code, float x, float y, float z);
    static LayoutItem& layout_head_item(uint32_t ch, uint32_t head_number, uint16_t type_id, uint32_t parent,
                                        float x, float y, float z);
};

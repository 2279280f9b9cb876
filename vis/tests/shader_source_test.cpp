// Shader sources get the tuning values' defaults in place of their markers, written the short way.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/services/text_template.h"
#include "vis/render_config.h"
#include "vis/shader_programs.h"

namespace {

// Writes a shader source to a temporary file and runs it through the text template with the
// current replacements, so the tests compare the exact bytes a shader would get. The replacements
// are fetched anew on each call, which is why a configuration put in force between two calls shows
// in the second.
QByteArray compiled(const QByteArray& source, bool shadows) {
    QTemporaryDir dir;
    QFile f(dir.filePath("probe.frag"));
    // A helper that returns a value cannot use a fatal assertion, so this text makes the caller's
    // comparison fail instead.
    if (!f.open(QIODevice::WriteOnly)) return "<unwritable>";
    f.write(source);
    // Closing flushes the source to disk before the template reads it by name.
    f.close();
    return text_template_bytes(f.fileName(), Vis::shader_source_replacements(shadows));
}

TEST(ShaderSources, MarkersBecomeTheDefaultsWithSixDigitsAtMost) {
    EXPECT_EQ(compiled("float bias = @PROJECTION_SHADOW_BIAS_FACTOR@;\nfloat far = @BEAM_MAX_DISTANCE@;\n", false),
              QByteArray("float bias = 0.0007;\nfloat far = 1500;\n"));
    EXPECT_EQ(compiled("float b = @BEAM_SHADOW_BIAS_FACTOR@ * @TONEMAP_CONSTANT@;\n", false), QByteArray("float b = 1.0002 * 0.4;\n"));
}

TEST(ShaderSources, AConfigurationInForceGivesItsValuesAndWithoutOneTheDefaultsReturn) {
    auto config = std::make_shared<Vis::RenderConfig>();
    Vis::vis_render_config() = config;
    config->setFloatValue(Vis::BeamMaxDistance, 20000);
    config->setFloatValue(Vis::FocusLineMarkSize, 3.5f);
    EXPECT_EQ(compiled("float far = @BEAM_MAX_DISTANCE@; float m = @FOCUSLINE_MARK_SIZE@;\n", false),
              QByteArray("float far = 20000; float m = 3.5;\n"));
    // The configuration is global: dropping it brings 1500 back here and for later tests.
    Vis::vis_render_config().reset();
    EXPECT_EQ(compiled("float far = @BEAM_MAX_DISTANCE@;\n", false), QByteArray("float far = 1500;\n"));
}

TEST(ShaderSources, TheShadowMarkerDefinesShadowsOnlyForTheShadowVariant) {
    EXPECT_EQ(compiled("#version 330\n@SHADOWDEF@\n", true), QByteArray("#version 330\n#define HAS_SHADOWS\n"));
    // Only the marker is replaced, so its line stays as an empty one and the lines below keep
    // their numbers in both variants.
    EXPECT_EQ(compiled("#version 330\n@SHADOWDEF@\n", false), QByteArray("#version 330\n\n"));
}

}  // namespace

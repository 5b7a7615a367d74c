// The mapping of the program's graphics settings onto the renderer's
// configuration, and the antialiasing level a device offers.
#include <gtest/gtest.h>

#include <functional>

#include "vexa_context.h"

namespace kestroui::renderer {
namespace {

using UC = Vexa::UserConfiguration;
using tidewright::renderer::GraphicsConfig;

struct MappingCase {
    const char* name;
    std::function<void(GraphicsConfig&)> settings;
    std::function<void(const UC&)> check;
};

class Mapping : public testing::TestWithParam<MappingCase> {};

TEST_P(Mapping, AppliesToTheUserConfiguration) {
    GraphicsConfig config;
    GetParam().settings(config);
    UC user;
    user.resolutionMultiplier = 5.0;  // kept when the resolution follows the window
    VexaContext::applyGraphicsConfig(config, user);
    EXPECT_EQ(user.displayBuffering, 1);
    GetParam().check(user);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mapping,
    testing::Values(MappingCase{"Res0", [](GraphicsConfig& c) { c.res_option = 0; },
                                [](const UC& u) {
                                    EXPECT_EQ(u.resolution, UC::Resolution::Manual);
                                    EXPECT_EQ(u.resolutionMultiplier, 1.0);
                                    EXPECT_EQ(u.downsampleMultiplier, 1);
                                }},
                    MappingCase{"Res1Ds0", [](GraphicsConfig& c) { c.res_option = 1; },
                                [](const UC& u) {
                                    EXPECT_EQ(u.resolution, UC::Resolution::Manual);
                                    EXPECT_EQ(u.resolutionMultiplier, 2.0);
                                    EXPECT_EQ(u.downsampleMultiplier, 1);
                                }},
                    MappingCase{"Res1Ds4",
                                [](GraphicsConfig& c) {
                                    c.res_option = 1;
                                    c.ds_option = 4;
                                },
                                [](const UC& u) {
                                    EXPECT_EQ(u.resolutionMultiplier, 8.0);
                                    EXPECT_EQ(u.downsampleMultiplier, 4);
                                }},
                    MappingCase{"Res0Ds3",
                                [](GraphicsConfig& c) {
                                    c.res_option = 0;
                                    c.ds_option = 3;
                                },
                                [](const UC& u) {
                                    EXPECT_EQ(u.resolutionMultiplier, 3.0);
                                    EXPECT_EQ(u.downsampleMultiplier, 3);
                                }},
                    MappingCase{"Res2KeepsMultiplier",
                                [](GraphicsConfig& c) {
                                    c.res_option = 2;
                                    c.ds_option = 4;
                                },
                                [](const UC& u) {
                                    EXPECT_EQ(u.resolution, UC::Resolution::WindowIntegerScale);
                                    EXPECT_EQ(u.resolutionMultiplier, 5.0);
                                    EXPECT_EQ(u.downsampleMultiplier, 1);
                                }},
                    MappingCase{"WildDownsampleIsClamped",
                                [](GraphicsConfig& c) {
                                    c.res_option = 1;
                                    c.ds_option = 0x7FFFFFFF;
                                },
                                [](const UC& u) {
                                    EXPECT_EQ(u.resolutionMultiplier, 32.0);
                                    EXPECT_EQ(u.downsampleMultiplier, 32);
                                }},
                    MappingCase{"NegativeDownsampleIsOne",
                                [](GraphicsConfig& c) {
                                    c.res_option = 0;
                                    c.ds_option = 0xFFFFFFFF;
                                },
                                [](const UC& u) { EXPECT_EQ(u.downsampleMultiplier, 1); }},
                    MappingCase{"Hr1", [](GraphicsConfig& c) { c.hr_option = 1; },
                                [](const UC& u) {
                                    EXPECT_EQ(u.extAspectRatio, UC::AspectRatio::Manual);
                                    EXPECT_EQ(u.extAspectTarget, 1.7777777777777777);
                                }},
                    MappingCase{"Hr2", [](GraphicsConfig& c) { c.hr_option = 2; },
                                [](const UC& u) { EXPECT_EQ(u.extAspectRatio, UC::AspectRatio::Expand); }},
                    MappingCase{"Hr7", [](GraphicsConfig& c) { c.hr_option = 7; },
                                [](const UC& u) { EXPECT_EQ(u.extAspectRatio, UC::AspectRatio::Original); }},
                    MappingCase{"Ar1OverHr1",
                                [](GraphicsConfig& c) {
                                    c.ar_option = 1;
                                    c.hr_option = 1;
                                },
                                [](const UC& u) {
                                    EXPECT_EQ(u.aspectRatio, UC::AspectRatio::Expand);
                                    EXPECT_EQ(u.extAspectRatio, UC::AspectRatio::Expand);
                                    EXPECT_TRUE(u.aspectExpandCap);
                                    EXPECT_FALSE(u.aspectFill);
                                    EXPECT_FALSE(u.aspectHybrid);
                                }},
                    MappingCase{"Ar2", [](GraphicsConfig& c) { c.ar_option = 2; },
                                [](const UC& u) { EXPECT_EQ(u.aspectRatio, UC::AspectRatio::Manual); }},
                    MappingCase{"Ar3Fill", [](GraphicsConfig& c) { c.ar_option = 3; },
                                [](const UC& u) {
                                    EXPECT_EQ(u.aspectRatio, UC::AspectRatio::Original);
                                    EXPECT_TRUE(u.aspectFill);
                                    EXPECT_FALSE(u.aspectExpandCap);
                                }},
                    MappingCase{"Ar4Hybrid", [](GraphicsConfig& c) { c.ar_option = 4; },
                                [](const UC& u) {
                                    EXPECT_EQ(u.aspectRatio, UC::AspectRatio::Expand);
                                    EXPECT_TRUE(u.aspectHybrid);
                                }},
                    MappingCase{"Hpfb", [](GraphicsConfig& c) { c.hpfb_option = 1; },
                                [](const UC& u) { EXPECT_EQ(u.internalColorFormat, UC::InternalColorFormat::High); }},
                    MappingCase{"Hpfb0IsAutomatic", [](GraphicsConfig& c) { c.hpfb_option = 0; },
                                [](const UC& u) { EXPECT_EQ(u.internalColorFormat, UC::InternalColorFormat::Automatic); }},
                    MappingCase{"Hpfb2IsStandard", [](GraphicsConfig& c) { c.hpfb_option = 2; },
                                [](const UC& u) { EXPECT_EQ(u.internalColorFormat, UC::InternalColorFormat::Standard); }},
                    MappingCase{"RefreshRateAndMsaa",
                                [](GraphicsConfig& c) {
                                    c.rr_option = 2;
                                    c.rr_manual_value = 144;
                                    c.msaa_option = 2;
                                },
                                [](const UC& u) {
                                    EXPECT_EQ(u.refreshRate, UC::RefreshRate::Manual);
                                    EXPECT_EQ(u.refreshRateTarget, 144);
                                    EXPECT_EQ(u.antialiasing, UC::Antialiasing::MSAA4X);
                                }},
                    MappingCase{"WildValuesAreValidated",
                                [](GraphicsConfig& c) {
                                    c.rr_manual_value = -5;
                                    c.rr_option = 40;
                                    c.msaa_option = 12;
                                },
                                [](const UC& u) {
                                    EXPECT_EQ(u.refreshRateTarget, 10);
                                    EXPECT_EQ(u.refreshRate, UC::RefreshRate::Manual);
                                    EXPECT_EQ(u.antialiasing, UC::Antialiasing::MSAA8X);
                                }}),
    [](const testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

TEST(MsaaLevel, FromTheDeviceMasks) {
    struct Case {
        bool sampleLocations;
        uint32_t color, depth, level;
    } cases[] = {
        {false, 0xF, 0xF, 0}, {true, 0x1, 0xF, 0}, {true, 0x3, 0xF, 1}, {true, 0xF, 0x7, 2},
        {true, 0xF, 0xF, 3},  {true, 0xB, 0xF, 1}, {true, 0x7, 0x7, 2}, {true, 0xD, 0xF, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(msaa_level_from_masks(c.sampleLocations, c.color, c.depth), c.level)
            << c.sampleLocations << " " << c.color << " " << c.depth;
    }
}

}  // namespace
}  // namespace kestroui::renderer

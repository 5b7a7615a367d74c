#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "user_configuration.h"

namespace Vexa {
namespace {

using UC = UserConfiguration;

struct ReadCase {
    const char* name;
    std::string json;
    bool readResult;
    bool mentionsError;
    // Checks the record after read and validate.
    std::function<void(const UC&)> check;
};

std::string configuration(const std::string& members) { return "{\"configuration\": {" + members + "}}"; }

class ReadTable : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTable, ReadsThenValidates) {
    const ReadCase& c = GetParam();
    UC config;
    config.developerMode = true;  // must be replaced by what the file says, or the defaults
    std::istringstream in(c.json);
    testing::internal::CaptureStderr();
    const bool result = config.read(in);
    const std::string printed = testing::internal::GetCapturedStderr();
    config.validate();
    EXPECT_EQ(result, c.readResult);
    EXPECT_EQ(printed.find("JSON parsing error: ") == 0, c.mentionsError) << printed;
    c.check(config);
}

const UC kDefaults;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTable,
    testing::Values(
        ReadCase{"MetalValidatesToAutomatic", configuration(R"("graphicsAPI": "Metal")"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.graphicsAPI, UC::GraphicsAPI::Automatic); }},
        ReadCase{"WrongCaseApiReadsAsD3D12", configuration(R"("graphicsAPI": "vulkan")"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.graphicsAPI, UC::GraphicsAPI::D3D12); }},
        ReadCase{"ApiGivenAsNumberReadsAsD3D12", configuration(R"("graphicsAPI": 1)"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.graphicsAPI, UC::GraphicsAPI::D3D12); }},
        ReadCase{
            "KnownTextsRead",
            configuration(
                R"("resolution": "Manual", "antialiasing": "MSAA8X", "filtering": "Linear", "aspectRatio": "Expand", "extAspectRatio": "Manual", "upscale2D": "All", "refreshRate": "Display", "internalColorFormat": "High", "hardwareResolve": "Disabled")"),
            true, false,
            [](const UC& c) {
                EXPECT_EQ(c.resolution, UC::Resolution::Manual);
                EXPECT_EQ(c.antialiasing, UC::Antialiasing::MSAA8X);
                EXPECT_EQ(c.filtering, UC::Filtering::Linear);
                EXPECT_EQ(c.aspectRatio, UC::AspectRatio::Expand);
                EXPECT_EQ(c.extAspectRatio, UC::AspectRatio::Manual);
                EXPECT_EQ(c.upscale2D, UC::Upscale2D::All);
                EXPECT_EQ(c.refreshRate, UC::RefreshRate::Display);
                EXPECT_EQ(c.internalColorFormat, UC::InternalColorFormat::High);
                EXPECT_EQ(c.hardwareResolve, UC::HardwareResolve::Disabled);
            }},
        ReadCase{"MultiplierAbove", configuration(R"("resolutionMultiplier": 100)"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.resolutionMultiplier, 32.0); }},
        ReadCase{"MultiplierBelow", configuration(R"("resolutionMultiplier": -1)"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.resolutionMultiplier, 0.0); }},
        ReadCase{"MultiplierFraction", configuration(R"("resolutionMultiplier": 2.5)"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.resolutionMultiplier, 2.5); }},
        ReadCase{"RefreshTargetBelow", configuration(R"("refreshRateTarget": 5)"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.refreshRateTarget, 10); }},
        ReadCase{"RefreshTargetAbove", configuration(R"("refreshRateTarget": 5000)"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.refreshRateTarget, 1000); }},
        ReadCase{"BufferingAbove", configuration(R"("displayBuffering": 7)"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.displayBuffering, 1); }},
        ReadCase{"BufferingBelow", configuration(R"("displayBuffering": -3)"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.displayBuffering, 0); }},
        ReadCase{"BufferingHuge", configuration(R"("displayBuffering": 1e300)"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.displayBuffering, 1); }},
        ReadCase{"DownsampleZero", configuration(R"("downsampleMultiplier": 0)"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.downsampleMultiplier, 1); }},
        ReadCase{"DownsampleHugeNegative", configuration(R"("downsampleMultiplier": -1e20)"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.downsampleMultiplier, 1); }},
        ReadCase{"DownsampleBeyond64Bits", configuration(R"("downsampleMultiplier": 18446744073709551615)"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.downsampleMultiplier, 32); }},
        ReadCase{"RefreshTargetFloat", configuration(R"("refreshRateTarget": 59.94)"), true, false,
                 [](const UC& c) { EXPECT_EQ(c.refreshRateTarget, 59); }},
        ReadCase{"AspectFloor", configuration(R"("aspectTarget": 0, "extAspectTarget": 1000)"), true, false,
                 [](const UC& c) {
                     EXPECT_EQ(c.aspectTarget, 0.10000000149011612);
                     EXPECT_EQ(c.extAspectTarget, 100.0);
                 }},
        ReadCase{"NumberForBoolean", configuration(R"("developerMode": true, "threePointFiltering": 1)"), false, true,
                 [](const UC& c) { EXPECT_EQ(c, kDefaults); }},
        ReadCase{"BooleanForNumber", configuration(R"("refreshRateTarget": true)"), false, true,
                 [](const UC& c) { EXPECT_EQ(c, kDefaults); }},
        ReadCase{"TextForNumber", configuration(R"("resolutionMultiplier": "4")"), false, true,
                 [](const UC& c) { EXPECT_EQ(c, kDefaults); }},
        ReadCase{"ConfigurationNotAnObject", R"({"configuration": [1, 2]})", false, true,
                 [](const UC& c) { EXPECT_EQ(c, kDefaults); }},
        ReadCase{"DocumentNotAnObject", "[]", false, true, [](const UC& c) { EXPECT_EQ(c, kDefaults); }},
        ReadCase{"NotJson", "{\"configuration\": ", false, true, [](const UC& c) { EXPECT_EQ(c, kDefaults); }},
        ReadCase{"NoConfigurationMember", R"({"other": {"developerMode": true}})", true, false,
                 [](const UC& c) { EXPECT_EQ(c, kDefaults); }},
        ReadCase{"MissingKeysKeepDefaults", configuration(R"("developerMode": true)"), true, false,
                 [](const UC& c) {
                     UC expected;
                     expected.developerMode = true;
                     EXPECT_EQ(c, expected);
                 }}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(UserConfiguration, SampleCounts) {
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {7, 1}};
    for (const auto& [level, samples] : cases) {
        UC config;
        config.antialiasing = static_cast<UC::Antialiasing>(level);
        EXPECT_EQ(config.msaaSampleCount(), samples) << level;
        EXPECT_EQ(UC::sampleCountForLevel(level), samples) << level;
    }
}

TEST(UserConfiguration, EveryApiRunsOnVulkanButMetal) {
    using API = UC::GraphicsAPI;
    EXPECT_EQ(UC::resolveGraphicsAPI(API::Automatic), API::Vulkan);
    EXPECT_EQ(UC::resolveGraphicsAPI(API::D3D12), API::Vulkan);
    EXPECT_EQ(UC::resolveGraphicsAPI(API::Vulkan), API::Vulkan);
    EXPECT_EQ(UC::resolveGraphicsAPI(API::Metal), API::Metal);
    EXPECT_TRUE(UC::isGraphicsAPISupported(API::Vulkan));
    EXPECT_TRUE(UC::isGraphicsAPISupported(API::Automatic));
    EXPECT_FALSE(UC::isGraphicsAPISupported(API::D3D12));
    EXPECT_FALSE(UC::isGraphicsAPISupported(API::Metal));
}

TEST(UserConfiguration, ValidateClampsEnumerationsOutsideTheirTables) {
    UC config;
    config.resolution = static_cast<UC::Resolution>(9);
    config.antialiasing = static_cast<UC::Antialiasing>(0xFFFFFFFFu);  // -1 when compared signed
    config.graphicsAPI = static_cast<UC::GraphicsAPI>(77);
    config.validate();
    EXPECT_EQ(config.resolution, UC::Resolution::Manual);
    EXPECT_EQ(config.antialiasing, UC::Antialiasing::None);
    EXPECT_EQ(config.graphicsAPI, UC::GraphicsAPI::Automatic);
}

TEST(UserConfiguration, WriteThenReadGivesTheSameRecordWithKeysInByteOrder) {
    UC config;
    config.graphicsAPI = UC::GraphicsAPI::Vulkan;
    config.resolution = UC::Resolution::Manual;
    config.displayBuffering = 1;
    config.antialiasing = UC::Antialiasing::MSAA4X;
    config.resolutionMultiplier = 3.5;
    config.downsampleMultiplier = 4;
    config.aspectRatio = UC::AspectRatio::Manual;
    config.aspectTarget = 2.25;
    config.upscale2D = UC::Upscale2D::Original;
    config.threePointFiltering = false;
    config.refreshRateTarget = 144;
    config.developerMode = true;
    std::ostringstream out;
    ASSERT_TRUE(config.write(out));
    const std::string text = out.str();

    UC back;
    std::istringstream in(text);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back, config);

    // Keys appear sorted by byte value, indented by 4 inside the member (8 spaces).
    const char* keys[] = {
        "antialiasing",         "aspectRatio",          "aspectTarget",        "developerMode", "displayBuffering",
        "downsampleMultiplier", "extAspectRatio",       "extAspectTarget",     "filtering",     "graphicsAPI",
        "hardwareResolve",      "idleWorkActive",       "internalColorFormat", "refreshRate",   "refreshRateTarget",
        "resolution",           "resolutionMultiplier", "threePointFiltering", "upscale2D"};
    size_t previous = 0;
    for (const char* key : keys) {
        const size_t at = text.find(std::string("\n        \"") + key + "\":");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, previous) << key;
        previous = at;
    }
    EXPECT_EQ(text.substr(0, 22), "{\n    \"configuration\":");
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("aspectFill"), std::string::npos);
}

TEST(UserConfiguration, ValuesWithoutTextAreWrittenAsTheFirstText) {
    UC config;
    config.filtering = static_cast<UC::Filtering>(5);
    std::ostringstream out;
    ASSERT_TRUE(config.write(out));
    EXPECT_NE(out.str().find("\"filtering\": \"Nearest\""), std::string::npos) << out.str();
}

}  // namespace
}  // namespace Vexa

// The scene light estimated from the RSP lights a projection's draws used.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "framebuffer_pair.h"

namespace Vexa {
namespace {

// An RSP light record as the RSP state keeps it (host order of RDRAM words).
std::array<uint8_t, 16> light(uint8_t r, uint8_t g, uint8_t b, int8_t x, int8_t y, int8_t z, uint8_t type = 0) {
    std::array<uint8_t, 16> bytes{};
    bytes[0] = type;
    bytes[1] = b;
    bytes[2] = g;
    bytes[3] = r;
    bytes[9] = uint8_t(z);
    bytes[10] = uint8_t(y);
    bytes[11] = uint8_t(x);
    return bytes;
}

void expectNear(const float (&actual)[3], std::array<float, 3> expected, const char* what) {
    for (int i = 0; i < 3; i++) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << "[" << i << "]";
}

TEST(LightAccumulator, LightsOfOneDirectionAddUpWeightedByTheirColour) {
    LightAccumulator accumulator;
    accumulator.addDirectionalLight(light(255, 0, 0, 0, 127, 0).data(), false);
    accumulator.addDirectionalLight(light(0, 255, 0, 0, 127, 0).data(), false);
    ASSERT_EQ(accumulator.directionalLights.size(), 1u);
    const LightAccumulator::DirectionalLight& entry = accumulator.directionalLights[0];
    EXPECT_FLOAT_EQ(entry.weightSum, 2.0f);
    EXPECT_FLOAT_EQ(entry.colorSum[0], 1.0f);
    EXPECT_FLOAT_EQ(entry.colorSum[1], 1.0f);
    EXPECT_FLOAT_EQ(entry.colorSum[2], 0.0f);
    const SceneLight estimate = accumulator.estimate(2.0f, 1000.0f);
    expectNear(estimate.diffuseColor, {1.0f, 1.0f, 0.0f}, "diffuse = (0.5, 0.5, 0) x 2");
    expectNear(estimate.specularColor, {0.5f, 0.5f, 0.0f}, "specular");
    expectNear(estimate.direction, {0.0f, 1.0f, 0.0f}, "direction");
    expectNear(estimate.position, {0.0f, 1000.0f, 0.0f}, "position");
}

TEST(LightAccumulator, WithoutDirectionalLightsTheDefaultLightIsEstimated) {
    LightAccumulator accumulator;
    accumulator.addAmbientLight(light(255, 255, 255, 0, 0, 0).data());
    accumulator.addDirectionalLight(light(0, 0, 0, 127, 0, 0).data(), false);  // black: no weight
    const float intensity = 3.0f, distance = 500.0f;
    const SceneLight estimate = accumulator.estimate(intensity, distance);
    expectNear(estimate.direction, {0.5f, 1.0f, 0.0f}, "direction, not normalised");
    expectNear(estimate.position, {0.4472136f * distance, 0.8944272f * distance, 0.0f}, "position");
    expectNear(estimate.diffuseColor, {0.8f * intensity, 0.7f * intensity, 0.6f * intensity}, "diffuse");
    expectNear(estimate.specularColor, {0.4f * intensity, 0.35f * intensity, 0.3f * intensity}, "specular");
    EXPECT_EQ(estimate.attenuationRadius, 99999997952.0f);
    EXPECT_FLOAT_EQ(estimate.pointRadius, 5.0f);
    EXPECT_EQ(estimate.spotFalloffCosine, 1.0f);
    EXPECT_EQ(estimate.spotMaxCosine, 1.0f);
    EXPECT_EQ(estimate.shadowOffset, 0.0f);
    EXPECT_EQ(estimate.attenuationExponent, 1.0f);
    EXPECT_EQ(estimate.flickerIntensity, 0.0f);
    EXPECT_EQ(estimate.groupBits, 1u);
}

TEST(LightAccumulator, TheHeaviestDirectionWinsAndTheEarliestOnATie) {
    struct Case {
        const char* name;
        std::vector<std::array<uint8_t, 16>> lights;
        std::array<float, 3> direction;
    };
    const Case cases[] = {
        {"heavier second", {light(64, 0, 0, 127, 0, 0), light(255, 0, 0, 0, 0, 127)}, {0, 0, 1}},
        {"tie", {light(0, 255, 0, 127, 0, 0), light(255, 0, 0, 0, 0, 127)}, {1, 0, 0}},
        {"negative direction", {light(255, 255, 255, -127, 0, 0)}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        LightAccumulator accumulator;
        for (const auto& record : c.lights) accumulator.addDirectionalLight(record.data(), false);
        expectNear(accumulator.estimate(1.0f, 1.0f).direction, c.direction, c.name);
    }
}

TEST(LightAccumulator, PointLightsAreSkippedOnlyWhenAsked) {
    LightAccumulator accumulator;
    accumulator.addDirectionalLight(light(255, 0, 0, 127, 0, 0, 1).data(), true);
    EXPECT_TRUE(accumulator.directionalLights.empty());
    accumulator.addDirectionalLight(light(255, 0, 0, 127, 0, 0, 1).data(), false);
    accumulator.addDirectionalLight(light(255, 0, 0, 0, 127, 0, 0).data(), true);
    EXPECT_EQ(accumulator.directionalLights.size(), 2u);
}

TEST(LightAccumulator, AmbientLightsAreSummedAndResetEmptiesEverything) {
    LightAccumulator accumulator;
    accumulator.addAmbientLight(light(255, 51, 0, 0, 0, 0).data());
    accumulator.addAmbientLight(light(0, 51, 255, 0, 0, 0).data());
    accumulator.addDirectionalLight(light(255, 0, 0, 127, 0, 0).data(), false);
    EXPECT_EQ(accumulator.ambientCount, 2u);
    EXPECT_FLOAT_EQ(accumulator.ambientSum[0], 1.0f);
    EXPECT_FLOAT_EQ(accumulator.ambientSum[1], 0.4f);
    EXPECT_FLOAT_EQ(accumulator.ambientSum[2], 1.0f);
    accumulator.reset();
    EXPECT_TRUE(accumulator.directionalLights.empty());
    EXPECT_EQ(accumulator.ambientCount, 0u);
    EXPECT_EQ(accumulator.ambientSum[0], 0.0f);
}

TEST(Projection, AddedLightsAreCountedInStorageThatDoubles) {
    Projection projection;
    SceneLight first;
    first.groupBits = 1;
    SceneLight second;
    second.groupBits = 2;
    projection.addLight(first);
    EXPECT_EQ(projection.lightCount, 1u);
    EXPECT_GE(projection.lights.capacity(), 2u);
    projection.addLight(second);
    ASSERT_EQ(projection.lightCount, 2u);
    EXPECT_EQ(projection.lights[0].groupBits, 1u);
    EXPECT_EQ(projection.lights[1].groupBits, 2u);
}

}  // namespace
}  // namespace Vexa

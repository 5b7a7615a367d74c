#pragma once
// The scene settings a game frame is lit with. Scene presets are edited in the
// inspector; a default-constructed one supplies the values a frame starts from.
namespace Vexa {

struct PresetScene {
    bool enabled = false;
    float ambientLightIntensity = 1.0f;
    float eyeLightDiffuseIntensity = 0.0f;
    float eyeLightSpecularIntensity = 0.0f;
    float giDiffuseStrength = 0.0f;
    float giSkyStrength = 0.0f;
    float tonemapExposure = 1.0f;
    float luminanceTarget = 0.0f;
};

}  // namespace Vexa

#include "platform/audio_device.h"

#include <SDL2/SDL.h>

namespace platform::audio {

bool start() { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }

std::uint32_t open_stereo_float(std::uint32_t rate) {
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = nullptr;
    SDL_AudioSpec have{};
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

const char* last_error() { return SDL_GetError(); }
void close(std::uint32_t device) { SDL_CloseAudioDevice(device); }
void resume(std::uint32_t device) { SDL_PauseAudioDevice(device, 0); }
std::uint32_t queued_bytes(std::uint32_t device) { return SDL_GetQueuedAudioSize(device); }
void clear(std::uint32_t device) { SDL_ClearQueuedAudio(device); }
void queue(std::uint32_t device, const void* data, std::uint32_t bytes) { SDL_QueueAudio(device, data, bytes); }

}  // namespace platform::audio

#pragma once
// A vorne device that draws nothing and logs every creation and command with
// its arguments as one text line ("create_texture #3 2d 320x256 format 20
// flags 0xc", "dispatch 40 30 1"), so that tests can check what a part creates
// and records, and in which order. Buffers are host memory, so mapping works.
// Objects are numbered in creation order; commands name them by number.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vorne/render_interface.h"

namespace Vexa::test {

class RecordingLog {
public:
    void add(const std::string& line);
    std::vector<std::string> lines() const;
    // The lines starting with `prefix`, in order.
    std::vector<std::string> linesStartingWith(const std::string& prefix) const;
    void clear();
    // A number for the next object.
    uint32_t nextId();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    uint32_t nextId_ = 1;
};

// What every object of the recording device is besides its vorne interface.
struct Recorded {
    virtual ~Recorded() = default;
    uint32_t recordedId = 0;
};

// The number the recording device gave an object (0 for null or a foreign object).
template <class T>
uint32_t recordedId(const T* object) {
    const auto* recorded = dynamic_cast<const Recorded*>(object);
    return recorded == nullptr ? 0 : recorded->recordedId;
}

// `capabilities`, when given, replaces the device's (a 16384 maximum texture size).
std::unique_ptr<vorne::RenderDevice> makeRecordingDevice(std::shared_ptr<RecordingLog> log,
                                                         const vorne::RenderDeviceCapabilities* capabilities = nullptr);

}  // namespace Vexa::test
